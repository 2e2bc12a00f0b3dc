#!/usr/bin/env bash
# Images built in GIMP (RGB with and without alpha, layer groups, greyscale,
# indexed, 16-bit and floating point; backgrounds) saved in every run mode,
# compared byte for byte with files written field by field.
source "$(dirname "$0")/e2e_lib.sh"
e2e_session save "cases/save_cases.scm save.scm"
e2e_batches 1 0
e2e_same_text expected/save_report.txt out/save_report.txt
e2e_same_files save_files.txt
e2e_finish
