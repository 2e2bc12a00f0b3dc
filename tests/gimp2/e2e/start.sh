#!/usr/bin/env bash
# The start that registered the plug-ins printed nothing about them (no
# warning about menu paths, no crash), and registered them as they should be.
source "$(dirname "$0")/e2e_lib.sh"
E2E_DIR=$E2E_RUN
E2E_LOG=$E2E_RUN/start.log
for word in c16 s16 blk C16 S16 BLK e2e-driver deprecated "menu path" crashed; do
  e2e_log_lacks "$word"
done
# What GIMP recorded of the three registrations (procedures, texts, label,
# extension, image types, argument and return tables, text domain, help),
# without the binaries' times.
for kind in c16 s16 blk; do
  awk -v def="(plug-in-def \"\${gimp_dir}/plug-ins/file-$kind/file-$kind\"" '
    on && (/^\(plug-in-def/ || $0 == "") { exit }
    index($0, def) == 1 { on = 1; sub(/ [0-9]+$/, " MTIME") }
    on { print }' "$E2E_RUN/profile/pluginrc"
done >"$E2E_RUN/registration.txt"
diff -u "$E2E_SRC/registration.txt" "$E2E_RUN/registration.txt" ||
  e2e_fail "the registrations in pluginrc differ from registration.txt"

# A later start on the ready profile queries nothing and says nothing either.
e2e_session quiet_start
for word in c16 s16 blk C16 S16 BLK e2e-driver deprecated "menu path"; do
  e2e_log_lacks "$word"
done
e2e_finish
