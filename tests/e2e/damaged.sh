#!/usr/bin/env bash
# Damaged or mismatched files are refused with the reason GIMP shows, and
# GIMP goes on, also after a batch command that ended in the refusal.
source "$(dirname "$0")/e2e_lib.sh"
e2e_session damaged "cases/damaged_cases.scm damaged.scm" damaged_last.scm damaged_next.scm
e2e_batches 2 1
e2e_same_text expected/damaged_report.txt out/damaged_report.txt
# The part of the log between one case's marker and the next.
section() {
  awk -v start="script-fu-Warning: case $1" '
    $0 == start { on = 1; next }
    on && /^script-fu-Warning: case / { exit }
    on { print }' "$E2E_LOG"
}
while IFS='|' read -r tag procedure message; do
  message=${message//@FIXTURES@/$E2E_RUN/fixtures}
  text=$(section "$tag")
  grep -qxF "GIMP-Error: Calling error for procedure '$procedure':" <<<"$text" ||
    e2e_fail "$tag: no calling error for $procedure"
  grep -qxF -- "$message" <<<"$text" || { e2e_fail "$tag: no message: $message"; echo "$text"; }
done <"$E2E_RUN/damaged.txt"
text=$(section by-name)
grep -qF "Procedure execution of gimp-file-load failed: Could read from file without errors!" \
  <<<"$text" || e2e_fail "gimp-file-load of cut.c16 did not fail with the reason"
e2e_log_lacks "not reached"
e2e_same_text expected/next_report.txt out/next_report.txt
e2e_finish
