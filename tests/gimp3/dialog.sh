#!/usr/bin/env bash
# The export dialog in GIMP's interface (gimp-3.0 under Xvfb): dialog.py
# exports interactively from a display, and this script answers each
# dialog, once it shows, with the keys dialog.py asked for (xdotool).
#
#   dialog.sh GIMP            GIMP: gimp-3.0, the program with the interface
source "$(dirname "$0")/g3lib.sh"
gimp=$1
for program in Xvfb xdotool; do
  command -v "$program" >/dev/null || { echo "SKIP: no $program to show GIMP's dialog"; exit 77; }
done
G3_DIR=$G3_RUN/dialog
G3_LOG=$G3_DIR/gimp.log
rm -rf "$G3_DIR"
mkdir -p "$G3_DIR/out" "$G3_DIR/home"
cp -a "$G3_RUN/profile" "$G3_DIR/profile"

# A display of our own: the first free one, as Xvfb finds it.
exec 8< <(Xvfb -displayfd 1 -noreset -nolisten tcp -screen 0 1280x1024x24 2>"$G3_DIR/xvfb.log")
xvfb=$!
read -r -t 60 number <&8 || { g3_fail "Xvfb did not start"; cat "$G3_DIR/xvfb.log"; g3_finish; }
export DISPLAY=:$number
trap 'kill $xvfb $answerer 2>/dev/null' EXIT

# Answers the export dialogs dialog.py opens, in turn: waits for each to
# show, types the keys asked for (there is no window manager: the dialog
# gets the focus by hand), and waits until it is gone.
answer_dialogs() {
  local window keys key n
  for n in 1 2 3; do
    window=$(xdotool search --sync --onlyvisible --name '^Export Image as ' | head -n 1)
    read -r keys <"$G3_DIR/out/keys.txt"
    echo "answering '$(xdotool getwindowname "$window")' with $keys"
    xdotool windowfocus --sync "$window"
    for key in $keys; do xdotool key --clearmodifiers "$key"; done
    while xdotool search --onlyvisible --name '^Export Image as ' >/dev/null 2>&1; do sleep 0.2; done
  done
}
answer_dialogs >"$G3_DIR/answers.txt" 2>&1 &
answerer=$!

G3_STATUS=0
(cd "$G3_DIR" && HOME=$G3_DIR/home GIMP3_DIRECTORY=$G3_DIR/profile "$gimp" -n -d -f \
  --batch-interpreter=python-fu-eval \
  -b "import sys; sys.path.insert(0, '$G3_SRC'); import g3lib; g3lib.run('dialog.py', '$G3_DIR/out/', '$G3_RUN/')" \
  --quit </dev/null >"$G3_LOG" 2>&1) || G3_STATUS=$?
[ "$G3_STATUS" -eq 0 ] || g3_fail "GIMP exited with $G3_STATUS"
cat "$G3_DIR/answers.txt"
cat >"$G3_DIR/expected.txt" <<REPORT
batch success 0 0 0 0
defaults success same bytes as batch True
black success 0 4 0 255
cancelled cancel file False
images 0
REPORT
g3_same_text "$G3_DIR/expected.txt" out/dialog_report.txt
g3_finish
