#!/usr/bin/env bash
# Images built in GIMP (RGB with and without alpha, layer groups, greyscale,
# indexed, 16-bit and floating point; backgrounds) exported in every run
# mode, compared byte for byte with the files the GIMP 2.10 plug-ins write
# for the same pixels; a background for the picture GIMP 3.0's export
# options make (the image flattened).
source "$(dirname "$0")/g3lib.sh"
g3_session save save.py
g3_same_text "$G3_RUN/expected/gimp3_save_report.txt" out/save_report.txt
g3_same_files gimp3_save_files.txt
g3_finish
