#!/usr/bin/env bash
# Under a memory limit for the plug-ins alone (1 GiB of address space): a
# frame of 1 GiB as RGBA opens, the preview of one of 16 GiB is made, and a
# save that needs more than the limit is an ordinary failure that says so,
# not a crash.
source "$(dirname "$0")/e2e_lib.sh"
e2e_prepare_profile() { host_limit_memory "$1"; }
e2e_session memory memory.scm
e2e_batches 1 0
cat >"$E2E_DIR/expected.txt" <<'REPORT'
opened 16384 16384 200 100 48 255 0 0 0 0
preview 128 128 full 65535 65535
refused big
images 0
REPORT
diff -u "$E2E_DIR/expected.txt" "$E2E_DIR/out/memory_report.txt" || e2e_fail "memory report differs"
e2e_refused big file-c16-save "Not enough memory for a frame of 65535 x 65535 pixels"
[ ! -e "$E2E_DIR/out/big.c16" ] || e2e_fail "the refused save left big.c16"
e2e_finish
