#!/usr/bin/env bash
# Makes the example files, opens each in gimp-console with the plug-ins
# installed in the GIMP profile (GIMP2_DIRECTORY, if set, names it; for GIMP
# 3.0, GIMP3_DIRECTORY), saves it back in its format and exports a PNG of
# each frame or picture.  GIMP 2.10 where it is installed, else GIMP 3.0.
#
#   examples/run_examples.sh MAKE_EXAMPLES OUTPUT_FOLDER
#
# OUTPUT_FOLDER gets source/ (the examples), saved/ (as GIMP saved them),
# png/ (one PNG per frame or picture) and gimp.log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
make_examples=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
gimp=$(command -v gimp-console-2.10 || command -v gimp-console-3.0) ||
  { echo "gimp-console is not installed" >&2; exit 1; }

rm -rf "$out/source" "$out/saved" "$out/png"
mkdir -p "$out/source" "$out/saved" "$out/png"
"$make_examples" "$out/source" >/dev/null

status=0
if [ "$(basename "$gimp")" = gimp-console-2.10 ]; then
  # gimp-console's exit status is 0 whatever happened: its log says.
  (cd "$out" && "$gimp" -i -n -f -d \
    -b "(begin (define examples-out \"$out/\") (load \"$here/run_examples.scm\"))" \
    -b '(gimp-quit 0)' </dev/null >"$out/gimp.log" 2>&1)
else
  # GIMP 3.0 ends with status 70 when the batch command fails (--quit).
  (cd "$out" && "$gimp" -i -n -f -d --batch-interpreter=python-fu-eval \
    -b "examples_out = '$out/'; exec(open('$here/run_examples3.py').read())" --quit \
    </dev/null >"$out/gimp.log" 2>&1) || status=$?
fi
if [ "$status" -ne 0 ] || ! grep -q '^batch command executed successfully' "$out/gimp.log" ||
   grep -qE 'execution error|Plug-in crashed' "$out/gimp.log"; then
  echo "GIMP could not open or save the examples; its log ($out/gimp.log):" >&2
  cat "$out/gimp.log" >&2
  exit 1
fi

status=0
echo "Examples in $out:"
for file in "$out"/source/*; do
  name=$(basename "$file")
  if cmp -s "$file" "$out/saved/$name"; then
    echo "  source/$name -> saved/$name (opened and saved back by GIMP: the same bytes)"
  else
    echo "  source/$name -> saved/$name DIFFERS from the original" >&2
    status=1
  fi
done
pngs=("$out"/png/*.png)
[ -e "${pngs[0]}" ] || { echo "GIMP wrote no PNG" >&2; exit 1; }
for png in "${pngs[@]}"; do
  echo "  png/$(basename "$png")"
done
exit $status
