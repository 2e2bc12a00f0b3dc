# shellcheck shell=bash disable=SC2034,SC2154
# What scripts/install-desktop.sh and uninstall-desktop.sh share: where
# things go, the libmagic block and the freedesktop associations.  Sourced
# with $build, $SUDO and (for the uninstall) $root (DESTDIR) set.

cache_value() {
  [ -f "$build/CMakeCache.txt" ] && sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

# libmagic reads local entries from here before the system's database
# (`file --version` names both); MAGIC_FILE points elsewhere for tests.
magic_file=${MAGIC_FILE:-/etc/magic}
magic_begin="# >>> Creatures sprites (scripts/install-desktop.sh) >>>"
magic_end="# <<< Creatures sprites <<<"

mime_types=(image/x-c16 image/x-s16 image/x-blk)
# Desktop entries, in order of preference: a viewer opens a file on a
# double-click; GIMP is offered in "Open With".
image_viewers=(org.xfce.ristretto.desktop org.gnome.eog.desktop eog.desktop)
image_editors=(gimp.desktop org.gimp.GIMP.desktop)

# The ids of the given desktop entries that exist, each followed by ';'.
desktop_ids() {
  local id dir found=""
  for id in "$@"; do
    for dir in /usr/local/share/applications /usr/share/applications; do
      if [ -f "$dir/$id" ]; then found+="$id;"; break; fi
    done
  done
  printf '%s' "$found"
}

# Takes our block out of the magic file; removes the file when nothing else
# is left in it.
magic_block_remove() {
  local file=${root:-}$magic_file
  [ -f "$file" ] && grep -qxF "$magic_begin" "$file" || return 1
  local kept
  kept=$(mktemp)
  awk -v b="$magic_begin" -v e="$magic_end" '$0 == b {skip = 1; next}
      $0 == e {skip = 0; next} !skip' "$file" >"$kept"
  if [ -s "$kept" ]; then
    # Written over, not replaced: the file keeps its owner and mode.
    $SUDO tee "$file" <"$kept" >/dev/null
  else
    $SUDO rm -f "$file"
  fi
  rm -f "$kept"
}

# The loader cache made as the system's package makes it, from the modules
# of gdk-pixbuf's folder named one by one, so that it reads as before once
# ours are gone.
update_loader_cache() {
  local query cache dir
  query=$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)
  cache=$(pkg-config --variable=gdk_pixbuf_cache_file gdk-pixbuf-2.0)
  dir=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)
  "$query" "$dir"/*.so | $SUDO tee "$cache.new" >/dev/null
  $SUDO mv "$cache.new" "$cache"
}

# mimeapps_add FILE DEFAULTS ADDED: our types' lines in [Default
# Applications] and [Added Associations], the groups made when missing.
mimeapps_add() {
  local file=$1 defaults=$2 added=$3 text="" t
  $SUDO mkdir -p "$(dirname "$file")"
  [ -f "$file" ] && text=$(cat "$file")
  for group in "Default Applications:$defaults" "Added Associations:$added"; do
    local name=${group%%:*} value=${group#*:} lines=""
    [ -n "$value" ] || continue
    for t in "${mime_types[@]}"; do lines+="$t=$value"$'\n'; done
    if grep -qxF "[$name]" <<<"$text"; then
      text=$(awk -v g="[$name]" -v add="${lines%$'\n'}" '{print} $0 == g {print add}' <<<"$text")
    else
      text+="${text:+$'\n'}[$name]"$'\n'"${lines%$'\n'}"
    fi
  done
  [ -n "$text" ] && printf '%s\n' "$text" | $SUDO tee "$file" >/dev/null
  return 0
}

# Takes our types' lines out of FILE, then empty groups; removes the file
# (and its folder, when empty) once nothing is left.
mimeapps_remove() {
  local file=$1
  [ -f "$file" ] && grep -qE '^image/x-(c16|s16|blk)=' "$file" || return 1
  # Groups go only where nothing but our lines was in them; the rest of
  # the file stays as it was, blank lines and all.
  local kept
  kept=$(awk 'function flush() { if (!ours || other) printf "%s", buf; buf = ""; ours = other = 0 }
              /^\[/ { flush(); buf = $0 "\n"; next }
              /^image\/x-(c16|s16|blk)=/ { ours = 1; next }
              { buf = buf $0 "\n"; if ($0 != "") other = 1 }
              END { flush() }' "$file")
  if [ -z "$kept" ]; then
    $SUDO rm -f "$file"
    $SUDO rmdir "$(dirname "$file")" 2>/dev/null || true
  else
    printf '%s\n' "$kept" | $SUDO tee "$file" >/dev/null
  fi
}
