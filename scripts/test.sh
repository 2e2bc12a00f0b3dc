#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: a normal build and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/deps.sh

echo "== normal build"
cmake -S . -B build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/normal -j"$jobs"
ctest --test-dir build/normal --output-on-failure -j"$jobs" | tee build/ctest-normal.log

echo "== sanitizer build (ASan + UBSan, leak checking on)"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DSPRITES_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs" -LE gimp | tee build/ctest-sanitize.log

echo "== unit tests under valgrind memcheck (no error, no leak)"
# Death tests run in threadsafe style: each re-executes the test binary for
# its child, which valgrind does not follow (--trace-children=no).  Those
# children end on purpose in the middle of an operation; the builds above
# check them.
for binary in build/normal/tests/spritelib_tests build/normal/tests/core/spritecore_tests \
    build/normal/tests/gimp2/gimp2_tests; do
  # The GIMP 2.10 unit tests are built where GIMP 2.10 is.
  [ -x "$binary" ] || continue
  valgrind -q --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    --trace-children=no --child-silent-after-fork=yes \
    "$binary" --gtest_death_test_style=threadsafe \
    >build/valgrind.log 2>&1 || { tail -60 build/valgrind.log; echo "valgrind: $binary: see build/valgrind.log"; exit 1; }
done

echo "== fuzz smoke (seeds, then 50 s for each of the five targets)"
bash scripts/fuzz.sh -t 50

echo "== GIMP 3.0 plug-ins in the real GIMP 3.0 (in a Debian 13 root on Debian 12)"
bash scripts/gimp3.sh | tee build/ctest-gimp3.log

# One closing line for the ctest runs (set -e has stopped us on any failure).
logs=(build/ctest-normal.log build/ctest-sanitize.log build/ctest-gimp3.log)
summary() { grep -oE 'out of [0-9]+' "$1" | tail -n 1 | grep -oE '[0-9]+'; }
skipped() { grep -c '(Skipped)' "$1" || true; }
total=0 skip=0
for log in "${logs[@]}"; do
  total=$((total + $(summary "$log")))
  skip=$((skip + $(skipped "$log")))
done
echo "tests: $((total - skip)) passed, 0 failed, $skip skipped"
