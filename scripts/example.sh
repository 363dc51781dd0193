#!/usr/bin/env bash
# Runs the slicing tool of a build on the example control sheet: analyze
# reports the opaque regions, slice cuts one image per control.
set -euo pipefail
build=${1:-build/release}
tool="$build/bin/qv_ui_slice"
work="$build/example"
rm -rf "$work"
mkdir -p "$work"
cp examples/controls-sheet.png examples/controls-sheet.manifest.json "$work/"

echo "== $tool analyze $work/controls-sheet.png"
"$tool" analyze "$work/controls-sheet.png"
echo "== $tool slice $work/controls-sheet.png $work/controls-sheet.manifest.json $work/slices"
"$tool" slice "$work/controls-sheet.png" "$work/controls-sheet.manifest.json" "$work/slices"
echo "== written:"
ls -1 "$work" "$work/slices"
