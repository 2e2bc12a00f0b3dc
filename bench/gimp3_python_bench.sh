#!/usr/bin/env bash
# Times GIMP 3.0 opening and exporting gimp3_bench.sh's pictures through the
# Python plug-in (file-creatures/ over the C library) beside the programs
# written in C (gimp3/), and measures the peak memory of the plug-in process
# for each:
#   background  7424 x 2048 (58 x 16 tiles): BLK
#   frames      200 RGBA frames of 64 x 96: C16, S16
# The two register the same procedures, so each has a private profile of
# its own.  Each round starts one GIMP per variant, the two in turn (which
# goes first alternates); each GIMP runs every case once to warm up and then
# once timed, each call timed alone inside GIMP: GIMP's start-up is not in
# the figures, the plug-in process's start is, as every call pays it.
# Medians of ROUNDS rounds.  The peak memory (maximum resident set size of
# the plug-in process) comes from runs of their own, through a wrapper that
# stands in for the plug-in in a third and fourth profile, so that it costs
# the timed calls nothing: medians of MEMORY_ROUNDS calls per case.
#
#   bash bench/gimp3_python_bench.sh     ROUNDS=7 MEMORY_ROUNDS=3 BUILD=build/bench3-python JOBS=(processors)
# (KEEP=1 leaves the work folder, its logs and the raw figures, in place;
# SCRIPT=FILE times FILE in place of the build's file-creatures.py, beside
# the same library: a change tried before it goes into the tree.)
# GIMP 3.0 is Debian 13's; on Debian 12:
#   bash scripts/gimp3.sh run env BUILD=/bench-python bash bench/gimp3_python_bench.sh
# (a build folder outside /src, which gimp3.sh makes anew on every run).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/bench3-python}
rounds=${ROUNDS:-7}
memory_rounds=${MEMORY_ROUNDS:-3}
gimp=${GIMP:-gimp-console-3.0}
python=${PYTHON:-python3}

echo "== building the C plug-ins, the Python plug-in's folder and make-pictures (RelWithDebInfo) in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPRITES_BENCH=ON \
  -DSPRITES_GIMP=3.0 -DSPRITES_TESTS=OFF -DSPRITES_TOOLS=OFF -DSPRITES_FUZZ=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" \
  --target file-c16 file-s16 file-blk file-creatures make-pictures >/dev/null
folder=$build/plug-ins/file-creatures
[ -f "$folder/file-creatures.py" ] || { echo "gimp3_python_bench: no $folder/file-creatures.py" >&2; exit 1; }

work=$(mktemp -d -t gimp3-python-bench-XXXXXX)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$work"' EXIT

# run_gimp PROFILE ARGS...
run_gimp() {
  GIMP3_DIRECTORY=$work/$1 "$gimp" -i -n -d -f --batch-interpreter=python-fu-eval "${@:2}" \
    --quit </dev/null
}

# The wrapper that stands in for a plug-in (REAL) in the memory profiles:
# it runs REAL as its child with the same arguments and descriptors, and
# for a call (-run, not GIMP's query) appends the child's peak RSS and its
# own, in KiB, to rss.log.  A process's peak counts what it held before its
# exec too: the plug-in's own would count the GIMP it was forked from, the
# child's counts a copy of this small process, whose peak before the fork
# (VmHWM, its own since its exec) is the second number.
wrapper() { # REAL FILE
  cat >"$2" <<EOF
#!/usr/bin/env python3
import os, sys
real = '$1'
with open('/proc/self/status') as f:
    own = [line.split()[1] for line in f if line.startswith('VmHWM:')][0]
pid = os.fork()
if pid == 0:
    try:
        os.execv(real, [real] + sys.argv[1:])
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
if '-run' in sys.argv[1:]:
    with open('$work/rss.log', 'a') as f:
        f.write('%d %s\n' % (usage.ru_maxrss, own))
code = os.waitstatus_to_exitcode(status)
sys.exit(code if code >= 0 else 128 - code)
EOF
  chmod +x "$2"
}

# Four profiles, each made by GIMP itself, then given its plug-ins, then
# started once so that GIMP queries them:
#   c, python          the programs, or the folder as the build left it
#   c-rss, python-rss  wrappers in their place; the real ones in real/
#                      (the library stays beside the real file-creatures.py)
echo "== four private profiles: C, Python, and each with the memory wrapper"
mkdir -p "$work/real/c" "$work/real/python"
for name in file-c16 file-s16 file-blk; do
  binary=$(find "$build" -name "$name" -type f -perm -u+x | head -n 1)
  [ -n "$binary" ] || { echo "gimp3_python_bench: no $name in $build" >&2; exit 1; }
  cp "$binary" "$work/real/c/$name"
done
cp -a "$folder" "$work/real/python/"
if [ -n "${SCRIPT:-}" ]; then
  cp "$SCRIPT" "$work/real/python/file-creatures/file-creatures.py"
  chmod +x "$work/real/python/file-creatures/file-creatures.py"
  echo "   the Python plug-in's file-creatures.py is $SCRIPT"
