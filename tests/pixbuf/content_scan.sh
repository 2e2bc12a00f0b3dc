#!/usr/bin/env bash
# Nothing else on this machine is taken for a sprite by its content: every
# file under /usr/share and /usr/lib (ours left out) goes through libmagic
# with our entry alone (file -m), and through content_scan (the core, the
# MIME magic, gdk-pixbuf's choice and GIMP's magics, each with only ours
# to choose from).  First the bundled examples, which every one of them must
# know, so that a check that knows nothing cannot pass.
#
#   content_scan.sh CONTENT_SCAN MAGIC_FILE MIME_XML MAKE_EXAMPLES MODULE...
set -euo pipefail
scan=$1 magic=$2 mime_xml=$3 make_examples=$4
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "content scan: $*" >&2; exit 1; }

mkdir -p "$work/data/mime/packages" "$work/examples" "$work/home"
cp "$mime_xml" "$work/data/mime/packages/"
update-mime-database "$work/data/mime"
query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
"$query" "$@" >"$work/loaders.cache"
export XDG_DATA_DIRS=$work/data XDG_DATA_HOME=$work/home GDK_PIXBUF_MODULE_FILE=$work/loaders.cache

"$make_examples" "$work/examples" >/dev/null
for pair in ball:c16 button:s16 room:blk; do
  name=${pair%%:*} kind=${pair#*:}
  cp "$work/examples/$name.$kind" "$work/examples/$name"
  echo "$work/examples/$name $kind" >>"$work/kinds.txt"
  got=$(file -m "$magic" -b --mime-type "$work/examples/$name")
  [ "$got" = "image/x-$kind" ] || fail "file -m: $name is $got, not image/x-$kind"
done
"$scan" kinds "$work/kinds.txt" || fail "the examples are not known as their kinds"

find /usr/share /usr/lib -type f \
  ! -name 'creatures-sprites*' ! -name 'libpixbufloader-c16.so' \
  ! -name 'libpixbufloader-s16.so' ! -name 'libpixbufloader-blk.so' 2>/dev/null >"$work/files.txt" || true
count=$(wc -l <"$work/files.txt")
[ "$count" -gt 1000 ] || fail "only $count files under /usr/share and /usr/lib"
taken=$(tr '\n' '\0' <"$work/files.txt" | xargs -0 file -m "$magic" --mime-type -N -F $'\t' |
  awk -F '\t' '$2 ~ /image\/x-(c16|s16|blk)/' || true)
[ -z "$taken" ] || fail "libmagic takes these for sprites:"$'\n'"$taken"
"$scan" none "$work/files.txt" >"$work/scan.txt" || { cat "$work/scan.txt"; fail "files taken for sprites"; }
echo "$count files under /usr/share and /usr/lib: none is taken for a sprite by libmagic;" \
     "$(tail -n 1 "$work/scan.txt")"
