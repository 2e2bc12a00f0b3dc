#!/usr/bin/env bash
# A BLK saved from a channel holds the channel's grey values.
source "$(dirname "$0")/e2e_lib.sh"
e2e_session channel channel.scm
e2e_batches 1 0
cat >"$E2E_DIR/expected.txt" <<'REPORT'
saved 130
loaded 256 128
pixels  96 100 96  248 252 248  248 252 248  0 0 0  0 0 0
images 0
REPORT
diff -u "$E2E_DIR/expected.txt" "$E2E_DIR/out/channel_report.txt" || e2e_fail "channel report differs"
e2e_finish
