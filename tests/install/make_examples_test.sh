#!/usr/bin/env bash
# make_examples makes a missing output folder (with its parents), and where
# it cannot, says so in one plain line and writes nothing.
#   make_examples_test.sh MAKE_EXAMPLES
set -uo pipefail
tool=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/make-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" "$work/new/deeper" >/dev/null 2>"$work/err" || fail "a missing folder: exit status $?"
for f in ball.c16 button.s16 room.blk; do
  [ -s "$work/new/deeper/$f" ] || fail "a missing folder: no $f"
done
[ ! -s "$work/err" ] || fail "a missing folder: $(cat "$work/err")"

touch "$work/file"
if "$tool" "$work/file/inside" >/dev/null 2>"$work/err"; then fail "a file in the way: exit status 0"; fi
expected="make_examples: cannot make the folder $work/file/inside: Not a directory"
[ "$(cat "$work/err")" = "$expected" ] || fail "a file in the way said: $(cat "$work/err")"
echo "make_examples: 2 passed, 0 failed"
