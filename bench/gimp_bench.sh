#!/usr/bin/env bash
# Times GIMP 2.10 opening and saving the same pictures in our three formats
# and in formats GIMP handles itself, in one run:
#   background  7424 x 2048 (58 x 16 tiles): BLK, BMP (24-bit, uncompressed),
#               TGA (uncompressed; opening only, since GIMP's TGA saver needs a
#               display), PNG (level 6), no-decode (a band of 128 rows or the
#               whole layer per call)
#   frames      200 RGBA frames of 64 x 96: C16, S16, XCF, ICO (one layer
#               each), no-decode
# The no-decode files are opened by file-nodecode (bench/nodecode2.cpp), a
# loader of the same pixels stored undecoded: the floor for our loaders.
# BLK, C16, S16, the TGA and the no-decode files come from make-pictures;
# GIMP makes the others from them through our loaders.  Each case is a separate
# gimp-console batch run with a private profile; the cases run in rotation,
# ROUNDS times, and the table gives medians net of an empty batch run (GIMP's
# start-up).  A save's figure is its run less the run that only opens the
# same file.  Then each of our plug-ins runs once under callgrind (a wrapper
# script stands in for the binary in the private profile) for instruction
# counts of the plug-in process, which repeat from run to run.
#
#   bash bench/gimp_bench.sh            ROUNDS=7 BUILD=build/bench CALLGRIND=1 JOBS=(processors)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/bench}
rounds=${ROUNDS:-7}
callgrind=${CALLGRIND:-1}
gimp=${GIMP:-gimp-console-2.10}

echo "== building the plug-ins and make-pictures (RelWithDebInfo) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPRITES_BENCH=ON \
  -DSPRITES_TESTS=OFF -DSPRITES_TOOLS=OFF -DSPRITES_FUZZ=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" \
  --target file-c16 file-s16 file-blk file-nodecode make-pictures >/dev/null

work=$(mktemp -d /tmp/gimp-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
pics=$work/pictures
out=$work/out
mkdir -p "$pics" "$out" "$work/times"
export GIMP2_DIRECTORY=$work/profile

run_gimp() { "$gimp" -i -n -f -d "$@" -b '(gimp-quit 0)' </dev/null; }

# A profile made by GIMP itself (one made by hand stays half set up), then
# the plug-ins, then one start so that GIMP queries them.
run_gimp >/dev/null 2>&1
for name in file-c16 file-s16 file-blk file-nodecode; do
  mkdir -p "$GIMP2_DIRECTORY/plug-ins/$name"
  binary=$(find "$build" -name "$name" -type f -perm -u+x | head -n 1)
  cp "$binary" "$GIMP2_DIRECTORY/plug-ins/$name/$name"
done
run_gimp >/dev/null 2>&1

echo "== making the pictures"
"$build/bench/make-pictures" "$pics"
bg=$pics/background
fr=$pics/frames

load() { echo "(car (gimp-file-load RUN-NONINTERACTIVE \"$1\" \"$1\"))"; }

# The save call for a file name by its extension (img and drw bound).
save_call() {
  local f=$1
  case $f in
    *.blk) echo "(file-blk-save RUN-NONINTERACTIVE img drw \"$f\" \"$f\" 0)" ;;
    *.c16) echo "(file-c16-save RUN-NONINTERACTIVE img drw \"$f\" \"$f\" 0)" ;;
    *.s16) echo "(file-s16-save RUN-NONINTERACTIVE img drw \"$f\" \"$f\" 0)" ;;
    *.bmp) echo "(file-bmp-save RUN-NONINTERACTIVE img drw \"$f\" \"$f\")" ;;
    *.tga) echo "(file-tga-save RUN-NONINTERACTIVE img drw \"$f\" \"$f\" 0 0)" ;;
    *.png) echo "(file-png-save RUN-NONINTERACTIVE img drw \"$f\" \"$f\" 0 6 0 0 0 0 0)" ;;
    *.xcf) echo "(gimp-xcf-save 0 img drw \"$f\" \"$f\")" ;;
    *.ico) echo "(file-ico-save RUN-NONINTERACTIVE img drw \"$f\" \"$f\")" ;;
  esac
}

