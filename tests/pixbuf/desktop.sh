#!/usr/bin/env bash
# The desktop's own programs on the private desktop of the run folder: the
# loader cache lists our three modules with their MIME types, xdg-mime names
# the types of our files by their names, and gdk-pixbuf-thumbnailer makes a
# thumbnail of each bundled example showing its picture.
#
#   desktop.sh QUERY_LOADERS PICTURE_PROBE MODULE...
set -euo pipefail
query=$1 probe=$2
shift 2
run=$PIXBUF_RUN
export GDK_PIXBUF_MODULE_FILE=$run/loaders.cache XDG_DATA_HOME=$run/data XDG_DATA_DIRS=/usr/share
export HOME=$run/home
fail() { echo "desktop: $*" >&2; exit 1; }
. "$(dirname "$0")/known_points.sh"

# The query tool's own listing of the modules: name, then MIME types.
"$query" "$@" >"$run/query.txt"
for kind in c16 s16 blk; do
  grep -A2 -F "libpixbufloader-$kind.so\"" "$run/query.txt" | grep -qxF "\"image/x-$kind\" \"\"" ||
    { cat "$run/query.txt"; fail "gdk-pixbuf-query-loaders does not list image/x-$kind for $kind"; }
done
echo "gdk-pixbuf-query-loaders: the three modules with image/x-c16, image/x-s16, image/x-blk"

# xdg-mime asks GIO on a GNOME desktop; globs match in any case.
names=$run/names
mkdir -p "$names"
for pair in walk.c16:image/x-c16 WALK.C16:image/x-c16 button.s16:image/x-s16 \
            Button.S16:image/x-s16 room.blk:image/x-blk ROOM.Blk:image/x-blk; do
  name=${pair%%:*} want=${pair#*:}
  cp "$run/examples/ball.c16" "$names/$name"
  got=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$names/$name")
  [ "$got" = "$want" ] || fail "xdg-mime query filetype $name: '$got', expected $want"
done
echo "xdg-mime: each name gives its type, in any case"

# Without a name that says it, GIO knows each kind by its content among all
# the system's types; a name of the other kind of frames still wins.
for pair in ball.c16:image/x-c16 button.s16:image/x-s16 room.blk:image/x-blk; do
  example=${pair%%:*} want=${pair#*:}
  cp "$run/examples/$example" "$names/${example%%.*}"
  got=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$names/${example%%.*}")
  [ "$got" = "$want" ] || fail "xdg-mime query filetype ${example%%.*}: '$got', expected $want"
done
cp "$run/examples/ball.c16" "$names/ball.s16"
got=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$names/ball.s16")
[ "$got" = image/x-s16 ] || fail "xdg-mime query filetype ball.s16: '$got', expected image/x-s16"
echo "xdg-mime: files without an extension by their content, names first"

thumbs=$run/thumbnails
mkdir -p "$thumbs"
for example in ball.c16 button.s16 room.blk; do
  rm -f "$thumbs/$example.png"
  gdk-pixbuf-thumbnailer -s 128 "$run/examples/$example" "$thumbs/$example.png" ||
    fail "gdk-pixbuf-thumbnailer failed on $example"
  # shellcheck disable=SC2046
  "$probe" thumbnail "$run/examples/$example" "$thumbs/$example.png" 128 $(known_points "$example")
done
echo "gdk-pixbuf-thumbnailer: each example's thumbnail shows its picture"
# The same without the extension: gdk-pixbuf knows them by their content.
for example in ball.c16 button.s16 room.blk; do
  bare=$names/${example%%.*}
  gdk-pixbuf-thumbnailer -s 128 "$bare" "$thumbs/$example.bare.png" ||
    fail "gdk-pixbuf-thumbnailer failed on $example without its extension"
  # shellcheck disable=SC2046
  "$probe" thumbnail "$run/examples/$example" "$thumbs/$example.bare.png" 128 $(known_points "$example")
done
echo "gdk-pixbuf-thumbnailer: the examples without their extensions too"

# The thumbnailer's peak memory (maximum resident set, by GNU time) beside
# its peak for a small example: a 128-pixel thumbnail of a frame of
# 16383 x 16383 (1 GiB as a picture) within 50 MB more; a background whose
# preamble says 16384 x 16512 pixels, over the limit, refused within 10 MB
# more, without reading its 541 MB (a sparse file).
big=$run/big
mkdir -p "$big"
perl -e '
  my ($side, $red) = (16383, 128);
  my $pos = 6 + 4 + 4 * $side;
  my $out = pack("VvVvv", 3, 1, $pos, $side, $side);
  for my $y (0 .. $side - 1) {
    $pos += $y < $red ? 2 + 2 * $red + 2 + 2 : 4;
    $out .= pack("V", $pos) if $y + 1 < $side;
  }
  for my $y (0 .. $side - 1) {
    $out .= $y < $red ? pack("v", $red << 1 | 1) . pack("v", 0xF800) x $red . pack("v", ($side - $red) << 1)
                      : pack("v", $side << 1);
    $out .= pack("v", 0);
  }
  print $out . pack("v", 0);' >"$big/huge.c16"
printf '\001\000\000\000\200\000\201\000' >"$big/over.blk"
truncate -s 541197322 "$big/over.blk"
peak_kb() { /usr/bin/time -f %M -o "$big/time.txt" "$@" >"$big/out.txt" 2>&1 || true; tail -1 "$big/time.txt"; }
base=$(peak_kb gdk-pixbuf-thumbnailer -s 128 "$run/examples/ball.c16" "$big/ball.png")
huge=$(peak_kb gdk-pixbuf-thumbnailer -s 128 "$big/huge.c16" "$big/huge.png")
# The PNG's width and height, big-endian at bytes 16 to 23.
size=$(od -An -tu1 -j16 -N8 "$big/huge.png" | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 0 128 0 0 0 128" ] || fail "the thumbnail of huge.c16 is not 128 x 128 ($size)"
[ $((huge - base)) -lt 51200 ] ||
  fail "the thumbnail of huge.c16 took $huge KB, $((huge - base)) KB more than one of ball.c16"
rm -f "$big/over.png"
over=$(peak_kb gdk-pixbuf-thumbnailer -s 128 "$big/over.blk" "$big/over.png")
[ ! -e "$big/over.png" ] || fail "over.blk was thumbnailed"
grep -qF "A picture of 16384 x 16512 pixels is larger than the 268435456 pixels allowed" "$big/out.txt" ||
  { cat "$big/out.txt"; fail "over.blk was not refused for its size"; }
[ $((over - base)) -lt 10240 ] ||
  fail "refusing over.blk took $over KB, $((over - base)) KB more than a thumbnail of ball.c16"
echo "gdk-pixbuf-thumbnailer: a huge frame in $huge KB, an oversized background refused in $over KB (a small sprite: $base KB)"
