#!/usr/bin/env bash
# The README's first command, as root or with sudo: installs GIMP and the
# build tools, builds the three plug-ins (default build type), installs them
# into your GIMP profile through the CMake install step, and tries them on
# example files, written to out/examples/; then installs the desktop part
# (scripts/install-desktop.sh).  GIMP 2.10 on Debian bookworm (12), GIMP 3.0
# on Debian trixie (13) and later.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ "$codename" = bookworm ]; then gimp=2.10; else gimp=3.0; fi

if [ "$gimp" = 2.10 ]; then bash scripts/deps.sh; else bash scripts/gimp3.sh deps; fi

echo "== building the plug-ins for GIMP $gimp in $build"
# Tests and the converter are left out: this build only installs the plug-ins.
cmake -S . -B "$build" -DSPRITES_GIMP="$gimp" -DSPRITES_TESTS=OFF -DSPRITES_TOOLS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

echo "== installing them into your GIMP $gimp profile"
cmake --install "$build"

echo "== opening, saving and exporting the examples in gimp-console"
bash examples/run_examples.sh "$build/examples/make_examples" out/examples

# The desktop part (file managers' thumbnails, image viewers), when built;
# one closing line for both.
desktop=
if [ -f "$build/pixbuf/libpixbufloader-c16.so" ]; then
  DESKTOP_DONE_LINE=no bash scripts/install-desktop.sh "$build" out/examples
  desktop=" File managers and image viewers show them too (old thumbnails stay until refreshed)."
fi
echo "Done: start GIMP $gimp and open a .c16, .s16 or .blk file, or export to one.$desktop"
