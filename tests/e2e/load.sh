#!/usr/bin/env bash
# Opening C16, S16 and BLK files: image and layer sizes, names, stack order,
# offsets, types, file names and every pixel.
source "$(dirname "$0")/e2e_lib.sh"
e2e_session load "cases/load_cases.scm load.scm"
e2e_batches 1 0
e2e_same_text expected/load_report.txt out/load_report.txt
e2e_same_files load_files.txt
e2e_finish
