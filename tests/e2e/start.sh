#!/usr/bin/env bash
# The start that registered the plug-ins printed nothing about them (no
# warning about menu paths, no crash).
source "$(dirname "$0")/e2e_lib.sh"
E2E_DIR=$E2E_RUN
E2E_LOG=$E2E_RUN/start.log
for word in c16 s16 blk C16 S16 BLK e2e-driver deprecated "menu path" crashed; do
  e2e_log_lacks "$word"
done
# A later start on the ready profile queries nothing and says nothing either.
e2e_session quiet_start
for word in c16 s16 blk C16 S16 BLK e2e-driver deprecated "menu path"; do
  e2e_log_lacks "$word"
done
e2e_finish
