#!/usr/bin/env bash
# Damaged or mismatched files are refused with the reason (the same as in
# GIMP 2.10) as an execution error, and GIMP goes on.  A file that does not
# exist never reaches a loader: GIMP refuses it with a calling error of its
# own.
source "$(dirname "$0")/g3lib.sh"
g3_session damaged damaged.py
while IFS='|' read -r tag procedure _ message; do
  if [ "$tag" = c16_absent ]; then
    echo "refused $tag calling-error"
    grep -A1 "^refused $tag " "$G3_DIR/out/damaged_report.txt" | tail -n 1
  else
    echo "refused $tag execution-error"
    echo "$message"
  fi
  echo "then $tag 1"
done <"$G3_RUN/damaged.txt" >"$G3_DIR/expected.txt"
echo "by name: refused" >>"$G3_DIR/expected.txt"
echo "images left 0" >>"$G3_DIR/expected.txt"
g3_same_text "$G3_DIR/expected.txt" out/damaged_report.txt
text=$(g3_section by-name)
grep -qxF "GIMP-Error: Calling error for procedure 'gimp-file-load':" <<<"$text" &&
  grep -qxF "The file ends before its data is complete (it is truncated or damaged)" <<<"$text" ||
  { g3_fail "gimp-file-load of cut.c16 did not fail with the reason"; echo "$text"; }
g3_finish
