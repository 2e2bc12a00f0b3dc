#!/usr/bin/env bash
# The README's first command.  On Debian bookworm, as root or with sudo:
# installs GIMP 2.10 and the build tools, builds the three plug-ins (default
# build type), installs them into your GIMP 2.10 profile through the CMake
# install step, and tries them on example files, written to out/examples/;
# then installs the desktop part (scripts/install-desktop.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release

bash scripts/deps.sh

echo "== building the plug-ins in $build"
# Tests and the converter are left out: this build only installs the plug-ins.
cmake -S . -B "$build" -DSPRITES_TESTS=OFF -DSPRITES_TOOLS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

echo "== installing them into your GIMP profile"
cmake --install "$build"

echo "== opening, saving and exporting the examples in gimp-console"
bash examples/run_examples.sh "$build/examples/make_examples" out/examples
echo "Done: start GIMP 2.10 and open a .c16, .s16 or .blk file, or export to one."

# The desktop part (file managers' thumbnails, image viewers), when built.
if [ -f "$build/pixbuf/libpixbufloader-c16.so" ]; then
  bash scripts/install-desktop.sh "$build" out/examples
fi
