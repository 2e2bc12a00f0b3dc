#!/usr/bin/env bash
# Installs everything the build, the tests and the plug-ins need, as root or
# with sudo: Debian 12 (bookworm, GIMP 2.10) or Debian 13 and later (GIMP 3.0).
#   bash scripts/deps.sh           the Linux build, its tests and the plug-ins
#   bash scripts/deps.sh windows   and the Windows build and its tests (MinGW-w64,
#                                  Wine, GoogleTest's and libspng's sources)
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ "$codename" = bookworm ]; then
  host_packages="gimp libgimp2.0-dev libclang-rt-14-dev"
else
  # Python-Fu drives the GIMP 3.0 tests; xdotool answers the export dialog.
  host_packages="gimp libgimp-3.0-dev python3 xdotool libclang-rt-dev"
fi
# Package scripts talk on stderr even when all is well: apt's words go to a
# log, shown only when something failed.  A configuration file the machine
# already has stays as it is, without a question nobody is there to answer
# (our libmagic entry in /etc/magic, when the desktop part came first).
log=$(mktemp "${TMPDIR:-/tmp}/deps.XXXXXX.log")
apt_quietly() {
  $SUDO apt-get "$@" >"$log" 2>&1 || { tail -30 "$log" >&2; echo "deps: apt-get $1 failed (log: $log)" >&2; exit 1; }
}
echo "deps: updating the package lists"
apt_quietly update -qq
windows_packages=
if [ "${1:-}" = windows ]; then
  # Wine's 64-bit loader is its own package where the release still splits it.
  wine=wine64
  apt-cache show wine64 >/dev/null 2>&1 || wine=wine
  windows_packages="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest $wine"
fi
echo "deps: installing the build tools, GIMP and the test programs${windows_packages:+, the Windows tool chain and Wine} (apt-get; a few minutes on a bare machine)"
# shellcheck disable=SC2086
apt_quietly install -y -qq --no-install-recommends -o Dpkg::Options::=--force-confold \
  build-essential cmake pkg-config git ca-certificates \
  libgtest-dev libgmock-dev libbenchmark-dev valgrind \
  clang $host_packages libspng-dev libwebp-dev \
  libgdk-pixbuf-2.0-dev libgdk-pixbuf2.0-bin shared-mime-info xdg-utils libglib2.0-bin \
  xvfb x11-apps x11-utils eog ristretto file util-linux time $windows_packages
rm -f "$log"

[ -n "$windows_packages" ] || exit 0

# libspng for Windows is built from Debian's source package inside the build
# (cmake/windows.cmake), fetched once into /usr/local/src/sprites-windows.
# The machine's own apt sources stay as they are: the deb-src lines made from
# them, and the index they fetch, live in a folder of their own.
src=/usr/local/src/sprites-windows
if ! ls "$src"/libspng_*.orig.tar.gz >/dev/null 2>&1; then
  echo "deps: fetching libspng's Debian source package into $src"
  apt_dir=$(mktemp -d)
  trap 'rm -rf "$apt_dir"' EXIT
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    out="$apt_dir/sources/$(basename "$file")"
    case "$file" in
      *.sources) sed -E 's/^Types:.*/Types: deb-src/' "$file" >"$out" ;;
      *) sed -nE 's/^[ \t]*deb[ \t]/deb-src /p' "$file" >"${out%.list}.list" ;;
    esac
  done
  apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources"
            -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
  $SUDO apt-get "${apt_opts[@]}" update -qq 2>/dev/null || true
  $SUDO mkdir -p "$src"
  (cd "$src" && $SUDO apt-get "${apt_opts[@]}" source --download-only -qq libspng 2>&1 |
     grep -v -e 'unsandboxed' -e '^$' || true)
  ls "$src"/libspng_*.orig.tar.gz >/dev/null 2>&1 || {
    echo "deps: could not fetch libspng's source package (apt-get source libspng)" >&2; exit 1; }
fi