open_script() { echo "(let* ((img $(load "$1"))) (gimp-image-delete img))"; }
save_script() {
  echo "(let* ((img $(load "$1")) (drw (car (gimp-image-get-active-drawable img))))" \
       "$(save_call "$2") (gimp-image-delete img))"
}

echo "== converting with GIMP"
conv() {
  local from=$1; shift
  local calls=""
  for f in "$@"; do calls="$calls $(save_call "$f")"; done
  run_gimp -b "(let* ((img $(load "$from")) (drw (car (gimp-image-get-active-drawable img))))
                 $calls (gimp-image-delete img))" >"$work/conv.log" 2>&1
}
conv "$bg.blk" "$bg.bmp" "$bg.png"
conv "$fr.c16" "$fr.xcf" "$fr.ico"
for f in "$bg".{blk,bmp,tga,png} "$fr".{c16,s16,xcf,ico}; do
  if [ ! -s "$f" ]; then
    echo "gimp_bench: GIMP did not make $f:" >&2
    cat "$work/conv.log" >&2
    exit 1
  fi
done
ls -l "$pics" | awk 'NR > 1 { printf "   %-16s %10d bytes\n", $9, $5 }'

# Cases: name, batch script.  "empty" is GIMP's start-up alone.
names=(empty)
scripts=("")
for f in "$bg".{blk,bmp,tga,png} "$fr".{c16,s16,xcf,ico}; do
  ext=${f##*.}
  names+=("open-$ext")
  scripts+=("$(open_script "$f")")
  [ "$ext" = tga ] && continue
  names+=("save-$ext")
  scripts+=("$(save_script "$f" "$out/saved.$ext")")
done
for f in "$bg-band" "$bg-whole" "$fr"; do
  names+=("open-$(basename "$f")-ndc")
  scripts+=("$(open_script "$f.ndc")")
done

time_case() { # index
  local i=$1 t0 t1
  t0=$EPOCHREALTIME
  if [ -n "${scripts[$i]}" ]; then
    run_gimp -b "${scripts[$i]}" >"$work/last.log" 2>&1
  else
    run_gimp >"$work/last.log" 2>&1
  fi
  t1=$EPOCHREALTIME
  if grep -qiE 'error|failed|crashed' "$work/last.log"; then
    echo "gimp_bench: ${names[$i]} reported:" >&2
    sed 's/^/   /' "$work/last.log" >&2
  fi
  echo "$t0 $t1" | awk '{ printf "%.4f\n", $2 - $1 }' >>"$work/times/${names[$i]}"
}

n=${#names[@]}
echo "== timing $n cases in rotation, $rounds rounds"
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < n; k++)); do
    time_case $(((k + r) % n))
  done
  printf '   round %d done\n' $((r + 1))
done

