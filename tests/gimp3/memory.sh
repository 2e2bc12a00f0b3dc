#!/usr/bin/env bash
# Under a memory limit for the plug-ins alone (1 GiB of address space): a
# frame of 1 GiB as RGBA opens, the preview of one of 16 GiB is made, and an
# export that needs more than the limit is an ordinary failure that says so,
# not a crash.
source "$(dirname "$0")/g3lib.sh"
g3_prepare_profile() { host_limit_memory "$1"; }
g3_session memory memory.py
cat >"$G3_DIR/expected.txt" <<REPORT
opened 16384 16384 200 100 48 255 0 0 0 0
preview success 128 128 full 65535 65535
export execution-error Not enough memory for a frame of 65535 x 65535 pixels
images 0
REPORT
g3_same_text "$G3_DIR/expected.txt" out/memory_report.txt
[ -e "$G3_DIR/out/big.c16" ] && g3_fail "the refused export left big.c16"
g3_finish