fi
folder=$work/real/python/file-creatures
for profile in c python c-rss python-rss; do
  run_gimp "$profile" >/dev/null 2>&1
  [ -f "$work/$profile/pluginrc" ] || { echo "gimp3_python_bench: GIMP made no profile $profile" >&2; exit 1; }
done
for name in file-c16 file-s16 file-blk; do
  mkdir -p "$work/c/plug-ins/$name" "$work/c-rss/plug-ins/$name"
  cp "$work/real/c/$name" "$work/c/plug-ins/$name/$name"
  wrapper "$work/real/c/$name" "$work/c-rss/plug-ins/$name/$name"
done
cp -a "$folder" "$work/python/plug-ins/"
mkdir -p "$work/python-rss/plug-ins/file-creatures"
wrapper "$work/real/python/file-creatures/file-creatures.py" \
  "$work/python-rss/plug-ins/file-creatures/file-creatures.py"
for profile in c python c-rss python-rss; do
  run_gimp "$profile" >"$work/$profile-start.log" 2>&1
  for procedure in file-blk-load file-blk-export file-c16-load file-c16-export file-s16-load file-s16-export; do
    grep -q "(proc-def \"$procedure\"" "$work/$profile/pluginrc" || {
      echo "gimp3_python_bench: GIMP did not register $procedure in the profile $profile:" >&2
      cat "$work/$profile-start.log" >&2; exit 1; }
  done
done

echo "== making the pictures"
"$build/bench/make-pictures" "$work" >/dev/null
ls -l "$work" | awk '$9 ~ /^(background\.blk|frames\.c16|frames\.s16)$/ { printf "   %-22s %10d bytes\n", $9, $5 }'

bench() { # profile variant mode round
  run_gimp "$1" -b "bench_dir = '$work/'; bench_variant = '$2'; bench_mode = '$3'; bench_round = $4; bench_repeats = $memory_rounds; exec(open('$root/bench/gimp3_python_bench.py').read())" \
    >"$work/$2-$3.log" 2>&1 || {
    echo "gimp3_python_bench: GIMP failed ($2, $3, round $4):" >&2; cat "$work/$2-$3.log" >&2; exit 1; }
}

echo "== timing, $rounds rounds of one GIMP per variant"
for ((r = 0; r < rounds; r++)); do
  if ((r % 2 == 0)); then order="c python"; else order="python c"; fi
  for variant in $order; do
    bench "$variant" "$variant" time "$r"
  done
done
for ext in blk c16 s16; do
  cmp -s "$work/out-c.$ext" "$work/out-python.$ext" ||
    echo "gimp3_python_bench: the two exports to .$ext differ" >&2
done

echo "== peak memory of the plug-in process, $memory_rounds calls per case and variant"
for variant in c python; do
  rm -f "$work/rss.log"
  bench "$variant-rss" "$variant" memory 0
  mv "$work/rss.log" "$work/rss-$variant.log"
done
floor=$(cat "$work"/rss-*.log | awk '{ if ($2 > m) m = $2 } END { print m + 0 }')

# median FILE VARIANT CASE: the median of the figures of that variant and case.
median() {
  awk -F'\t' -v v="$2" -v c="$3" '$1 == v && $2 == c { print $3 }' "$1" | sort -g |
    awk '{ a[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print a[(NR + 1) / 2];
                              else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

echo
echo "GIMP $("$gimp" --version | awk '{ print $NF }'), Python $("$python" -c 'import platform; print(platform.python_version())'), $(. /etc/os-release && echo "$PRETTY_NAME"); $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)"
echo "seconds per call: medians of $rounds rounds; peak RSS of the plug-in process: medians of $memory_rounds calls"
printf '%-24s %8s %8s %7s   %8s %8s %7s\n' case "C s" "Python s" ratio "C MiB" "Py MiB" ratio
for case in "open background.blk" "open frames.c16" "open frames.s16" \
            "export background.blk" "export frames.c16" "export frames.s16"; do
  awk -v c="$case" -v a="$(median "$work/times.txt" c "$case")" -v b="$(median "$work/times.txt" python "$case")" \
      -v m="$(median "$work/memory.txt" c "$case")" -v n="$(median "$work/memory.txt" python "$case")" '
    BEGIN {
      t = a > 0 ? b / a : 0; r = m > 0 ? n / m : 0
      printf "%-24s %8.3f %8.3f %6.2fx   %8.1f %8.1f %6.2fx%s\n", c, a, b, t, m / 1024, n / 1024, r,
             (t > 1.5 || r > 1.5) ? "  over 1.5x" : ""
    }'
done
echo "(ratio: Python / C.  Goal: the Python plug-in within 1.5x the C plug-in's time on every"
echo " open and export, and its peak memory within 1.5x.  The memory wrapper's own peak, the least"
echo " a figure can be, was $(awk -v k="$floor" 'BEGIN { printf "%.1f", k / 1024 }') MiB.)"
