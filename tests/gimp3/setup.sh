#!/usr/bin/env bash
# Prepares one run of the GIMP 3.0 tests in $G3_RUN: the fixtures (the same
# generator as the GIMP 2.10 tests), and a GIMP 3.0 profile with the
# plug-ins installed by their own install step (GIMP started once to make the
# profile) and registered by a second start, whose log is kept in start.log.
#
#   setup.sh MAKE_FIXTURES INSTALL_SCRIPT PLUGIN...
set -euo pipefail
: "${G3_RUN:?}" "${GIMP_CONSOLE:?}"
make_fixtures=$1 install_script=$2
shift 2
export LC_ALL=C.UTF-8 LANGUAGE=C

rm -rf "$G3_RUN"
mkdir -p "$G3_RUN"
"$make_fixtures" "$G3_RUN"

profile=$G3_RUN/profile
export GIMP3_DIRECTORY=$profile
for plugin in "$@"; do
  "${CMAKE_COMMAND:-cmake}" -DPLUGIN_NAME="$(basename "$plugin")" -DPLUGIN_FILE="$plugin" \
    -DPLUGIN_DIR= -DPLUGIN_HOST=3.0 -P "$install_script"
done
for plugin in "$@"; do
  name=$(basename "$plugin")
  [ -x "$profile/plug-ins/$name/$name" ] ||
    { echo "the install step did not put $name into $profile/plug-ins/$name"; exit 1; }
done
[ -f "$profile/pluginrc" ] || { echo "the install step left no GIMP profile in $profile"; exit 1; }

(cd "$G3_RUN" && "$GIMP_CONSOLE" -i -n -d -f --batch-interpreter=plug-in-script-fu-eval \
  -b '(gimp-quit 0)' </dev/null >start.log 2>&1)
for kind in c16 s16 blk; do
  for procedure in "file-$kind-load" "file-$kind-export" "file-$kind-load-thumb"; do
    grep -q "(proc-def \"$procedure\"" "$profile/pluginrc" ||
      { echo "GIMP did not register $procedure"; cat "$G3_RUN/start.log"; exit 1; }
  done
done
echo "profile ready in $profile"
