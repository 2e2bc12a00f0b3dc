#!/usr/bin/env bash
# The default install step writes into the user's GIMP profile and nowhere
# else, so it needs no root; the converter comes only when asked for, into
# the prefix given.
#
#   install_scope.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/profile"
fail() { echo "install_scope: $*" >&2; exit 1; }

GIMP2_DIRECTORY="$work/profile" cmake --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the default install failed"; }
for p in file-c16 file-s16 file-blk; do
  [ -x "$work/profile/plug-ins/$p/$p" ] || fail "$p was not installed into the profile"
done
left=$( (find "$work/prefix" -type f 2>/dev/null || true) | sed "s|$work/||")
[ -z "$left" ] || fail "the default install wrote outside the profile: $left"

if [ -f "$build/tools/sprite-tool" ]; then
  cmake --install "$build" --component converter --prefix "$work/prefix" >"$work/log" 2>&1 ||
    { cat "$work/log"; fail "the converter's install failed"; }
  [ -x "$work/prefix/bin/sprite-tool" ] || fail "the converter was not installed into the prefix"
  man=$work/prefix/share/man/man1/sprite-tool.1
  [ -f "$man" ] || fail "the converter's manual page was not installed"
  grep -q '^\.SH IMPORT' "$man" || fail "the manual page lacks the commands' help"
fi
echo "install scope ok"
