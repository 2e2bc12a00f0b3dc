#!/usr/bin/env bash
# sprite-tool beside ImageMagick on the same jobs: a batch of a few hundred
# sprite frames in one process (mogrify), and one 9000 x 7000 picture either
# way (convert); medians of ROUNDS runs, and the ratios.  The pictures are
# made here: make-pictures' frames (64 x 96, transparent borders) and its
# background scaled up.  Also the export's time and size at PNG levels.
#   bash bench/tool_bench.sh        (ROUNDS=5; JOBS=nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
if [ ! -x /usr/bin/mogrify ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
fi
im_convert=/usr/bin/convert
mogrify=/usr/bin/mogrify
build=build/bench
cmake -S . -B "$build" -DSPRITES_BENCH=ON -DSPRITES_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target sprite-tool make-pictures >/dev/null
tool=$PWD/$build/tools/sprite-tool
make_pictures=$PWD/$build/bench/make-pictures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$make_pictures" .
mkdir -p pngs sprites bmps
"$tool" export -q -o pngs frames.c16
# A few hundred single files: each frame as a sprite of its own.
"$tool" import -q --each -o sprites pngs/*.png
"$mogrify" -path bmps -format bmp pngs/*.png
"$tool" export -q -o . background.blk
"$im_convert" background.png -resize '9000x7000!' big.png
"$tool" import -qf -o big.blk big.png
"$im_convert" big.png big.bmp
count=$(ls pngs | wc -l)

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_of() { # command... -> seconds, median of rounds
  for _ in $(seq "$rounds"); do
    rm -rf out && mkdir out
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l
  done | median
}
row() { printf '%-44s %8.3f s %8.3f s %6.2fx\n' "$1" "$2" "$3" "$(echo "$2 / $3" | bc -l)"; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
printf '%-44s %10s %10s %7s\n' "job" "sprite-tool" "ImageMagick" "ratio"
a=$(time_of "$tool" import -q --each -o out pngs/*.png)
b=$(time_of "$mogrify" -path out -format bmp pngs/*.png)
row "$count PNGs to sprites / BMPs, one process" "$a" "$b"
a=$(time_of "$tool" export -q -o out sprites/*.c16)
b=$(time_of "$mogrify" -path out -format png bmps/*.bmp)
row "$count sprites / BMPs to PNGs, one process" "$a" "$b"
a=$(time_of "$tool" import -q -o out/big.blk big.png)
b=$(time_of "$im_convert" big.png out/big.bmp)
row "9000 x 7000 PNG to BLK / BMP" "$a" "$b"
a=$(time_of "$tool" export -q -o out big.blk)
b=$(time_of "$im_convert" big.bmp out/big.png)
row "9000 x 7000 BLK / BMP to PNG" "$a" "$b"
for level in 1 2 4 6 9; do
  t=$(time_of "$tool" export -q --png-level "$level" -o out big.blk)
  "$tool" export -q --png-level "$level" -o . -f big.blk
  printf 'export at --png-level %d: %7.3f s, %s bytes\n' "$level" "$t" "$(stat -c %s big.png)"
done
