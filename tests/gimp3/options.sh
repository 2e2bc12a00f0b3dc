#!/usr/bin/env bash
# The C16 and S16 exports' options: by default a pixel with alpha 0, and a
# colour too dark for a 5-6-5 word, are transparent and any other alpha is
# opaque; black-visible keeps the dark colours as the darkest visible word,
# alpha-threshold makes fainter pixels transparent.  A layer mask is
# applied to what is written, and the user's image keeps it.
source "$(dirname "$0")/g3lib.sh"
g3_session options options.py
red='248 0 0 255' clear='0 0 0 0' colour='200 100 48 255' darkest='0 4 0 255'
{
  for kind in c16 s16; do
    echo "defaults $kind $clear | $colour | $colour | $colour | $clear | $clear"
  done
  for kind in c16 s16; do
    echo "black $kind $darkest | $colour | $colour | $colour | $clear | $darkest"
  done
  for kind in c16 s16; do
    echo "threshold $kind $clear | $colour | $clear | $colour | $clear | $clear"
  done
  for kind in c16 s16; do
    echo "both $kind $darkest | $colour | $clear | $clear | $clear | $darkest"
  done
  for kind in c16 s16; do
    echo "masked $kind $red | $red | $clear | $clear | $red | $red | $clear | $clear"
  done
  echo "mask kept True images 1"
} >"$G3_DIR/expected.txt"
g3_same_text "$G3_DIR/expected.txt" out/options_report.txt
g3_finish
