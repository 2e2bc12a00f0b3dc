#!/usr/bin/env bash
# Builds the GIMP 3.0 plug-ins and runs their tests (ctest label gimp3) in the real GIMP 3.0.
#
#   bash scripts/gimp3.sh             build in build/gimp3 and run the tests
#   bash scripts/gimp3.sh run CMD...  run CMD where GIMP 3 is (source tree in /src inside a root)
#   bash scripts/gimp3.sh deps        on Debian 13: install GIMP 3.0 and what the build needs
#
# Debian 13 has GIMP 3.0: there everything runs directly.  Debian 12 has only 2.10: there a
# Debian 13 root is made with debootstrap in build/gimp3-root (GIMP3_ROOT names another folder),
# from the mirror the machine's own apt sources name, and reused once complete (a marker file).
# The root gets /proc and a tmpfs on /dev/shm, nothing of the machine's /dev or /sys; both are
# unmounted however the script ends, and the root is only ever removed with nothing mounted in it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
root=${GIMP3_ROOT:-$repo/build/gimp3-root}
jobs=$(nproc)
# Xvfb and xdotool: the export dialog's test, in GIMP's interface.
packages="gimp libgimp-3.0-dev g++ cmake make pkg-config python3 xvfb xdotool"
# install.sh's desktop part besides (gdk-pixbuf's thumbnailer, the MIME database, and
# libmagic, whose /etc/magic takes our entry: had first, so that its package finds its own
# file there).
desktop_packages="libgdk-pixbuf2.0-bin shared-mime-info file"
# A configuration file the machine already has stays as it is, without a question nobody is
# there to answer.
keep_config="-o Dpkg::Options::=--force-confold"
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

codename() { (. "${1:-}/etc/os-release" && echo "${VERSION_CODENAME:-}"); }

# The first archive URI the machine's apt sources give for its own release (one-line and
# deb822 files alike).
mirror() {
  local own file files=()
  own=$(codename)
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && files+=("$file")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v own="$own" '
    FNR == 1 { uris = ""; suites = "" }
    /^[ \t]*deb[ \t]/ {
      n = split($0, w, /[ \t]+/); i = 2
      if (w[i] ~ /^\[/) { while (i <= n && w[i] !~ /\]$/) i++; i++ }
      if (w[i + 1] == own) { print w[i]; exit }
    }
    /^URIs:/ { uris = $2 }
    /^Suites:/ { suites = $0 }
    /^[ \t]*$/ { uris = ""; suites = "" }
    uris != "" && suites != "" {
      n = split(suites, s, /[ \t]+/)
      for (j = 2; j <= n; j++) if (s[j] == own) { print uris; exit }
    }
  ' "${files[@]}" | head -n 1
}

# Mount points inside the root, deepest first.
mounts_in_root() {
  awk -v r="$root" 'index($2, r "/") == 1 { print $2 }' /proc/mounts | sort -r
}

unmount_root() {
  local point
  for point in $(mounts_in_root); do
    $SUDO umount "$point" 2>/dev/null || $SUDO umount -l "$point"
  done
}

mount_root() {
  mountpoint -q "$root/proc" || $SUDO mount -t proc proc "$root/proc"
  $SUDO mkdir -p "$root/dev/shm"
  mountpoint -q "$root/dev/shm" || $SUDO mount -t tmpfs -o size=512m tmpfs "$root/dev/shm"
}

in_root() {
  $SUDO chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

make_root() {
  if [ -f "$root/.complete" ] && [ "$(cat "$root/.complete")" = "$packages" ]; then
    mount_root
    return
  fi
  if [ -d "$root" ] && [ ! -f "$root/.complete" ]; then
    [ -z "$(mounts_in_root)" ] || { echo "gimp3.sh: $root still has mounts" >&2; exit 1; }
    echo "== removing the unfinished root $root"
    $SUDO rm -rf --one-file-system "$root"
  fi
  if [ ! -d "$root" ]; then
    local from
    from=$(mirror)
    [ -n "$from" ] || { echo "gimp3.sh: no Debian mirror in the apt sources" >&2; exit 1; }
    command -v debootstrap >/dev/null || $SUDO apt-get install -y -qq debootstrap >/dev/null
    echo "== making a Debian 13 root in $root from $from"
    mkdir -p "$(dirname "$root")"
    $SUDO debootstrap --variant=minbase --include=ca-certificates trixie "$root" "$from" \
      >"$root.debootstrap.log" 2>&1 || { tail -20 "$root.debootstrap.log"; exit 1; }
  fi
  mount_root
  echo "== installing GIMP 3.0 and the tool chain in the root"
  # Package scripts talk on stderr even when all is well: their words go to a log.
  in_root apt-get update -qq
  in_root apt-get install -y -qq --no-install-recommends $packages >"$root.install.log" 2>&1 ||
    { tail -20 "$root.install.log"; exit 1; }
  in_root apt-get clean
  echo "$packages" | $SUDO tee "$root/.complete" >/dev/null
}

# The source tree, without builds, copied in with its times so rebuilds stay incremental.
copy_sources() {
  $SUDO rm -rf --one-file-system "$root/src"
  $SUDO mkdir -p "$root/src"
  tar -C "$repo" --exclude=./build --exclude=./out --exclude=./.git -cf - . |
    $SUDO tar -C "$root/src" -xf -
}

build_and_test='
  cmake -S "$1" -B "$2" -DSPRITES_GIMP=3.0 >/dev/null &&
  cmake --build "$2" -j"$3" &&
  ctest --test-dir "$2" --output-on-failure -j"$3" -L gimp3'

if [ "$(codename)" = trixie ]; then
  if [ "${1:-}" = run ]; then shift; exec "$@"; fi
  if [ "${1:-}" = deps ]; then
    # Package scripts talk on stderr even when all is well: their words go to a log.
    log=$(mktemp "${TMPDIR:-/tmp}/gimp3-deps.XXXXXX.log")
    echo "deps: updating the package lists, installing GIMP 3.0 and the build tools (apt-get; a few minutes on a bare machine)"
    { $SUDO apt-get update -qq &&
      $SUDO apt-get install -y -qq --no-install-recommends $keep_config $packages $desktop_packages; } >"$log" 2>&1 ||
      { tail -30 "$log" >&2; echo "gimp3.sh deps: apt-get failed (log: $log)" >&2; exit 1; }
    rm -f "$log"
    exit
  fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends $keep_config $packages >/dev/null
  bash -c "$build_and_test" _ "$repo" "$repo/build/gimp3" "$jobs"
  exit
fi
[ "${1:-}" != deps ] || { echo "gimp3.sh deps: GIMP 3.0 is Debian 13's; this is $(codename)" >&2; exit 1; }

trap 'unmount_root' EXIT
trap 'unmount_root; exit 130' INT
trap 'unmount_root; exit 143' TERM
trap 'unmount_root; exit 129' HUP
make_root
copy_sources
if [ "${1:-}" = run ]; then
  shift
  in_root bash -c 'cd /src && "$@"' _ "$@"
else
  in_root bash -c "$build_and_test" _ /src /build "$jobs"
fi
