#!/usr/bin/env bash
# Under a file size limit (ulimit -f) an export past it is an ordinary
# failure with the system's reason, not the end of the plug-in: no file is
# left behind and a file it was to replace keeps its bytes.
source "$(dirname "$0")/g3lib.sh"
# The limit holds for the plug-ins alone (GIMP's own files are larger): each
# program in the copied profile becomes a script that sets it and runs the
# program.  64 KiB (128 blocks of 512 bytes, as sh counts them): a 300 x 300
# frame takes more, a 4 x 4 one or a single background tile less.  GIMP runs
# every program it finds under plug-ins/, so the real ones move out.
g3_prepare_profile() {
  local p real=$1/../real
  mkdir -p "$real"
  for p in file-c16 file-s16 file-blk; do
    mv "$1/plug-ins/$p/$p" "$real/$p"
    printf '#!/bin/sh\nulimit -f 128\nexec "%s" "$@"\n' "$(cd "$real" && pwd)/$p" \
      >"$1/plug-ins/$p/$p"
    chmod +x "$1/plug-ins/$p/$p"
  done
}
g3_session file_size file_size.py
out=$G3_DIR/out
{
  for kind in c16 s16 blk; do
    echo "new $kind execution-error Could not write '$out/new.$kind': File too large"
    echo "old $kind execution-error Could not write '$out/old.$kind': File too large"
    echo "kept $kind $([ $kind = blk ] && echo 128 || echo 4)"
  done
  echo "left old.blk old.c16 old.s16"
  echo "images 0"
} >"$G3_DIR/expected.txt"
g3_same_text "$G3_DIR/expected.txt" out/file_size_report.txt
g3_finish
