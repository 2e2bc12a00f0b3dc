#!/usr/bin/env bash
# run_examples.sh for GIMP 3.0: makes the example files, opens each in
# gimp-console-3.0 with the plug-ins installed in the GIMP 3.0 profile
# (GIMP3_DIRECTORY, if set, names it), exports it back in its format and
# exports a PNG of each frame or picture.
#
#   examples/run_examples3.sh MAKE_EXAMPLES OUTPUT_FOLDER
#
# OUTPUT_FOLDER gets source/ (the examples), saved/ (as GIMP exported them),
# png/ (one PNG per frame or picture) and gimp.log.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
make_examples=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
gimp=$(command -v gimp-console-3.0) || { echo "gimp-console-3.0 is not installed" >&2; exit 1; }

rm -rf "$out/source" "$out/saved" "$out/png"
mkdir -p "$out/source" "$out/saved" "$out/png"
"$make_examples" "$out/source" >/dev/null

# --quit: GIMP ends with status 70 if the batch command fails.
status=0
(cd "$out" && "$gimp" -i -n -d -f --batch-interpreter=python-fu-eval \
  -b "examples_out = '$out/'; exec(open('$here/run_examples3.py').read())" --quit \
  </dev/null >"$out/gimp.log" 2>&1) || status=$?
if [ "$status" -ne 0 ] || ! grep -q '^batch command executed successfully' "$out/gimp.log"; then
  echo "GIMP could not open or export the examples; its log ($out/gimp.log):" >&2
  cat "$out/gimp.log" >&2
  exit 1
fi

status=0
echo "Examples in $out:"
for file in "$out"/source/*; do
  name=$(basename "$file")
  if cmp -s "$file" "$out/saved/$name"; then
    echo "  source/$name -> saved/$name (opened and exported back by GIMP: the same bytes)"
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
