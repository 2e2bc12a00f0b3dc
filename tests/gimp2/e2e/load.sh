#!/usr/bin/env bash
# Opening C16, S16 and BLK files: image and layer sizes, names, stack order,
# offsets, types, file names and every pixel; also as GIMP opens the files
# on its command line (interactive, with a URI as the raw name).
source "$(dirname "$0")/e2e_lib.sh"
# Files without an extension, GIMP picks the loader by their content.
E2E_OPEN=("$E2E_RUN/fixtures/walk.left.c16" "$E2E_RUN/fixtures/WALK.S16"
          "$E2E_RUN/fixtures/example.blk" "$E2E_RUN/fixtures/nameless_c16"
          "$E2E_RUN/fixtures/nameless_s16" "$E2E_RUN/fixtures/nameless_blk")
e2e_session load command_line.scm "cases/load_cases.scm load.scm"
e2e_batches 2 0
# GIMP itself renames the only layer of an image it opens that way after the
# file ("Background" becomes "example.blk").
cat >"$E2E_DIR/command_line_expected.txt" <<REPORT
opened $E2E_RUN/fixtures/walk.left.c16 walk.left_2 walk.left_1 walk.left_0
opened $E2E_RUN/fixtures/WALK.S16 WALK_2 WALK_1 WALK_0
opened $E2E_RUN/fixtures/example.blk example.blk
opened $E2E_RUN/fixtures/nameless_c16 nameless_c16_2 nameless_c16_1 nameless_c16_0
opened $E2E_RUN/fixtures/nameless_s16 nameless_s16_2 nameless_s16_1 nameless_s16_0
opened $E2E_RUN/fixtures/nameless_blk nameless_blk
REPORT
diff -u "$E2E_DIR/command_line_expected.txt" "$E2E_DIR/out/command_line.txt" ||
  e2e_fail "the files on the command line did not open as they should"
e2e_same_text expected/load_report.txt out/load_report.txt
e2e_same_files load_files.txt
e2e_finish
