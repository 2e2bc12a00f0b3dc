#!/usr/bin/env bash
# Times GIMP 3.0 opening and exporting the pictures of gimp_bench.sh in our
# formats, beside GIMP's own formats and beside file-nodecode (bench/
# nodecode3.cpp), a loader of the same pixels stored undecoded, handing GIMP
# a band of 128 rows or a whole layer per GEGL call:
#   background  7424 x 2048 (58 x 16 tiles): BLK, BMP, no-decode (band, whole)
#   frames      200 RGBA frames of 64 x 96: C16, S16, ICO, XCF, no-decode
# Everything runs in one GIMP with a private profile: each case once to warm
# up, then ROUNDS rounds in rotation, each call timed alone inside GIMP (so
# start-up is not in the figures: these are further loads in one GIMP).  An
# export is of an image opened before the rounds (the frames as 200 layers).
# GIMP's ICO export of 200 layers takes tens of seconds a round.
#
#   bash bench/gimp3_bench.sh            ROUNDS=7 BUILD=build/bench3 JOBS=(processors)
# GIMP 3.0 is Debian 13's; on Debian 12: bash scripts/gimp3.sh run bash bench/gimp3_bench.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/bench3}
rounds=${ROUNDS:-7}
gimp=${GIMP:-gimp-console-3.0}

echo "== building the plug-ins, file-nodecode and make-pictures (RelWithDebInfo) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPRITES_BENCH=ON \
  -DSPRITES_GIMP=3.0 -DSPRITES_TESTS=OFF -DSPRITES_TOOLS=OFF -DSPRITES_FUZZ=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" \
  --target file-c16 file-s16 file-blk file-nodecode make-pictures >/dev/null

work=$(mktemp -d -t gimp3-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export GIMP3_DIRECTORY=$work/profile

run_gimp() { "$gimp" -i -n -d -f --batch-interpreter=python-fu-eval "$@" --quit </dev/null; }

# A profile made by GIMP itself, then the plug-ins, then one start so that
# GIMP queries them.
run_gimp >/dev/null 2>&1
for name in file-c16 file-s16 file-blk file-nodecode; do
  mkdir -p "$GIMP3_DIRECTORY/plug-ins/$name"
  binary=$(find "$build" -name "$name" -type f -perm -u+x | head -n 1)
  cp "$binary" "$GIMP3_DIRECTORY/plug-ins/$name/$name"
done
run_gimp >/dev/null 2>&1

echo "== making the pictures, then the reference files through GIMP"
"$build/bench/make-pictures" "$work" >/dev/null
bench() { # mode rounds
  run_gimp -b "bench_dir = '$work/'; bench_mode = '$1'; bench_rounds = $2; exec(open('$root/bench/gimp3_bench.py').read())" \
    >"$work/$1.log" 2>&1 || { echo "gimp3_bench: GIMP failed ($1):" >&2; cat "$work/$1.log" >&2; exit 1; }
}
bench prepare 0
ls -l "$work" | awk '$9 ~ /\./ && $9 !~ /log$/ { printf "   %-22s %10d bytes\n", $9, $5 }'

echo "== timing in one GIMP, $rounds rounds"
bench time "$rounds"

t() { awk -v c="$1" '$0 ~ "^" c " " { print $NF }' "$work/times.txt"; }
echo
echo "GIMP $("$gimp" --version | awk '{ print $NF }'), medians of $rounds rounds, seconds per call; $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
printf '%-30s %8s %8s  %s\n' case seconds ratio "reference"
row() { # case reference
  awk -v c="$1" -v a="$(t "$1")" -v r="$2" -v b="$(t "$2")" \
    'BEGIN { printf "%-30s %8.3f %8.2f  %s\n", c, a, (b > 0 ? a / b : 0), r }'
}
row "open background.blk" "open background-band.ndc"
row "open background.blk" "open background-whole.ndc"
row "open background.blk" "open background.bmp"
row "open background-band.ndc" "open background.bmp"
row "open background-whole.ndc" "open background.bmp"
row "open frames.c16" "open frames.ndc"
row "open frames.s16" "open frames.ndc"
row "open frames.c16" "open frames.ico"
row "open frames.s16" "open frames.ico"
row "open frames.xcf" "open frames.ico"
row "open frames.ndc" "open frames.ico"
row "export background.blk" "export background.bmp"
row "export frames.c16" "export frames.ico"
row "export frames.s16" "export frames.ico"
echo "(targets: open BLK <= 1.1 x no-decode; open C16/S16 <= 1.1 x no-decode and <= 1.0 x ICO;"
echo " export BLK <= 1.0 x BMP; C16/S16 exports far below ICO's)"