median() { sort -g "$work/times/$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
base=$(median empty)
declare -A open save
for ext in blk bmp tga png c16 s16 xcf ico; do
  open[$ext]=$(awk -v a="$(median "open-$ext")" -v b="$base" 'BEGIN { printf "%.3f", a - b }')
  [ "$ext" = tga ] && { save[$ext]=0; continue; }
  save[$ext]=$(awk -v a="$(median "save-$ext")" -v b="$(median "open-$ext")" 'BEGIN { printf "%.3f", a - b }')
done

echo
echo "GIMP $("$gimp" --version | awk '{ print $NF }'), medians of $rounds rounds; start-up ${base} s (subtracted)"
printf '%-11s %-5s %9s %8s %9s %8s\n' picture format "open +s" "x ref" "save +s" "x ref"
row() { # picture ext ref
  awk -v p="$1" -v e="$2" -v o="${open[$2]}" -v s="${save[$2]}" -v ro="${open[$3]}" -v rs="${save[$3]}" \
    'BEGIN { printf "%-11s %-5s %9.3f %8.2f %9.3f %8.2f\n", p, toupper(e), o, (ro > 0 ? o / ro : 0), s, (rs > 0 ? s / rs : 0) }'
}
for ext in blk bmp tga png; do row background "$ext" bmp; done
for ext in c16 s16 xcf ico; do row frames "$ext" ico; done
floor() { # picture ext no-decode-case
  awk -v p="$1" -v e="$2" -v o="${open[$2]}" -v f="$3" \
    -v n="$(awk -v a="$(median "open-$3")" -v b="$base" 'BEGIN { printf "%.3f", a - b }')" \
    'BEGIN { printf "%-11s %-5s %9.3f %8.2f   x no-decode %s (%.3f)\n", p, toupper(e), o, (n > 0 ? o / n : 0), f, n }'
}
floor background blk background-band-ndc
floor background blk background-whole-ndc
floor frames c16 frames-ndc
floor frames s16 frames-ndc
echo "(x ref: the background to its BMP row, the frames to their ICO row; targets: open BLK <= 0.5 x BMP,"
echo " open C16/S16 <= 0.5 x ICO, saves <= 1.0 x the reference; opens <= 1.05 x no-decode)"

[ "$callgrind" = 1 ] || exit 0
command -v valgrind >/dev/null || { echo "no valgrind: instruction counts skipped"; exit 0; }

echo
echo "== instruction counts of the plug-in processes (callgrind)"
# GIMP starts the plug-ins itself: a wrapper in the binary's place runs each
# call (-run) under callgrind and lets the registration query (-query) through.
# The real binaries move out of the plug-in folders: GIMP would register any
# executable it finds there.
mkdir -p "$work/real"
for kind in c16 s16 blk; do
  dir=$GIMP2_DIRECTORY/plug-ins/file-$kind
  real=$work/real/file-$kind
  mv "$dir/file-$kind" "$real"
  cat >"$dir/file-$kind" <<EOF
#!/bin/sh
case " \$* " in
  *" -run "*) exec valgrind --tool=callgrind --callgrind-out-file="\$CALLGRIND_OUT" "$real" "\$@" ;;
  *) exec "$real" "\$@" ;;
esac
EOF
  chmod +x "$dir/file-$kind"
done
run_gimp >/dev/null 2>&1

entry_points='c16_sprite_new_from_file|c16_sprite_get_blk_image|c16_sprite_check_blk_tiles|c16_sprite_fill_blk_band|c16_image_get_lines_as_rgba|c16_image_new_with_rgb|c16_sprite_compute_headers|c16_sprite_write_to_file'
printf '%-10s %14s %14s   %s\n' call "plug-in Ir" "library Ir" "Ir/pixel (plug-in)"
for job in "open-blk:$(open_script "$bg.blk"):15204352" \
            "save-blk:$(save_script "$bg.blk" "$out/cg.blk"):15204352" \
            "open-c16:$(open_script "$fr.c16"):1228800" \
            "save-c16:$(save_script "$fr.c16" "$out/cg.c16"):1228800" \
            "open-s16:$(open_script "$fr.s16"):1228800" \
            "save-s16:$(save_script "$fr.s16" "$out/cg.s16"):1228800"; do
  name=${job%%:*}
  rest=${job#*:}
  script=${rest%:*}
  pixels=${rest##*:}
  rm -f "$work"/cg.*
  # A save run loads first: count the save process only (the later file).
  CALLGRIND_OUT=$work/cg.%p run_gimp -b "$script" >/dev/null 2>&1
  file=$(ls -tr "$work"/cg.* | tail -1)
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$file")
  lib=$(callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$file" 2>/dev/null |
        awk -v re=":($entry_points) \\[" '$0 ~ re { gsub(",", "", $1); s += $1 } END { print s + 0 }')
  printf '%-10s %14s %14s   %.1f\n' "$name" "$total" "$lib" "$(awk -v t="$total" -v p="$pixels" 'BEGIN { print t / p }')"
done
echo "(library Ir: inclusive counts of the library's entry points the plug-in calls, added up)"
