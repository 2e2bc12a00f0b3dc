#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each of them.
#
#   scripts/fuzz.sh [-t SECONDS] [-j JOBS] [-n RUNS] [TARGET...]
#
#   -t  time per target (default 60)          -j  parallel jobs per target (default 1)
#   -n  stop each job after RUNS executions    TARGET  read, convert, roundtrip, save,
#                                              pixbuf
#                                              (default all)
#
# Crashes, leaks and sanitizer reports are kept in fuzz/findings/ (committed
# once they are fixtures); the growing corpus, the seeds and the logs live in
# fuzz/work/, which is not committed.  Exits non-zero when a target found
# something.  Final statistics of every run are in fuzz/work/logs/.
set -euo pipefail

# All in one function, read whole before it runs: editing this file while a
# long run is going cannot change what that run does.
main() {
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=60
jobs=1
runs=-1
while getopts "t:j:n:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) jobs=$OPTARG ;;
    n) runs=$OPTARG ;;
    *) sed -n '2,14p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(read convert roundtrip save pixbuf)

build=${FUZZ_BUILD:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSPRITES_FUZZ=ON -DSPRITES_PLUGINS=OFF -DSPRITES_TESTS=OFF -DSPRITES_TOOLS=OFF \
  -DSPRITES_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_make_seeds \
  $(for t in "${targets[@]}"; do echo "fuzz_$t fuzz_${t}_replay"; done)

work=${FUZZ_WORK:-$root/fuzz/work}
findings=$root/fuzz/findings
mkdir -p "$work/seeds" "$work/logs" "$findings"
"$build/fuzz/fuzz_make_seeds" "$work/seeds" >/dev/null

# Inputs stay small so every target runs thousands of files a second.  A
# whole BLK tile is 32 KiB, more than that: complete backgrounds are joined by
# the seeds, which every target replays in full first (without the cap).
max_len=4096

# Allocation stacks of 10 frames say enough and cost a third of the default.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:malloc_context_size=10}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for t in "${targets[@]}"; do
  bin=$root/$build/fuzz/fuzz_$t
  corpus=$work/corpus/$t
  logs=$work/logs/$t
  mkdir -p "$corpus" "$logs"
  rm -f "$logs"/*.log
  before=$(ls "$findings" | wc -l)
  echo "== fuzz_$t: seeds, then ${seconds}s x $jobs job(s)"
  if ! "$root/$build/fuzz/fuzz_${t}_replay" "$work/seeds" >"$logs/seeds.log" 2>&1; then
    echo "   fuzz_$t fails on a seed: see $logs/seeds.log" >&2
    tail -20 "$logs/seeds.log" >&2
    status=1
  fi
  args=(-max_total_time="$seconds" -rss_limit_mb=2048 -max_len="$max_len"
        -runs="$runs" -dict="$root/fuzz/sprites.dict" -print_final_stats=1
        -artifact_prefix="$findings/$t-")
  if [ "$jobs" -gt 1 ]; then
    # Each job writes fuzz-N.log in the current directory.
    (cd "$logs" && "$bin" "${args[@]}" -jobs="$jobs" -workers="$jobs" "$corpus" "$work/seeds" \
      >"$logs/driver.log" 2>&1) || true
  else
    "$bin" "${args[@]}" "$corpus" "$work/seeds" >"$logs/fuzz-0.log" 2>&1 || true
  fi
  for log in "$logs"/fuzz-*.log; do
    [ -e "$log" ] || continue
    done_line=$(grep -E '^#[0-9]+.*DONE' "$log" | tail -1 || true)
    execs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
    echo "   $(basename "$log"): executions ${execs:-?}; ${done_line:-no final line}"
  done
  after=$(ls "$findings" | wc -l)
  if [ "$after" -ne "$before" ] || grep -lE '^==[0-9]+==ERROR|^SUMMARY: |==FUZZ CHECK==|deadly signal' \
      "$logs"/fuzz-*.log >/dev/null 2>&1; then
    echo "   fuzz_$t FOUND SOMETHING: see $logs and $findings" >&2
    grep -hE -A8 '^==[0-9]+==ERROR|==FUZZ CHECK==|runtime error' "$logs"/fuzz-*.log | head -40 >&2 || true
    status=1
  fi
done
return $status
}

main "$@"
