#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: a normal build, a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, and a Windows
# build whose tests run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

bash scripts/deps.sh windows

echo "== Windows build (MinGW-w64), its unit tests under Wine"
cmake -S . -B build/windows --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/windows -j"$jobs"
ctest --test-dir build/windows --output-on-failure -j"$jobs" | tee build/ctest-windows.log

echo "== normal build (with the converter's tests against the Windows build's program, label windows)"
cmake -S . -B build/normal -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPRITES_WINDOWS_BUILD="$PWD/build/windows" >/dev/null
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

# The C interface's tests take no GoogleTest flags.
valgrind -q --error-exitcode=99 --leak-check=full \
  --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
  build/normal/tests/capi/capi_tests >build/valgrind.log 2>&1 ||
  { tail -60 build/valgrind.log; echo "valgrind: capi_tests: see build/valgrind.log"; exit 1; }

echo "== fuzz smoke (seeds, then 50 s for each of the five targets)"
bash scripts/fuzz.sh -t 50

logs=(build/ctest-windows.log build/ctest-normal.log build/ctest-sanitize.log)
if [ "$codename" = bookworm ]; then
  echo "== GIMP 3.0 plug-ins in the real GIMP 3.0 (in a Debian 13 root: Debian 12 has GIMP 2.10)"
  bash scripts/gimp3.sh | tee build/ctest-gimp3.log
  logs+=(build/ctest-gimp3.log)
else
  # This system's GIMP is 3.0: the normal build made its plug-ins, and its
  # ctest run above ran their tests (label gimp3) in it.
  echo "== GIMP 3.0 plug-ins: tested in the normal build above (label gimp3, this system's GIMP 3.0)"
fi

# One closing line for the ctest runs (set -e has stopped us on any failure).
summary() { grep -oE 'out of [0-9]+' "$1" | tail -n 1 | grep -oE '[0-9]+'; }
skipped() { grep -c '(Skipped)' "$1" || true; }
total=0 skip=0
for log in "${logs[@]}"; do
  total=$((total + $(summary "$log")))
  skip=$((skip + $(skipped "$log")))
done
echo "tests: $((total - skip)) passed, 0 failed, $skip skipped"
