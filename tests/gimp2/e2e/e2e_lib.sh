# Shared by the end-to-end test scripts (sourced).  Environment:
#   E2E_RUN       folder of this test run: profile/, fixtures/, expected/, cases/
#   GIMP_CONSOLE  the gimp-console program
# gimp-console's exit status is 0 whatever happened, so everything is judged
# by its log and the files it wrote.
set -u
: "${E2E_RUN:?}" "${GIMP_CONSOLE:?}"
E2E_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$E2E_SRC/../../gimp_checks.sh"
export LC_ALL=C.UTF-8 LANGUAGE=C
unset GIMP_INTERACTIVE_EXPORT

e2e_fail() { host_fail "$@"; }

# e2e_session NAME COMMAND...: one GIMP start on a copy of the ready profile.
# Each COMMAND is one -b batch command: a space-separated list of Scheme
# files to load, "cases/..." from the run folder, the rest from here.  The
# files named in the array E2E_OPEN go on GIMP's command line, which opens
# them before the batch commands run.
e2e_session() {
  E2E_NAME=$1
  shift
  E2E_DIR=$E2E_RUN/$E2E_NAME
  E2E_LOG=$E2E_DIR/gimp.log
  rm -rf "$E2E_DIR"
  mkdir -p "$E2E_DIR/out"
  cp -a "$E2E_RUN/profile" "$E2E_DIR/profile"
  local args=() command file
  for command in "$@"; do
    local scheme="(define e2e-out \"$E2E_DIR/out/\") (define e2e-data \"$E2E_RUN/\")"
    scheme+=" (load \"$E2E_SRC/e2e.scm\")"
    for file in $command; do
      case $file in
        cases/*) scheme+=" (load \"$E2E_RUN/$file\")" ;;
        *) scheme+=" (load \"$E2E_SRC/$file\")" ;;
      esac
    done
    args+=(-b "(begin $scheme)")
  done
  # A test may change its copy of the profile first.
  if declare -F e2e_prepare_profile >/dev/null; then
    e2e_prepare_profile "$E2E_DIR/profile"
  fi
  (cd "$E2E_DIR" && GIMP2_DIRECTORY="$E2E_DIR/profile" \
    "$GIMP_CONSOLE" -i -n -f -d "${args[@]}" -b '(gimp-quit 0)' ${E2E_OPEN[@]+"${E2E_OPEN[@]}"} \
    </dev/null >"$E2E_LOG" 2>&1)
  e2e_log_lacks "Plug-in crashed"
  e2e_log_lacks "GeglBuffers leaked"
  e2e_log_lacks "cannot open display"
}

# e2e_batches OK FAILED: how many batch commands GIMP says ran through and
# how many ended in an error.
e2e_batches() {
  local ok failed
  ok=$(grep -c '^batch command executed successfully' "$E2E_LOG")
  failed=$(grep -c '^batch command experienced an execution error' "$E2E_LOG")
  [ "$ok" -eq "$1" ] && [ "$failed" -eq "$2" ] ||
    e2e_fail "batch commands: $ok ran through and $failed failed; expected $1 and $2"
}

e2e_log_has() {
  grep -qF -- "$1" "$E2E_LOG" || e2e_fail "GIMP's log lacks: $1"
}

e2e_log_lacks() {
  if grep -qF -- "$1" "$E2E_LOG"; then
    e2e_fail "GIMP's log holds: $1"
    grep -F -- "$1" "$E2E_LOG" | head -5
  fi
}

# e2e_section TAG: the part of GIMP's log between the marker of case TAG
# (a "case TAG" message from the script) and the next case's marker.
e2e_section() {
  awk -v start="script-fu-Warning: case $1" '
    $0 == start { on = 1; next }
    on && /^script-fu-Warning: case / { exit }
    on { print }' "$E2E_LOG"
}

# e2e_refused TAG PROCEDURE MESSAGE: case TAG's section shows PROCEDURE's
# calling error with MESSAGE, the line GIMP shows as the reason.
e2e_refused() {
  local text
  text=$(e2e_section "$1")
  grep -qxF "GIMP-Error: Calling error for procedure '$2':" <<<"$text" ||
    e2e_fail "$1: no calling error for $2"
  grep -qxF -- "$3" <<<"$text" || { e2e_fail "$1: no message: $3"; echo "$text"; }
}

# e2e_same_text EXPECTED ACTUAL (paths under the run folder and the test's).
e2e_same_text() { host_same_text "$E2E_RUN/$1" "$E2E_DIR/$2" "$2"; }

# e2e_same_files LIST: each line "expected actual"; byte for byte.
e2e_same_files() { host_same_files "$E2E_RUN" "$E2E_DIR" "$1"; }

e2e_finish() { host_finish "$E2E_LOG"; }
