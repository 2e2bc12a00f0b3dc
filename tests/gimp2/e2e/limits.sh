#!/usr/bin/env bash
# Images that do not fit the formats' 16-bit fields, and files that cannot
# be written, are refused with a plain message and no file; runs longer than
# a run tag holds come back whole.
source "$(dirname "$0")/e2e_lib.sh"
e2e_session limits limits.scm
e2e_batches 1 0
cat >"$E2E_DIR/expected.txt" <<'REPORT'
refused wide
refused tall
refused tiles
refused nofolder_c16
refused nofolder_s16
refused nofolder_blk
saved c16
reloaded c16 40000 2 200 100 48 255 200 100 48 255 0 0 0 0 0 0 0 0
saved s16
reloaded s16 40000 2 200 100 48 255 200 100 48 255 0 0 0 0 0 0 0 0
images 0
REPORT
diff -u "$E2E_DIR/expected.txt" "$E2E_DIR/out/limits_report.txt" || e2e_fail "limits report differs"
while IFS='|' read -r tag procedure message; do
  message=${message//@OUT@/$E2E_DIR/out}
  e2e_refused "$tag" "$procedure" "$message"
  [ ! -e "$E2E_DIR/out/$tag.out" ] || e2e_fail "$tag: a file was written"
done <<'CASES'
wide|file-c16-save|A layer of 65536 x 2 pixels is too large: sprite frames are at most 65535 x 65535
tall|file-s16-save|A layer of 1 x 65536 pixels is too large: sprite frames are at most 65535 x 65535
tiles|file-blk-save|A drawable of 32768 x 32768 pixels needs 256 x 256 tiles; a background holds at most 65535
nofolder_c16|file-c16-save|Could not write the file: No such file or directory
nofolder_s16|file-s16-save|Could not write the file: No such file or directory
nofolder_blk|file-blk-save|Could not write the file: No such file or directory
CASES
e2e_finish
