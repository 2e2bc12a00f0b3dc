#!/usr/bin/env bash
# Under a file size limit (ulimit -f) a save past it is an ordinary failure
# with the system's reason, not the end of the plug-in: no file is left
# behind and a file it was to replace keeps its bytes.
source "$(dirname "$0")/e2e_lib.sh"
# The limit holds for the plug-ins alone (GIMP's own files are larger):
# 64 KiB, which a 300 x 300 frame passes and a 4 x 4 one or a single
# background tile does not.
e2e_prepare_profile() { host_limit_file_size "$1"; }
e2e_session file_size file_size.scm
e2e_batches 1 0
cat >"$E2E_DIR/expected.txt" <<'REPORT'
refused new c16
refused old c16
kept c16 4
refused new s16
refused old s16
kept s16 4
refused new blk
refused old blk
kept blk 128
images 0
REPORT
diff -u "$E2E_DIR/expected.txt" "$E2E_DIR/out/file_size_report.txt" ||
  e2e_fail "file size report differs"
for kind in c16 s16 blk; do
  e2e_refused "new_$kind" "file-$kind-save" \
    "Could not write the file: File too large"
  e2e_refused "old_$kind" "file-$kind-save" \
    "Could not write the file: File too large"
done
left=$(cd "$E2E_DIR/out" && ls -A | grep -v -e '^old\.' -e '_report\.txt$' || true)
[ -z "$left" ] || e2e_fail "files left behind: $left"
e2e_finish
