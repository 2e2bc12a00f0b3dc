#!/usr/bin/env bash
# Makes the run folder every pixbuf test reads, as a private desktop: the
# loader cache of the system's loaders and ours (GDK_PIXBUF_MODULE_FILE),
# the MIME database with our types (XDG_DATA_HOME), the GIMP tests'
# fixtures and the bundled examples.
#
#   setup.sh RUN MIME_XML QUERY_LOADERS SYSTEM_MODULE_DIR MAKE_FIXTURES MAKE_EXAMPLES MODULE...
#
# PIXBUF_PRELOAD, when set, is preloaded into the query tool: a sanitizer
# build's modules need their runtime loaded first.
set -euo pipefail
run=$1 mime_xml=$2 query=$3 system_dir=$4 make_fixtures=$5 make_examples=$6
shift 6

rm -rf "$run"
mkdir -p "$run/data/mime/packages" "$run/home" "$run/examples"
"$make_fixtures" "$run/e2e" >/dev/null
"$make_examples" "$run/examples" >/dev/null
cp "$mime_xml" "$run/data/mime/packages/"
update-mime-database "$run/data/mime"

# The system's loaders, but not an installed copy of ours: the build's
# modules are the ones under test.
system_modules=()
for m in "$system_dir"/*.so; do
  case $(basename "$m") in
    libpixbufloader-c16.so | libpixbufloader-s16.so | libpixbufloader-blk.so) ;;
    *) [ -e "$m" ] && system_modules+=("$m") ;;
  esac
done
if [ -n "${PIXBUF_PRELOAD:-}" ]; then
  LD_PRELOAD=$PIXBUF_PRELOAD ASAN_OPTIONS=detect_leaks=0 \
    "$query" "${system_modules[@]}" "$@" >"$run/loaders.cache"
else
  "$query" "${system_modules[@]}" "$@" >"$run/loaders.cache"
fi
for m in "$@"; do
  grep -qF "\"$m\"" "$run/loaders.cache" || { echo "setup: $m is not in the loader cache" >&2; exit 1; }
done
echo "pixbuf run folder ready: $run"
