#!/usr/bin/env bash
# Installs everything the build, the tests and the plug-ins need, as root or
# with sudo: Debian 12 (bookworm, GIMP 2.10) or Debian 13 and later (GIMP 3.0).
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ "$codename" = bookworm ]; then
  host_packages="gimp libgimp2.0-dev libclang-rt-14-dev"
else
  # Python-Fu drives the GIMP 3.0 tests.
  host_packages="gimp libgimp-3.0-dev python3 libclang-rt-dev"
fi
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config git ca-certificates \
  libgtest-dev libgmock-dev libbenchmark-dev valgrind \
  clang $host_packages libspng-dev libwebp-dev \
  libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin shared-mime-info xdg-utils libglib2.0-bin \
  xvfb x11-apps x11-utils eog ristretto file util-linux time \
  >/dev/null
