#!/usr/bin/env bash
# The Windows converter beside the Linux one on every fixture of the GIMP
# tests: the same output (info, export, import of what was exported,
# convert), the same files byte for byte, the same messages and exit status,
# for the good fixtures and the damaged ones alike.
#   same_as_linux.sh LINUX_TOOL WINDOWS_TOOL RUNNER MAKE_FIXTURES
set -uo pipefail
linux=$1 windows=$2 runner=$3 make_fixtures=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/same-as-linux.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
"$make_fixtures" . >/dev/null || { echo "make_fixtures failed"; exit 1; }
# Names in other scripts reach the program through its command line and come
# back in its messages and the names of what it writes.
cp fixtures/walk.s16 "fixtures/Grüße αβ 日本 🐈.s16"
cp fixtures/cut.c16 "fixtures/kaputt ß.c16"

failed=0 passed=0 skipped=0
# Runs one command line with both programs, each in a folder of its own
# (L/ and W/, the fixtures beside them), and compares what they did.
same() {
  local what=$1; shift
  rm -rf L W && mkdir -p L W
  (cd L && "$linux" "$@" >../l.out 2>../l.err; echo $? >../l.status)
  (cd W && "$runner" "$windows" "$@" >../w.out 2>../w.err; echo $? >../w.status)
  local diff=
  for part in status out err; do
    cmp -s "l.$part" "w.$part" || diff+=" $part"
  done
  if ! diff -r L W >/dev/null; then diff+=" files"; fi
  if [ -n "$diff" ]; then
    failed=$((failed + 1))
    echo "DIFFERENT ($diff ): $what: sprite-tool $*"
    for part in status err; do
      echo "  linux $part: $(head -c 300 "l.$part")"
      echo "  windows $part: $(head -c 300 "w.$part")"
    done
  else
    passed=$((passed + 1))
  fi
}

for path in fixtures/*; do
  name=${path#fixtures/}
  case "$name" in
    *\\*) echo "skipped: $name (a backslash separates folders on Windows)"
          skipped=$((skipped + 1)); continue ;;
  esac
  case "$name" in
    large.c16|largest.c16)
      # Frames of 16384 and 65535 pixels a side: their PNGs take minutes to
      # make in each program; the converter's memory tests export such frames.
      same "$name" info "../fixtures/$name"
      echo "skipped: exporting $name (a frame of billions of pixels)"
      skipped=$((skipped + 1)); continue ;;
  esac
  lower=$(printf '%s' "$name" | tr 'A-Z' 'a-z')
  kind=${lower##*.}
  f=../fixtures/$name
  same "$name" info "$f"
  same "$name" info --json "$f"
  same "$name" export -q -o . "$f"
  case "$kind" in
    c16|s16)
      other=$([ "$kind" = c16 ] && echo s16 || echo c16)
      same "$name" convert -q --to "$other" -o . "$f"
      # What the export wrote, imported again.
      rm -rf Lpng && mkdir Lpng && (cd Lpng && "$linux" export -q -o . "../$f" 2>/dev/null)
      if ls Lpng/*.png >/dev/null 2>&1; then
        same "$name" import -q -o "again.$kind" ../Lpng/
        same "$name" import -q --each -o . ../Lpng/
      fi ;;
    blk)
      rm -rf Lpng && mkdir Lpng && (cd Lpng && "$linux" export -q -o . "../$f" 2>/dev/null)
      for png in Lpng/*.png; do
        [ -f "$png" ] && same "$name" import -q -o again.blk "../$png"
      done ;;
  esac
done
echo "same as linux: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
