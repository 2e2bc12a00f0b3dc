#!/usr/bin/env bash
# The examples that scripts/install.sh shows: made, opened by file name,
# saved back byte for byte, and exported as one PNG per frame or picture, each
# as large as its frame.
#
#   examples.sh MAKE_EXAMPLES
source "$(dirname "$0")/e2e_lib.sh"
E2E_DIR=$E2E_RUN/examples
E2E_LOG=$E2E_DIR/out/gimp.log
rm -rf "$E2E_DIR"
mkdir -p "$E2E_DIR"
cp -a "$E2E_RUN/profile" "$E2E_DIR/profile"
GIMP2_DIRECTORY=$E2E_DIR/profile bash "$E2E_SRC/../../../examples/run_examples.sh" "$1" \
  "$E2E_DIR/out" >"$E2E_DIR/run.txt" 2>&1 || e2e_fail "run_examples.sh failed"
cat "$E2E_DIR/run.txt"
e2e_log_lacks "Plug-in crashed"
e2e_log_lacks "GeglBuffers leaked"
while read -r name width height; do
  file=$E2E_DIR/out/png/$name
  if [ ! -f "$file" ]; then
    e2e_fail "$name was not written"
    continue
  fi
  # Signature, then the IHDR chunk: width and height, 4 bytes each, big-endian.
  got=$(od -An -tx1 -N24 "$file" | tr -d ' \n')
  want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$width" "$height")
  [ "$got" = "$want" ] || e2e_fail "$name: not a PNG of $width x $height"
  grep -qF "png/$name" "$E2E_DIR/run.txt" || e2e_fail "$name is not listed"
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
    "$E2E_DIR/run.txt" || e2e_fail "$name did not come back the same"
done
e2e_finish
