#!/usr/bin/env bash
# A quiet start: the start that registered the plug-ins printed nothing about
# them, and registered them as they should be (procedures, labels,
# extensions, thumbnail loaders, arguments); a later start says nothing
# about them either, nor does a session that calls every procedure.
source "$(dirname "$0")/g3lib.sh"
G3_DIR=$G3_RUN
G3_LOG=$G3_RUN/start.log
words='c16|s16|blk|C16|S16|BLK|sprite|crashed'
if grep -qE "$words" "$G3_LOG"; then
  g3_fail "the registering start printed about the plug-ins:"
  grep -E "$words" "$G3_LOG" | head -5
fi
g3_log_quiet
for kind in c16 s16 blk; do
  awk -v def="(plug-in-def \"\${gimp_dir}/plug-ins/file-$kind/file-$kind\"" '
    on && (/^\(plug-in-def/ || $0 == "") { exit }
    index($0, def) == 1 { on = 1; sub(/ [0-9]+$/, " MTIME") }
    on { print }' "$G3_RUN/profile/pluginrc"
done >"$G3_RUN/registration.txt"
diff -u "$G3_SRC/registration.txt" "$G3_RUN/registration.txt" ||
  g3_fail "the registrations in pluginrc differ from registration.txt"

g3_session quiet_start
if grep -qE "$words" "$G3_LOG"; then
  g3_fail "a later start printed about the plug-ins:"
  grep -E "$words" "$G3_LOG" | head -5
fi
g3_finish
