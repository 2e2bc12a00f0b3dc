#!/usr/bin/env bash
# The desktop part installed into the system as a person installs it, in a
# private mount namespace whose /etc, /usr/local/share and gdk-pixbuf folder
# are overlays on a tmpfs, so the machine itself is not touched:
#   - file(1), gio and xdg-mime (without a desktop, so through file) know
#     each kind of file without its name;
#   - the image viewer is the default application and GIMP is offered
#     ("Open With"); gio open shows the file in the viewer;
#   - ristretto shows each kind, at full size, without a word of an
#     unsupported type;
#   - the uninstall leaves every file as it was before the install, a
#     second one says there is nothing to remove, and relative build
#     folders are taken from the current folder.
# Needs root, unshare(1) and a private mount namespace; ends with status 77
# (skipped) without them.
#
#   system.sh BUILD_DIR PICTURE_PROBE
set -euo pipefail
build=$1 probe=$2
here=$(cd "$(dirname "$0")" && pwd)
scripts=$(cd "$here/../../scripts" && pwd)
fail() { echo "system: $*" >&2; exit 1; }

if [ "${1:-}" != --inside ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
    echo "system: skipped (needs root and unshare)"
    exit 77
  fi
  # A chroot whose root is no mount point, or a container, may refuse one.
  if ! why=$(unshare -m --propagation private true 2>&1); then
    echo "system: skipped (no private mount namespace here: $why)"
    exit 77
  fi
  work=$(mktemp -d)
  trap 'rmdir "$work" 2>/dev/null || true' EXIT
  unshare -m --propagation private bash "$0" --inside "$build" "$probe" "$work"
  exit $?
fi
build=$2 probe=$3 work=$4
mount -t tmpfs -o size=256m tmpfs "$work"
pixbuf_dir=$(dirname "$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)")
for dir in /etc /usr/local/share "$pixbuf_dir"; do
  layer=$work/layers/$(echo "$dir" | tr / _)
  mkdir -p "$layer/up" "$layer/work"
  mount -t overlay overlay -o "lowerdir=$dir,upperdir=$layer/up,workdir=$layer/work" "$dir"
done
# Every file with its checksum, every link with its target, every folder.
listing() {
  local dirs=(/etc /usr/local/share "$pixbuf_dir")
  find "${dirs[@]}" -xdev -type f -print0 | sort -z | xargs -0 md5sum
  find "${dirs[@]}" -xdev \( -type l -printf '%p -> %l\n' \) -o \( -type d -printf '%p/\n' \) | sort
}
# A desktop part installed already (install.sh, the README's first command,
# puts it there) is taken out first, in this namespace only: the install and
# uninstall below start from a system without it, and must end there.
bash "$scripts/uninstall-desktop.sh" "$build" >"$work/taken-out.log" 2>&1 ||
  { cat "$work/taken-out.log"; fail "uninstall-desktop.sh of what was there failed"; }
listing >"$work/before.txt"

# A relative build folder, from a folder that is not the checkout.
mkdir -p "$work/elsewhere"
rel=$(realpath --relative-to="$work/elsewhere" "$build")
(cd "$work/elsewhere" && bash "$scripts/install-desktop.sh" "$rel" "$work/out") >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install-desktop.sh failed"; }

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_DATA_HOME=$work/data GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
unset XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
examples=$work/out/source
bare=$work/bare
mkdir -p "$bare"
for pair in ball.c16:image/x-c16 button.s16:image/x-s16 room.blk:image/x-blk; do
  example=${pair%%:*} want=${pair#*:}
  cp "$examples/$example" "$bare/${example%%.*}"
  f=$bare/${example%%.*}
  got=$(file -b --mime-type "$f")
  [ "$got" = "$want" ] || fail "file --mime-type $f: $got, expected $want"
  got=$(gio info -a standard::content-type "$f" | sed -n 's/^ *standard::content-type: //p')
  [ "$got" = "$want" ] || fail "gio info $f: $got, expected $want"
  got=$(xdg-mime query filetype "$f")
  [ "$got" = "$want" ] || fail "xdg-mime query filetype $f: $got, expected $want"
  default=$(xdg-mime query default "$want")
  [ "$default" = org.xfce.ristretto.desktop ] ||
    fail "xdg-mime query default $want: '$default', expected the image viewer"
  gio mime "$want" >"$work/gio-mime.txt"
  grep -qxF $'\tgimp.desktop' "$work/gio-mime.txt" ||
    { cat "$work/gio-mime.txt"; fail "gio mime $want does not offer GIMP"; }
done
echo "file, gio and xdg-mime know the three kinds without their names; ristretto opens them, GIMP is offered"

# The viewer on a virtual screen, started as a person does and by gio open.
deadline=$((SECONDS + 120))
until_deadline() {
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}
# -noreset: no reset, which refuses clients, when the last one goes.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
viewer=""
opened=""
cleanup() {
  for pid in $viewer $opened $xvfb; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  return 0
}
trap cleanup EXIT
until_deadline test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=:$(head -n 1 "$work/display")
until_deadline xdpyinfo || fail "the X server on $DISPLAY does not answer"
. "$here/known_points.sh"
for example in ball.c16 button.s16 room.blk; do
  bare_name=${example%%.*}
  ristretto "$bare/$bare_name" >"$work/$example.log" 2>&1 &
  viewer=$!
  # shellcheck disable=SC2046
  shown() {
    xwd -root -silent >"$work/screen.xwd" &&
      "$probe" screen "$examples/$example" "$work/screen.xwd" $(known_points "$example")
  }
  until_deadline shown || { cat "$work/$example.log"; shown || true; fail "ristretto did not show $bare_name"; }
  if grep -qi unsupported "$work/$example.log"; then
    cat "$work/$example.log"
    fail "ristretto calls $bare_name unsupported"
  fi
  kill "$viewer"
  wait "$viewer" 2>/dev/null || true
  viewer=""
done
gio open "$examples/room.blk" >"$work/gio-open.log" 2>&1
window() { xwininfo -root -tree | awk '/room\.blk/ {print $1; exit}' | grep .; }
until_deadline window || fail "gio open room.blk showed no window of it"
# gio starts the viewer on its own: its window says which process it is.
opened=$(xprop -id "$(window)" _NET_WM_PID | awk '{print $NF}')
kill "$opened" 2>/dev/null || true
echo "ristretto showed each kind without its name, and gio open opened the viewer"

(cd "$work/elsewhere" && bash "$scripts/uninstall-desktop.sh" "$rel") >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "uninstall-desktop.sh failed"; }
listing >"$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" || fail "the uninstall left the system otherwise than before"
again=$(cd "$work/elsewhere" && bash "$scripts/uninstall-desktop.sh" "$rel")
grep -q '^Nothing to remove' <<<"$again" || fail "a second uninstall said: $again"
echo "uninstall: every file as before the install; a second one has nothing to remove"
