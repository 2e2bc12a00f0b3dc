#!/usr/bin/env bash
# Installs the desktop part from a build (CMake component "desktop"): the
# three gdk-pixbuf loaders into gdk-pixbuf's module folder, the MIME types
# and the thumbnailer entry under the install prefix (default /usr/local);
# then updates the loader cache and the MIME database, and shows one of the
# bundled examples made into a thumbnail by gdk-pixbuf-thumbnailer.  The
# folders are the system's: run as root or with sudo.
#
#   scripts/install-desktop.sh [BUILD_DIR [OUTPUT_FOLDER]]   (build/release, out/examples)
#
# scripts/uninstall-desktop.sh removes it all again.  DESKTOP_DONE_LINE=no
# leaves out the closing line (install.sh gives one for everything).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
out=${2:-out/examples}
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

if [ ! -f "$build/pixbuf/libpixbufloader-c16.so" ]; then
  echo "No gdk-pixbuf loaders in $build: build with libgdk-pixbuf-2.0-dev installed" \
       "(CMake option SPRITES_PIXBUF)" >&2
  exit 1
fi
prefix=$(cache_value CMAKE_INSTALL_PREFIX)
query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)

echo "== installing the gdk-pixbuf loaders, MIME types and thumbnailer entry"
$SUDO cmake --install "$build" --component desktop
$SUDO "$query" --update-cache
$SUDO update-mime-database "$prefix/share/mime"

echo "== a thumbnail of an example, by gdk-pixbuf-thumbnailer"
mkdir -p "$out/source" "$out/thumbnails"
"$build/examples/make_examples" "$out/source" >/dev/null
thumb=$out/thumbnails/ball.c16.png
gdk-pixbuf-thumbnailer -s 128 "$out/source/ball.c16" "$thumb"
# A PNG's width and height: big-endian words at bytes 16 and 20.
size() { printf '%d' "0x$(od -An -tx1 -j"$1" -N4 "$thumb" | tr -d ' \n')"; }
echo "  $out/source/ball.c16 -> $thumb ($(size 16) x $(size 20) PNG)"
if [ "${DESKTOP_DONE_LINE:-yes}" != no ]; then
  echo "Done: file managers and image viewers now show .c16, .s16 and .blk files" \
       "(file managers keep old thumbnails until they are refreshed)."
fi
