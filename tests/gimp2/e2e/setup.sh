#!/usr/bin/env bash
# Prepares one run of the end-to-end tests in $E2E_RUN: the fixtures, and a
# GIMP profile with the plug-ins installed and registered, which every test
# copies.  The profile is made by the plug-ins' own install step (GIMP
# started once to create it), then GIMP is started once more to register
# them; what that start prints is kept in start.log.
#
#   setup.sh MAKE_FIXTURES INSTALL_SCRIPT DRIVER PLUGIN...
set -euo pipefail
: "${E2E_RUN:?}" "${GIMP_CONSOLE:?}"
make_fixtures=$1 install_script=$2 driver=$3
shift 3
export LC_ALL=C.UTF-8 LANGUAGE=C
source "$(dirname "$0")/../../gimp_checks.sh"

profile=$E2E_RUN/profile
export GIMP2_DIRECTORY=$profile
host_prepare_run "$E2E_RUN" "$make_fixtures" "$install_script" 2.10 "$@"
mkdir -p "$profile/plug-ins/e2e-driver"
cp "$driver" "$profile/plug-ins/e2e-driver/e2e-driver"

(cd "$E2E_RUN" && "$GIMP_CONSOLE" -i -n -f -d -b '(gimp-quit 0)' </dev/null >start.log 2>&1)
for procedure in file_c16_load file_c16_save file_s16_load file_s16_save file_blk_load \
                 file_blk_save plug-in-sprites-e2e-driver; do
  grep -q "(proc-def \"$procedure\"" "$profile/pluginrc" ||
    { echo "GIMP did not register $procedure"; cat "$E2E_RUN/start.log"; exit 1; }
done
echo "profile ready in $profile"
