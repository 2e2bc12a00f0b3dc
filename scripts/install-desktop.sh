#!/usr/bin/env bash
# Installs the desktop part from a build (CMake component "desktop"): the
# three gdk-pixbuf loaders into gdk-pixbuf's module folder, the MIME types
# and the thumbnailer entry under the install prefix (default /usr/local);
# then the libmagic entry in /etc/magic (between marked lines), the
# applications that open the files (an image viewer by default, GIMP in
# "Open With": PREFIX/share/applications/mimeapps.list), the loader cache
# and the MIME database; and shows one of the bundled examples made into a
# thumbnail by gdk-pixbuf-thumbnailer.  The folders are the system's: run
# as root or with sudo.
#
#   scripts/install-desktop.sh [BUILD_DIR [OUTPUT_FOLDER]]   (build/release, out/examples)
#
# Relative folders are taken from the current folder; the defaults from the
# checkout.  scripts/uninstall-desktop.sh removes it all again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(dirname "$here")
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
build=$(absolute "${1:-$checkout/build/release}")
out=$(absolute "${2:-$checkout/out/examples}")
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
# shellcheck source=scripts/desktop-common.sh
. "$here/desktop-common.sh"

if [ ! -f "$build/pixbuf/libpixbufloader-c16.so" ]; then
  echo "No gdk-pixbuf loaders in $build: build with libgdk-pixbuf-2.0-dev installed" \
       "(CMake option SPRITES_PIXBUF)" >&2
  exit 1
fi
prefix=$(cache_value CMAKE_INSTALL_PREFIX)

echo "== installing the gdk-pixbuf loaders, MIME types and thumbnailer entry"
$SUDO cmake --install "$build" --component desktop
update_loader_cache
$SUDO update-mime-database "$prefix/share/mime"

echo "== the libmagic entry ($magic_file) and the applications that open the files"
magic_block_remove || true
{ echo "$magic_begin"; cat "$checkout/pixbuf/creatures-sprites.magic"; echo "$magic_end"; } |
  $SUDO tee -a "$magic_file" >/dev/null
viewers=$(desktop_ids "${image_viewers[@]}")
editors=$(desktop_ids "${image_editors[@]}")
mimeapps_remove "$prefix/share/applications/mimeapps.list" || true
mimeapps_add "$prefix/share/applications/mimeapps.list" "$viewers" "$editors$viewers"
echo "  opened by: ${viewers:-no image viewer found}; also offered: ${editors:-no GIMP found}"

echo "== a thumbnail of an example, by gdk-pixbuf-thumbnailer"
mkdir -p "$out/source" "$out/thumbnails"
"$build/examples/make_examples" "$out/source" >/dev/null
thumb=$out/thumbnails/ball.c16.png
gdk-pixbuf-thumbnailer -s 128 "$out/source/ball.c16" "$thumb"
# A PNG's width and height: big-endian words at bytes 16 and 20.
size() { printf '%d' "0x$(od -An -tx1 -j"$1" -N4 "$thumb" | tr -d ' \n')"; }
echo "  $out/source/ball.c16 -> $thumb ($(size 16) x $(size 20) PNG)"
echo "Done: file managers and image viewers now show .c16, .s16 and .blk files" \
     "(file managers keep old thumbnails until they are refreshed)."
