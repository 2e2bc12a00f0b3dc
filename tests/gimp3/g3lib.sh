# Shared by the GIMP 3.0 test scripts (sourced).  Environment:
#   G3_RUN        folder of this test run: profile/, fixtures/, expected/, cases/
#   GIMP_CONSOLE  gimp-console-3.0
#   G3_VARIANT    c (the programs written in C) or python (the Python plug-in)
# Each session is one GIMP start in batch mode on a copy of the ready
# profile, its batch commands Python-Fu scripts; GIMP stops at the first
# command that fails (--quit, exit status 70).  Everything else is judged by
# GIMP's log and the files the scripts wrote.
set -u
: "${G3_RUN:?}" "${GIMP_CONSOLE:?}"
G3_SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$G3_SRC/../gimp_checks.sh"
export LC_ALL=C.UTF-8 LANGUAGE=C

g3_fail() { host_fail "$@"; }

# What our programs print themselves: GLib's warnings and criticals carry
# the program's name, the library's check lines start with "** ".  Left out:
# libgimp's warning that GIMP closed the pipe before a plug-in's last
# message, a race in GIMP 3.0 that its own plug-ins show as well when the
# machine is busy (file-bmp: 38 of 480 loads, with eight GIMPs at once).
g3_log_quiet() {
  local pattern='\((file-c16|file-s16|file-blk|file-creatures\.py):[0-9]+\)|^\*\* |Plug-in crashed|GeglBuffers? leaked|Traceback'
  local lines
  lines=$(grep -E "$pattern" "$G3_LOG" | grep -vF 'gimp_flush(): error: Broken pipe')
  if [ -n "$lines" ]; then
    g3_fail "GIMP's log ($G3_LOG) holds lines it should not:"
    head -5 <<<"$lines"
  fi
}

# g3_session NAME SCRIPT... [-- FILE...]: one GIMP start that runs each
# SCRIPT (a .py file here) as a batch command, with FILEs on its command
# line, opened before the commands run.
g3_session() {
  G3_NAME=$1
  shift
  G3_DIR=$G3_RUN/$G3_NAME
  G3_LOG=$G3_DIR/gimp.log
  rm -rf "$G3_DIR"
  mkdir -p "$G3_DIR/out"
  cp -a "$G3_RUN/profile" "$G3_DIR/profile"
  # A test may change its copy of the profile first.
  if declare -F g3_prepare_profile >/dev/null; then
    g3_prepare_profile "$G3_DIR/profile"
  fi
  local args=() files=() commands=0
  while [ $# -gt 0 ]; do
    if [ "$1" = -- ]; then shift; files=("$@"); break; fi
    commands=$((commands + 1))
    args+=(-b "import sys; sys.path.insert(0, '$G3_SRC'); import g3lib; g3lib.run('$1', '$G3_DIR/out/', '$G3_RUN/')")
    shift
  done
  G3_STATUS=0
  (cd "$G3_DIR" && GIMP3_DIRECTORY="$G3_DIR/profile" \
    "$GIMP_CONSOLE" -i -n -d -f --batch-interpreter=python-fu-eval "${args[@]}" --quit \
    ${files[@]+"${files[@]}"} </dev/null >"$G3_LOG" 2>&1) || G3_STATUS=$?
  local ok
  ok=$(grep -c '^batch command executed successfully' "$G3_LOG")
  [ "$G3_STATUS" -eq 0 ] && [ "$ok" -eq "$commands" ] ||
    g3_fail "GIMP exited with $G3_STATUS after $ok of $commands batch commands"
  g3_log_quiet
}

g3_log_has() {
  grep -qF -- "$1" "$G3_LOG" || g3_fail "GIMP's log lacks: $1"
}

# g3_section TAG: GIMP's log between the marker of case TAG and the next.
g3_section() {
  awk -v start="case $1" '
    $0 == start { on = 1; next }
    on && /^case / { exit }
    on { print }' "$G3_LOG"
}

# g3_same_text EXPECTED ACTUAL: a file of the run folder and one of the test's.
g3_same_text() { host_same_text "$1" "$G3_DIR/$2" "$2"; }

# g3_same_files LIST: each line "expected actual", byte for byte.
g3_same_files() { host_same_files "$G3_RUN" "$G3_DIR" "$1"; }

g3_finish() { host_finish "$G3_LOG"; }
