# What the tests of both GIMP hosts share, sourced by gimp2/e2e/e2e_lib.sh and
# gimp3/g3lib.sh (which name the checks after their host) and by both hosts'
# setup.sh.  A failed check prints a FAIL line and is counted; host_finish
# ends the script with the count.
host_failures=0

host_fail() {
  echo "FAIL: $*"
  host_failures=$((host_failures + 1))
}

# host_same_text EXPECTED ACTUAL NAME: two files the same, line for line;
# NAME is what the messages call the actual one.
host_same_text() {
  if [ ! -f "$2" ]; then
    host_fail "$3 was not written"
  elif ! diff -u "$1" "$2"; then
    host_fail "$3 differs from $1"
  fi
}

# host_same_files RUN DIR LIST: each line of RUN/LIST "expected actual", the
# expected file under RUN, the actual one under DIR, byte for byte.
host_same_files() {
  local expected actual n=0
  while read -r expected actual; do
    n=$((n + 1))
    if [ ! -f "$2/$actual" ]; then
      host_fail "$actual was not written"
    elif ! cmp "$1/$expected" "$2/$actual"; then
      host_fail "$actual differs from $expected"
    fi
  done <"$1/$3"
  [ "$n" -gt 0 ] || host_fail "$3 lists no files"
}

# host_finish LOG: the end of a test, with GIMP's log when a check failed.
host_finish() {
  if [ "$host_failures" -gt 0 ]; then
    echo "---- GIMP's log ($1), last 60 lines:"
    tail -n 60 "$1"
    echo "$host_failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

# host_limit_file_size PROFILE: the plug-ins in PROFILE run under a file
# size limit of 64 KiB (128 blocks of 512 bytes, as sh counts them), which
# holds for them alone: GIMP's own files are larger.  Each program becomes a
# script that sets the limit and runs it; GIMP runs every program it finds
# under plug-ins/, so the real ones move out, each with its folder (the
# Python plug-in's library stays beside it).
host_limit_file_size() { host_limit_plugins "$1" "ulimit -f 128"; }

# host_limit_memory PROFILE: the same with 1 GiB of address space for each
# plug-in (ulimit -v, in KiB): room for a plug-in and the bands it sends,
# not for a frame of 16384 x 16384 pixels as RGBA.
host_limit_memory() { host_limit_plugins "$1" "ulimit -v 1048576"; }

# host_limit_plugins PROFILE LIMIT: each program of PROFILE (file-c16,
# file-s16, file-blk, or the Python plug-in file-creatures.py, which GIMP
# on Linux runs as it runs a program) becomes a script that runs LIMIT (a
# shell command) and then the program.
host_limit_plugins() {
  local p program real=$1/../real
  mkdir -p "$real"
  for p in file-c16 file-s16 file-blk file-creatures; do
    [ -d "$1/plug-ins/$p" ] || continue
    program=$p
    [ -f "$1/plug-ins/$p/$p" ] || program=$p.py
    mv "$1/plug-ins/$p" "$real/$p"
    mkdir "$1/plug-ins/$p"
    printf '#!/bin/sh\n%s\nexec "%s" "$@"\n' "$2" "$(cd "$real" && pwd)/$p/$program" \
      >"$1/plug-ins/$p/$program"
    chmod +x "$1/plug-ins/$p/$program"
  done
}

# host_check_examples OUT RUN_TXT: what examples/run_examples.sh wrote to OUT
# and said in RUN_TXT: one PNG per frame or picture, each as large as it,
# and every example saved back byte for byte.
host_check_examples() {
  local name width height file got want
  while read -r name width height; do
    file=$1/png/$name
    if [ ! -f "$file" ]; then
      host_fail "$name was not written"
      continue
    fi
    # Signature, then the IHDR chunk: width and height, 4 bytes each, big-endian.
    got=$(od -An -tx1 -N24 "$file" | tr -d ' \n')
    want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$width" "$height")
    [ "$got" = "$want" ] || host_fail "$name: not a PNG of $width x $height"
    grep -qF "png/$name" "$2" || host_fail "$name is not listed"
  done <<'LIST'
ball_0.png 24 24
ball_1.png 26 22
ball_2.png 30 16
ball_3.png 22 28
button_0.png 48 20
button_1.png 48 20
room.png 384 256
LIST
  for name in ball.c16 button.s16 room.blk; do
    grep -qF "source/$name -> saved/$name (opened and saved back by GIMP: the same bytes)" \
      "$2" || host_fail "$name did not come back the same"
  done
}

# host_prepare_run RUN MAKE_FIXTURES INSTALL_SCRIPT HOST PLUGIN...: a fresh
# run folder with the fixtures, and the plug-ins put into RUN/profile by
# their own install step (which starts GIMP once to make the profile).  The
# caller names the profile to GIMP (GIMP2_DIRECTORY, GIMP3_DIRECTORY) first.
# Exits when something is missing.
host_prepare_run() {
  local run=$1 make_fixtures=$2 install_script=$3 host=$4 plugin name
  shift 4
  rm -rf "$run"
  mkdir -p "$run"
  "$make_fixtures" "$run"
  for plugin in "$@"; do
    "${CMAKE_COMMAND:-cmake}" -DPLUGIN_NAME="$(basename "$plugin")" -DPLUGIN_FILE="$plugin" \
      -DPLUGIN_DIR= -DPLUGIN_HOST="$host" -P "$install_script"
  done
  for plugin in "$@"; do
    name=$(basename "$plugin")
    [ -x "$run/profile/plug-ins/$name/$name" ] ||
      { echo "the install step did not put $name into $run/profile/plug-ins/$name"; exit 1; }
  done
  [ -f "$run/profile/pluginrc" ] ||
    { echo "the install step left no GIMP profile in $run/profile"; exit 1; }
}
