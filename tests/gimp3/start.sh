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
# registered PROGRAM: the plug-in-def of PROGRAM (under the profile's
# plug-ins) in pluginrc.
registered() {
  awk -v def="(plug-in-def \"\${gimp_dir}/plug-ins/$1\"" '
    on && (/^\(plug-in-def/ || $0 == "") { exit }
    index($0, def) == 1 { on = 1; sub(/ [0-9]+$/, " MTIME") }
    on { print }' "$G3_RUN/profile/pluginrc"
}
if [ "${G3_VARIANT:-c}" = python ]; then
  # One plug-in registers the nine procedures, in the programs' order: the
  # same procedures line for line, but for the plug-in-def lines and the
  # parentheses that close them.
  procedures() { grep -v '^(plug-in-def ' | sed -E 's/\)+$//'; }
  registered file-creatures/file-creatures.py >"$G3_RUN/registration.txt"
  procedures <"$G3_SRC/registration.txt" >"$G3_RUN/registration_expected.txt"
  procedures <"$G3_RUN/registration.txt" >"$G3_RUN/registration_procedures.txt"
  diff -u "$G3_RUN/registration_expected.txt" "$G3_RUN/registration_procedures.txt" ||
    g3_fail "the Python plug-in's procedures in pluginrc differ from registration.txt"
else
  for kind in c16 s16 blk; do
    registered "file-$kind/file-$kind"
  done >"$G3_RUN/registration.txt"
  diff -u "$G3_SRC/registration.txt" "$G3_RUN/registration.txt" ||
    g3_fail "the registrations in pluginrc differ from registration.txt"
fi

g3_session quiet_start
if grep -qE "$words" "$G3_LOG"; then
  g3_fail "a later start printed about the plug-ins:"
  grep -E "$words" "$G3_LOG" | head -5
fi
g3_finish
