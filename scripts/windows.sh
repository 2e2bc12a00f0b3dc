#!/usr/bin/env bash
# The Windows package of the converter and the GIMP 3 plug-in: installs the
# Windows tool chain (scripts/deps.sh windows), cross-builds sprite-tool.exe
# and creatures-sprites.dll in build/windows and makes
# build/windows/sprite-tool-VERSION-windows-x86_64.zip (the program, its help
# as text, a README, and the folder file-creatures/ for GIMP 3).
#   bash scripts/windows.sh [--no-deps]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
[ "${1:-}" = --no-deps ] || bash scripts/deps.sh windows
echo "== building sprite-tool.exe and the GIMP 3 plug-in's creatures-sprites.dll in $build (MinGW-w64)"
cmake -S . -B "$build" --toolchain cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target sprite-tool file-creatures
echo "== making the package (the help texts from the program, under Wine)"
cmake --build "$build" --target windows-package | grep -E '^-- Windows package:' | sed 's/^-- //'
