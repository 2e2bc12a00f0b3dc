#!/usr/bin/env bash
# The examples that scripts/install.sh shows: made, opened by file name,
# saved back byte for byte, and exported as one PNG per frame or picture, each
# as large as its frame.
#
#   examples.sh MAKE_EXAMPLES
source "$(dirname "$0")/e2e_lib.sh"
E2E_DIR=$E2E_RUN/examples
E2E_LOG=$E2E_DIR/out/gimp.log
rm -rf "$E2E_DIR"
mkdir -p "$E2E_DIR"
cp -a "$E2E_RUN/profile" "$E2E_DIR/profile"
GIMP2_DIRECTORY=$E2E_DIR/profile bash "$E2E_SRC/../../../examples/run_examples.sh" "$1" \
  "$E2E_DIR/out" >"$E2E_DIR/run.txt" 2>&1 || e2e_fail "run_examples.sh failed"
cat "$E2E_DIR/run.txt"
e2e_log_lacks "Plug-in crashed"
e2e_log_lacks "GeglBuffers leaked"
host_check_examples "$E2E_DIR/out" "$E2E_DIR/run.txt"
e2e_finish
