#!/usr/bin/env bash
# Removes what scripts/install-desktop.sh installed (the three gdk-pixbuf
# loaders, the MIME types, the thumbnailer entry, the libmagic block, our
# lines in mimeapps.list) and leaves the system as it was: the MIME database
# rebuilt without our types, or removed with its folders when nothing else
# is left in it; folders the install made removed when empty; the loader
# cache updated.  The folders come from the build's cache when it is there,
# else from gdk-pixbuf and the default prefix /usr/local.  Honours DESTDIR,
# as `cmake --install` does (then no cache is updated but the MIME database
# under DESTDIR).
#
#   scripts/uninstall-desktop.sh [BUILD_DIR]   (build/release; relative to the current folder)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
build=$(absolute "${1:-$(dirname "$here")/build/release}")
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
root=${DESTDIR:-}
# shellcheck source=scripts/desktop-common.sh
. "$here/desktop-common.sh"

prefix=$(cache_value CMAKE_INSTALL_PREFIX || true)
prefix=${prefix:-/usr/local}
loaders=$(cache_value PIXBUF_LOADER_DIR || true)
loaders=${loaders:-$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)}
mime=$root$prefix/share/mime

removed=0
for f in "$loaders"/libpixbufloader-{c16,s16,blk}.so \
         "$prefix/share/mime/packages/creatures-sprites.xml" \
         "$prefix/share/thumbnailers/creatures-sprites.thumbnailer"; do
  if [ -e "$root$f" ]; then
    $SUDO rm -f "$root$f"
    echo "removed $root$f"
    removed=$((removed + 1))
  fi
done
if magic_block_remove; then
  echo "removed the Creatures sprites entry from $root$magic_file"
  removed=$((removed + 1))
fi
if mimeapps_remove "$root$prefix/share/applications/mimeapps.list"; then
  echo "removed the Creatures sprites' applications from $root$prefix/share/applications/mimeapps.list"
  removed=$((removed + 1))
fi
if [ "$removed" -eq 0 ]; then
  echo "Nothing to remove: the desktop part is not installed (prefix $prefix, loaders $loaders)."
  exit 0
fi

$SUDO rmdir "$root$prefix/share/thumbnailers" 2>/dev/null || true
if [ -d "$mime/packages" ] && [ -n "$(ls -A "$mime/packages")" ]; then
  $SUDO update-mime-database "$mime"
elif [ -d "$mime" ]; then
  # No package left: what update-mime-database made from ours goes too.
  $SUDO rmdir "$mime/packages" 2>/dev/null || true
  for f in aliases generic-icons globs globs2 icons magic mime.cache subclasses treemagic \
           types version XMLnamespaces; do
    $SUDO rm -f "$mime/$f"
  done
  for d in "$mime"/*/; do
    [ -d "$d" ] || continue
    $SUDO find "$d" -name '*.xml' -delete
    $SUDO rmdir "$d" 2>/dev/null || true
  done
  $SUDO rmdir "$mime" 2>/dev/null || true
fi
if [ -z "$root" ]; then
  update_loader_cache
fi
echo "The desktop part is uninstalled."
