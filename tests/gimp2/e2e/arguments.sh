#!/usr/bin/env bash
# Wrong argument counts, sent by a C plug-in: CALLING_ERROR (1), one value,
# no file written and nothing remembered; the right counts work.
source "$(dirname "$0")/e2e_lib.sh"
e2e_session arguments arguments.scm
e2e_batches 1 0
grep '^e2e-driver: ' "$E2E_LOG" >"$E2E_DIR/out/driver.txt"
e2e_same_text expected/driver.txt out/driver.txt
e2e_finish
