#!/usr/bin/env bash
# A real GTK image viewer (eog) on a virtual screen (Xvfb) opens bundled
# examples through the loaders; a screenshot of the screen must show each
# picture at full size.  Everything is polled for, under one generous
# deadline; nothing waits a fixed time and calls that a result.
#
#   viewer.sh PICTURE_PROBE
set -euo pipefail
probe=$1
run=$PIXBUF_RUN
work=$run/viewer
rm -rf "$work"
mkdir -p "$work/config" "$work/cache"
export GDK_PIXBUF_MODULE_FILE=$run/loaders.cache XDG_DATA_HOME=$run/data XDG_DATA_DIRS=/usr/share
export HOME=$run/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
unset DBUS_SESSION_BUS_ADDRESS
deadline=$((SECONDS + 120))

xvfb=""
viewer=""
cleanup() {
  [ -n "$viewer" ] && kill "$viewer" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
fail() { echo "viewer: $*" >&2; exit 1; }
. "$(dirname "$0")/known_points.sh"
# Runs a check until it holds; false once the deadline has passed.
until_deadline() {
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# Xvfb picks a free display and writes its number to fd 3.  -noreset: an X
# server resets when its last client goes, and refuses one that connects
# meanwhile (the next eog, between two files).
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
until_deadline test -s "$work/display" || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=:$(head -n 1 "$work/display")
until_deadline xdpyinfo || fail "the X server on $DISPLAY does not answer"

# Each example, and one without its extension (eog asks GIO, which knows
# it by its content).
mkdir -p "$work/bare"
cp "$run/examples/room.blk" "$work/bare/room"
for file in ball.c16 button.s16 room.blk bare/room; do
  example=$(basename "$file")
  [ "$example" = room ] && example=room.blk
  case $file in bare/*) path=$work/$file ;; *) path=$run/examples/$file ;; esac
  eog "$path" >"$work/$example.log" 2>&1 &
  viewer=$!
  points=$(known_points "$example")
  title=$(basename "$file")
  shown() {
    xwininfo -root -tree | grep -qF "\"$title\"" || return 1
    xwd -root -silent >"$work/$example.xwd" || return 1
    # shellcheck disable=SC2086
    "$probe" screen "$run/examples/$example" "$work/$example.xwd" $points
  }
  if ! until_deadline shown; then
    cat "$work/$example.log" >&2
    shown || true
    fail "eog did not show $file"
  fi
  shown
  kill "$viewer"
  wait "$viewer" 2>/dev/null || true
  viewer=""
done
echo "eog showed every example with its pixels"
