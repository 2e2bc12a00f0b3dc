#!/usr/bin/env bash
# C16, S16 and BLK files opened and exported again come back byte for byte.
source "$(dirname "$0")/g3lib.sh"
g3_session roundtrip roundtrip.py
g3_same_files roundtrip_files.txt
g3_finish
