#!/usr/bin/env bash
# The save procedure's remembered value lives in GIMP's data store for the
# session, across batch commands; it changes nothing in the file written.
source "$(dirname "$0")/e2e_lib.sh"
e2e_session last_values lastvals_first.scm lastvals_second.scm
e2e_batches 2 0
e2e_same_text expected/lastvals_first.txt out/lastvals_first.txt
e2e_same_text expected/lastvals_second.txt out/lastvals_second.txt
e2e_same_files lastvals_files.txt
e2e_finish
