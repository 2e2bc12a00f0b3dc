#!/usr/bin/env bash
# The Open dialog's previews: a sprite's first frame (5-5-5 files in true
# colours) or the background averaged down, no larger than the size asked
# for; the reply gives the size, type and layer count of the full load.
source "$(dirname "$0")/g3lib.sh"
g3_session thumbnail thumbnail.py
cat >"$G3_DIR/expected.txt" <<REPORT
walk.left.c16 128 preview 10 20 full 30 20 rgba-image 3 1 same
walk.left.c16 16 preview 8 16 full 30 20 rgba-image 3 1 within
WALK.S16 20 preview 10 20 full 30 20 rgba-image 3 1 same
flags2.c16 64 preview 10 20 full 30 20 rgba-image 3 1 same
flags0.s16 64 preview 10 20 full 30 20 rgba-image 3 1 same
many.c16 16 preview 1 1 full 4 3 rgba-image 11 1 same
grid.blk 512 preview 384 256 full 384 256 rgb-image 1 1 same
grid.blk 48 preview 48 32 full 384 256 rgb-image 1 1 within
example.blk 100 preview 100 50 full 256 128 rgb-image 1 1 within
cut.c16 execution-error The file ends before its data is complete (it is truncated or damaged)
images left 0
REPORT
g3_same_text "$G3_DIR/expected.txt" out/thumbnail_report.txt
g3_finish
