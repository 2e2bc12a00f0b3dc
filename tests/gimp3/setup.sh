#!/usr/bin/env bash
# Prepares one run of the GIMP 3.0 tests in $G3_RUN: the fixtures (the same
# generator as the GIMP 2.10 tests), and a GIMP 3.0 profile with the
# plug-ins in it, registered by a start whose log is kept in start.log.
#
#   setup.sh MAKE_FIXTURES programs INSTALL_SCRIPT PLUGIN...
#       the programs written in C, put in by their own install step (which
#       starts GIMP once to make the profile)
#   setup.sh MAKE_FIXTURES folder BUILD
#       the Python plug-in: the folder file-creatures/ the build left ready
#       (the shortest path of a file-creatures/file-creatures.py under BUILD),
#       copied whole into the profile made by a first start of GIMP, as a
#       user copies it
set -euo pipefail
: "${G3_RUN:?}" "${GIMP_CONSOLE:?}"
make_fixtures=$1 how=$2
shift 2
export LC_ALL=C.UTF-8 LANGUAGE=C
source "$(dirname "$0")/../gimp_checks.sh"

profile=$G3_RUN/profile
export GIMP3_DIRECTORY=$profile
start_gimp() {
  (cd "$G3_RUN" && "$GIMP_CONSOLE" -i -n -d -f --batch-interpreter=plug-in-script-fu-eval \
    -b '(gimp-quit 0)' </dev/null >"$1" 2>&1)
}
if [ "$how" = programs ]; then
  install_script=$1
  shift
  host_prepare_run "$G3_RUN" "$make_fixtures" "$install_script" 3.0 "$@"
else
  build=$1
  script=$(find "$build" -path '*/file-creatures/file-creatures.py' -type f |
           awk '{ print length($0) " " $0 }' | sort -n | head -n 1 | cut -d' ' -f2-)
  [ -n "$script" ] || { echo "no file-creatures/file-creatures.py under $build"; exit 1; }
  folder=$(dirname "$script")
  rm -rf "$G3_RUN"
  mkdir -p "$G3_RUN"
  "$make_fixtures" "$G3_RUN"
  start_gimp "$G3_RUN/first-start.log"
  [ -f "$profile/pluginrc" ] || { echo "GIMP made no profile in $profile"; exit 1; }
  mkdir -p "$profile/plug-ins"
  cp -a "$folder" "$profile/plug-ins/"
  echo "copied $folder into $profile/plug-ins"
fi

start_gimp "$G3_RUN/start.log"
for kind in c16 s16 blk; do
  for procedure in "file-$kind-load" "file-$kind-export" "file-$kind-load-thumb"; do
    grep -q "(proc-def \"$procedure\"" "$profile/pluginrc" ||
      { echo "GIMP did not register $procedure"; cat "$G3_RUN/start.log"; exit 1; }
  done
done
echo "profile ready in $profile"
