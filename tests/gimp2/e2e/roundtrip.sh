#!/usr/bin/env bash
# Files opened in GIMP and saved back in their format come out byte for byte.
source "$(dirname "$0")/e2e_lib.sh"
e2e_session roundtrip "cases/roundtrip_cases.scm roundtrip.scm"
e2e_batches 1 0
e2e_same_files roundtrip_files.txt
e2e_finish
