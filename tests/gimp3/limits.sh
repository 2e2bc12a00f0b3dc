#!/usr/bin/env bash
# Images that do not fit the formats' 16-bit fields, and files that cannot
# be written, are refused with a plain message and no file; runs longer than
# a run tag holds come back whole.
source "$(dirname "$0")/g3lib.sh"
g3_session limits limits.py
folder=$G3_DIR/out/no/such/folder
cat >"$G3_DIR/expected.txt" <<REPORT
wide execution-error nofile
A layer of 65536 x 2 pixels is too large: sprite frames are at most 65535 x 65535
tall execution-error nofile
A layer of 1 x 65536 pixels is too large: sprite frames are at most 65535 x 65535
tiles execution-error nofile
A picture of 32768 x 32768 pixels needs 256 x 256 tiles; a background holds at most 65535
nofolder_c16 execution-error nofile
Could not write the file: No such file or directory
nofolder_s16 execution-error nofile
Could not write the file: No such file or directory
nofolder_blk execution-error nofile
Could not write the file: No such file or directory
saved c16 success
reloaded c16 40000 2 200 100 48 255 200 100 48 255 0 0 0 0 0 0 0 0
saved s16 success
reloaded s16 40000 2 200 100 48 255 200 100 48 255 0 0 0 0 0 0 0 0
images 0
REPORT
g3_same_text "$G3_DIR/expected.txt" out/limits_report.txt
g3_finish
