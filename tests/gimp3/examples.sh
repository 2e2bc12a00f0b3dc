#!/usr/bin/env bash
# What the README's first command shows in GIMP 3.0, on the test profile: the
# examples made, opened by file name, exported back byte for byte, and
# exported as one PNG per frame or picture, each as large as its frame.
#
#   examples.sh MAKE_EXAMPLES
source "$(dirname "$0")/g3lib.sh"
G3_DIR=$G3_RUN/examples
G3_LOG=$G3_DIR/out/gimp.log
rm -rf "$G3_DIR"
mkdir -p "$G3_DIR"
cp -a "$G3_RUN/profile" "$G3_DIR/profile"
GIMP3_DIRECTORY=$G3_DIR/profile bash "$G3_SRC/../../examples/run_examples.sh" "$1" \
  "$G3_DIR/out" >"$G3_DIR/run.txt" 2>&1 || g3_fail "run_examples.sh failed"
cat "$G3_DIR/run.txt"
g3_log_quiet
host_check_examples "$G3_DIR/out" "$G3_DIR/run.txt"
g3_finish
