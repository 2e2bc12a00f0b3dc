#!/usr/bin/env bash
# The desktop component installs the three loaders into gdk-pixbuf's module
# folder and the MIME types and thumbnailer entry under the prefix, nothing
# else; scripts/uninstall-desktop.sh takes every one of them away again.
# Both into a DESTDIR, so the machine's own folders stay as they are.
#
#   install.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "pixbuf install: $*" >&2; exit 1; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
prefix=$(cache_value CMAKE_INSTALL_PREFIX)
loaders=$(cache_value PIXBUF_LOADER_DIR)

DESTDIR=$root cmake --install "$build" --component desktop >"$root.log" 2>&1 ||
  { cat "$root.log"; fail "the desktop install failed"; }
rm -f "$root.log"
want=$(printf '%s\n' "$loaders"/libpixbufloader-{blk,c16,s16}.so \
  "$prefix/share/mime/packages/creatures-sprites.xml" \
  "$prefix/share/thumbnailers/creatures-sprites.thumbnailer" | sort)
got=$(cd "$root" && find . -type f | sed 's|^\.||' | sort)
[ "$got" = "$want" ] || fail "installed:"$'\n'"$got"$'\n'"expected:"$'\n'"$want"
grep -q '^MimeType=image/x-c16;image/x-s16;image/x-blk;$' \
  "$root$prefix/share/thumbnailers/creatures-sprites.thumbnailer" ||
  fail "the thumbnailer entry does not name the three types"
echo "desktop install: the 3 loaders, the MIME file and the thumbnailer entry"

DESTDIR=$root bash "$here/../../scripts/uninstall-desktop.sh" "$build" >/dev/null
left=$(cd "$root" && find . -type f \( -name 'libpixbufloader-*' -o -name 'creatures-sprites*' \))
[ -z "$left" ] || fail "left after uninstall: $left"
# The database rebuilt without our types.
if grep -rqs 'image/x-c16' "$root$prefix/share/mime"; then
  fail "the MIME database still knows image/x-c16"
fi
echo "desktop uninstall: all of it removed, the MIME database without our types"
