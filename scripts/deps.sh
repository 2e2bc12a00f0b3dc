#!/usr/bin/env bash
# Installs everything the build, the tests and the plug-ins need (Debian bookworm, as root).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config git ca-certificates \
  libgtest-dev libgmock-dev libbenchmark-dev valgrind \
  clang libclang-rt-14-dev \
  gimp libgimp2.0-dev libspng-dev \
  libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin shared-mime-info xdg-utils libglib2.0-bin \
  xvfb x11-apps x11-utils eog \
  >/dev/null
