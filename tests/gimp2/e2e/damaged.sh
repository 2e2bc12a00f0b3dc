#!/usr/bin/env bash
# Damaged or mismatched files are refused with the reason GIMP shows, and
# GIMP goes on, also after a batch command that ended in the refusal.
source "$(dirname "$0")/e2e_lib.sh"
e2e_session damaged "cases/damaged_cases.scm damaged.scm" damaged_last.scm damaged_next.scm
e2e_batches 2 1
e2e_same_text expected/damaged_report.txt out/damaged_report.txt
while IFS='|' read -r tag procedure _ message; do
  e2e_refused "$tag" "$procedure" "$message"
done <"$E2E_RUN/damaged.txt"
text=$(e2e_section by-name)
grep -qF "Procedure execution of gimp-file-load failed: The file ends before its data is complete (it is truncated or damaged)" \
  <<<"$text" || e2e_fail "gimp-file-load of cut.c16 did not fail with the reason"
e2e_log_lacks "not reached"
e2e_same_text expected/next_report.txt out/next_report.txt
e2e_finish
