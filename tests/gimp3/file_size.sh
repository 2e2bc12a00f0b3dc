#!/usr/bin/env bash
# Under a file size limit (ulimit -f) an export past it is an ordinary
# failure with the system's reason, not the end of the plug-in: no file is
# left behind and a file it was to replace keeps its bytes.
source "$(dirname "$0")/g3lib.sh"
# The limit holds for the plug-ins alone (GIMP's own files are larger):
# 64 KiB, which a 300 x 300 frame passes and a 4 x 4 one or a single
# background tile does not.
g3_prepare_profile() { host_limit_file_size "$1"; }
g3_session file_size file_size.py
out=$G3_DIR/out
{
  for kind in c16 s16 blk; do
    echo "new $kind execution-error Could not write the file: File too large"
    echo "old $kind execution-error Could not write the file: File too large"
    echo "kept $kind $([ $kind = blk ] && echo 128 || echo 4)"
  done
  echo "left old.blk old.c16 old.s16"
  echo "images 0"
} >"$G3_DIR/expected.txt"
g3_same_text "$G3_DIR/expected.txt" out/file_size_report.txt
g3_finish
