#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: the tests' and the
# package's runner (CMAKE_CROSSCOMPILING_EMULATOR).  A prefix of its own
# (SPRITES_WINEPREFIX, else under ~/.cache), made once under a lock, so
# programs started at once do not each try to make it; Wine's own messages
# off, and its own temporary files in the prefix, not in the caller's TMPDIR
# (Windows programs have a temporary folder of their own there).  Wine 9 and
# later (Debian 13's 10) abort whenever TMPDIR is set, and say on stderr that
# XDG_RUNTIME_DIR is missing: there TMPDIR goes (their files go to /tmp) and
# XDG_RUNTIME_DIR is a folder in the prefix.
set -euo pipefail
wine=
for w in wine64 /usr/lib/wine/wine64 wine; do
  if command -v "$w" >/dev/null 2>&1; then wine=$(command -v "$w"); break; fi
done
[ -n "$wine" ] || { echo "wine-run.sh: no wine64 (apt-get install wine64)" >&2; exit 127; }
export WINEPREFIX=${SPRITES_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/creatures-sprites-wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
if [ ! -f "$WINEPREFIX/.made" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.made" ]; then
      "$wine" cmd /c exit >/dev/null 2>&1 || true
      "${wine%/*}/wineserver" -w 2>/dev/null || true
      touch "$WINEPREFIX/.made"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
case $("$wine" --version 2>/dev/null) in
  wine-[1-8].*)
    mkdir -p "$WINEPREFIX/unix-tmp"
    export TMPDIR="$WINEPREFIX/unix-tmp"
    ;;
  *)
    unset TMPDIR
    if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
      mkdir -p -m 700 "$WINEPREFIX/runtime"
      export XDG_RUNTIME_DIR="$WINEPREFIX/runtime"
    fi
    ;;
esac
exec "$wine" "$@"
