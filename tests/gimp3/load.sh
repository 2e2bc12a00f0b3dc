#!/usr/bin/env bash
# Opening C16, S16 and BLK files: image and layer sizes, names, stack order,
# offsets, types and every pixel, as the GIMP 2.10 tests expect them; also as
# GIMP opens files on its command line (GIMP itself then names the image
# after the file and renames an image's only layer after it).
source "$(dirname "$0")/g3lib.sh"
# Files without an extension, GIMP picks the loader by their content.
g3_session load load.py -- "$G3_RUN/fixtures/walk.left.c16" "$G3_RUN/fixtures/WALK.S16" \
  "$G3_RUN/fixtures/example.blk" "$G3_RUN/fixtures/nameless_c16" "$G3_RUN/fixtures/nameless_s16" \
  "$G3_RUN/fixtures/nameless_blk"
cat >"$G3_DIR/command_line_expected.txt" <<REPORT
opened $G3_RUN/fixtures/walk.left.c16 walk.left_2 walk.left_1 walk.left_0
opened $G3_RUN/fixtures/WALK.S16 WALK_2 WALK_1 WALK_0
opened $G3_RUN/fixtures/example.blk example.blk
opened $G3_RUN/fixtures/nameless_c16 nameless_c16_2 nameless_c16_1 nameless_c16_0
opened $G3_RUN/fixtures/nameless_s16 nameless_s16_2 nameless_s16_1 nameless_s16_0
opened $G3_RUN/fixtures/nameless_blk nameless_blk
REPORT
g3_same_text "$G3_DIR/command_line_expected.txt" out/command_line.txt
# GIMP 3.0 names the file of a loaded image itself, outside the load
# procedure: the report has no file name lines.
grep -v '^filename ' "$G3_RUN/expected/load_report.txt" >"$G3_DIR/load_report_expected.txt"
g3_same_text "$G3_DIR/load_report_expected.txt" out/load_report.txt
g3_same_files load_files.txt
g3_finish
