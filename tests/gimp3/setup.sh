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
source "$(dirname "$0")/../gimp_checks.sh"

profile=$G3_RUN/profile
export GIMP3_DIRECTORY=$profile
host_prepare_run "$G3_RUN" "$make_fixtures" "$install_script" 3.0 "$@"

(cd "$G3_RUN" && "$GIMP_CONSOLE" -i -n -d -f --batch-interpreter=plug-in-script-fu-eval \
  -b '(gimp-quit 0)' </dev/null >start.log 2>&1)
for kind in c16 s16 blk; do
  for procedure in "file-$kind-load" "file-$kind-export" "file-$kind-load-thumb"; do
    grep -q "(proc-def \"$procedure\"" "$profile/pluginrc" ||
      { echo "GIMP did not register $procedure"; cat "$G3_RUN/start.log"; exit 1; }
  done
done
echo "profile ready in $profile"
