#!/usr/bin/env bash
# What the README's first command shows in GIMP 3.0, on the test profile: the
# examples made, opened by file name, exported back byte for byte, and
# exported as one PNG per frame or picture, each as large as its frame.
#
#   examples.sh MAKE_EXAMPLES
source "$(dirname "$0")/g3lib.sh"
G3_DIR=$G3_RUN/examples
G3_LOG=$G3_DIR/out/gimp.log
rm -rf "$G3_DIR"
mkdir -p "$G3_DIR"
cp -a "$G3_RUN/profile" "$G3_DIR/profile"
GIMP3_DIRECTORY=$G3_DIR/profile bash "$G3_SRC/../../examples/run_examples.sh" "$1" \
  "$G3_DIR/out" >"$G3_DIR/run.txt" 2>&1 || g3_fail "run_examples.sh failed"
cat "$G3_DIR/run.txt"
g3_log_quiet
while read -r name width height; do
  file=$G3_DIR/out/png/$name
  if [ ! -f "$file" ]; then
    g3_fail "$name was not written"
    continue
  fi
  # Signature, then the IHDR chunk: width and height, 4 bytes each, big-endian.
  got=$(od -An -tx1 -N24 "$file" | tr -d ' \n')
  want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$width" "$height")
  [ "$got" = "$want" ] || g3_fail "$name: not a PNG of $width x $height"
  grep -qF "png/$name" "$G3_DIR/run.txt" || g3_fail "$name is not listed"
done <<'LIST'
ball_0.png 24 24
ball_1.png 26 22
ball_2.png 30 16
ball_3.png 22 28
button_0.png 48 20
button_1.png 48 20
room.png 384 256
LIST
for name in ball.c16 button.s16 room.blk; do
  grep -qF "source/$name -> saved/$name (opened and saved back by GIMP: the same bytes)" \
    "$G3_DIR/run.txt" || g3_fail "$name did not come back the same"
done
g3_finish
