#!/usr/bin/env bash
# Removes what scripts/install-desktop.sh installed (the three gdk-pixbuf
# loaders, the MIME types, the thumbnailer entry) and updates the loader
# cache and the MIME database.  The folders come from the build's cache
# when it is there, else from gdk-pixbuf and the default prefix /usr/local.
# Honours DESTDIR, as `cmake --install` does (then no cache is updated but
# the MIME database under DESTDIR).
#
#   scripts/uninstall-desktop.sh [BUILD_DIR]   (build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
cache_value() { [ -f "$build/CMakeCache.txt" ] && sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

prefix=$(cache_value CMAKE_INSTALL_PREFIX || true)
prefix=${prefix:-/usr/local}
loaders=$(cache_value PIXBUF_LOADER_DIR || true)
loaders=${loaders:-$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)}
root=${DESTDIR:-}

for f in "$loaders"/libpixbufloader-{c16,s16,blk}.so \
         "$prefix/share/mime/packages/creatures-sprites.xml" \
         "$prefix/share/thumbnailers/creatures-sprites.thumbnailer"; do
  if [ -e "$root$f" ]; then
    $SUDO rm -f "$root$f"
    echo "removed $root$f"
  fi
done
if [ -d "$root$prefix/share/mime/packages" ]; then
  $SUDO update-mime-database "$root$prefix/share/mime"
fi
if [ -z "$root" ]; then
  $SUDO "$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)" --update-cache
fi
echo "The desktop part is uninstalled."
