#!/usr/bin/env bash
# sprite-tool beside ImageMagick on the same jobs: a batch of a few hundred
# varied sprites in one process (mogrify), both ways, with -j 1, -j 2 and
# the default (every processor), and one 9000 x 7000 picture either way
# (convert); medians of ROUNDS runs, the two programs taking turns, and the
# ratios.  The pictures are made here: make-batch's PNGs (16 x 16 to
# 300 x 300, transparent borders; RGBA, RGB, palette, grey, grey and alpha),
# imported as C16 for the export, and make-pictures' background scaled up.
# Also the export's time and size at PNG levels.
#   bash bench/tool_bench.sh    ROUNDS=5, COUNT=480 files; CPUS=2 runs both
#                               programs on the first 2 processors only (as
#                               on a 2-core machine); TOOL=path times another
#                               sprite-tool build on the same pictures;
#                               LEVELS="1 2 4 6 9" the PNG levels ("": none)
set -euo pipefail
if [ -n "${CPUS:-}" ] && [ -z "${TOOL_BENCH_PINNED:-}" ]; then
  TOOL_BENCH_PINNED=1 exec taskset -c "0-$((CPUS - 1))" bash "$0" "$@"
fi
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
count=${COUNT:-480}
levels=${LEVELS-1 2 4 6 9}
if [ ! -x /usr/bin/mogrify ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
fi
im_convert=/usr/bin/convert
mogrify=/usr/bin/mogrify
build=build/bench
cmake -S . -B "$build" -DSPRITES_BENCH=ON -DSPRITES_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target sprite-tool make-pictures make-batch >/dev/null
tool=${TOOL:-$PWD/$build/tools/sprite-tool}
tool=$(realpath "$tool")
make_pictures=$PWD/$build/bench/make-pictures
make_batch=$PWD/$build/bench/make-batch
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$make_pictures" .
mkdir -p pngs sprites bmps
"$make_batch" pngs "$count"
"$tool" import -q --each -o sprites pngs/*.png
"$mogrify" -path bmps -format bmp pngs/*.png
"$tool" export -q -o . background.blk
"$im_convert" background.png -resize '9000x7000!' big.png
"$tool" import -qf -o big.blk big.png
"$im_convert" big.png big.bmp
# 1000 frames of 64 x 96 in one C16, for sheets and animations: the
# 200-frame sprite's frames five times over.
mkdir -p frames200
"$tool" export -q -o frames200 frames.c16
frame_list=$(for _ in 1 2 3 4 5; do ls frames200/*.png; done)
# shellcheck disable=SC2086
"$tool" import -q -o thousand.c16 $frame_list
mkdir -p thousand_frames
"$tool" export -q -o thousand_frames thousand.c16
"$tool" export -q --sheet -o thousand.png thousand.c16

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
seconds() { # command... -> seconds of one run, into a fresh folder out/
  rm -rf out && mkdir out
  local t0 t1
  t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
# compare LABEL TOOL-JOB IM-JOB: each round runs one, then the other.
compare() {
  local label=$1 a b
  : >"$work/a"; : >"$work/b"
  for _ in $(seq "$rounds"); do
    seconds $2 >>"$work/a"
    seconds $3 >>"$work/b"
  done
  a=$(median <"$work/a"); b=$(median <"$work/b")
  printf '%-46s %8.3f s %8.3f s %6.2fx\n' "$label" "$a" "$b" "$(echo "$a / $b" | bc -l)"
}
tool_import() { "$tool" import -q --each -j "$1" -o out pngs/*.png; }
im_import() { "$mogrify" -path out -format bmp pngs/*.png; }
tool_export() { "$tool" export -q -j "$1" -o out sprites/*.c16; }
im_export() { "$mogrify" -path out -format png bmps/*.bmp; }

echo "machine: $(nproc) of $(nproc --all) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "batch: $count PNGs, $(du -sb pngs | cut -f1) bytes; $count C16 files, $(du -sb sprites | cut -f1) bytes"
printf '%-46s %10s %10s %7s\n' "job" "sprite-tool" "ImageMagick" "ratio"
jobs_list=$(printf '%s\n' 1 2 "$(nproc)" | sort -nu)
for j in $jobs_list; do
  compare "$count PNGs to C16 / BMP, one process, -j $j" "tool_import $j" im_import
done
for j in $jobs_list; do
  compare "$count C16 / BMP to PNGs, one process, -j $j" "tool_export $j" im_export
done
compare "9000 x 7000 PNG to BLK / BMP" "$tool import -q -o out/big.blk big.png" \
  "$im_convert big.png out/big.bmp"
compare "9000 x 7000 BLK / BMP to PNG" "$tool export -q -o out big.blk" \
  "$im_convert big.bmp out/big.png"
# A sheet against the same frames one per file, both ways (the issue's
# bound: within twice the time).
compare "1000 frames to one sheet / to 1000 PNGs" "$tool export -q --sheet -o out/s.png thousand.c16" \
  "$tool export -q -o out thousand.c16"
compare "one sheet / 1000 PNGs to a 1000-frame C16" "$tool import -q --sheet -o out/s.c16 thousand.png" \
  "$tool import -q -o out/s.c16 thousand_frames"
# Animations of the 200 frames: lossless WebP beside the frames' PNGs at
# level 9, about what an APNG of them would hold.
t=$(for _ in $(seq "$rounds"); do seconds "$tool" export -q --anim -o out/a.webp frames.c16; done | median)
"$tool" export -q --anim -f -o anim.webp frames.c16
"$tool" export -q --png-level 9 -f -o frames200 frames.c16
printf 'export --anim, 200 frames of 64 x 96: %7.3f s, %s bytes (the frames as PNGs at level 9: %s bytes)\n' \
  "$t" "$(stat -c %s anim.webp)" "$(cat frames200/frames_*.png | wc -c)"
for level in $levels; do
  t=$(for _ in $(seq "$rounds"); do seconds "$tool" export -q --png-level "$level" -o out big.blk; done | median)
  "$tool" export -q --png-level "$level" -o . -f big.blk
  printf 'export at --png-level %d: %7.3f s, %s bytes\n' "$level" "$t" "$(stat -c %s big.png)"
done
