#!/usr/bin/env bash
# The Python plug-in without the library it needs says so in GIMP's error
# message, and names the file: when the library is missing (also when GIMP
# queries the plug-in then, which registers its procedures all the same, so
# that a file still reaches it and the message), and when it is another
# version (a stand-in library of version 2.0.0: FAKE_LIBRARY).
source "$(dirname "$0")/g3lib.sh"
: "${FAKE_LIBRARY:?}"
[ "${G3_VARIANT:-}" = python ] || { echo "only for the Python plug-in"; exit 1; }
library=libcreatures-sprites.so.1
again="Put the whole file-creatures folder, this file and its library, in place again from one package."

# expect_all MESSAGE: the report, every procedure failing with MESSAGE.
expect_all() {
  {
    echo "load execution-error $1"
    echo "thumbnail execution-error $1"
    echo "export execution-error $1"
    echo "images 0"
  } >"$G3_DIR/expected.txt"
  g3_same_text "$G3_DIR/expected.txt" out/library_report.txt
  [ -e "$G3_RUN/library.s16" ] && g3_fail "an export without the library wrote a file"
}

# Missing, with the plug-in queried again (its file newer than pluginrc says).
g3_prepare_profile() {
  rm "$1/plug-ins/file-creatures/$library"
  touch "$1/plug-ins/file-creatures/file-creatures.py"
}
g3_session missing library.py
folder=$G3_DIR/profile/plug-ins/file-creatures
expect_all "The plug-in file-creatures cannot work: its library $library is missing from $folder. $again"
grep -qF '"C16 (file-creatures: its library is missing)"' "$G3_DIR/profile/pluginrc" ||
  g3_fail "the procedures registered without the library do not say it is missing"
# Said on GIMP's standard error once, when GIMP queries the plug-in.
said=$(grep -c "^file-creatures: The plug-in file-creatures cannot work: its library $library is missing" "$G3_LOG")
[ "$said" -eq 1 ] || g3_fail "the query said $said times that the library is missing"

# Another version, in place of the one GIMP queried.
g3_prepare_profile() { cp "$FAKE_LIBRARY" "$1/plug-ins/file-creatures/$library"; }
g3_session version library.py
folder=$G3_DIR/profile/plug-ins/file-creatures
expect_all "The plug-in file-creatures cannot work: its library $folder/$library is version 2.0.0, and this file-creatures.py needs version 1.0 or a later 1.x. $again"
g3_finish
