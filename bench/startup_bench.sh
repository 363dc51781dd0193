#!/usr/bin/env bash
# Times the cold start of the designer, from launching the program to the end
# of the main window's first paint, offscreen, against a bare QMainWindow with
# one label started the same way, in alternating runs. Target: under 1.5 times
# the bare window. The same bare window with a menu bar is timed beside them,
# as Qt's menu bar alone loads every image-format plugin. Prints a Markdown
# table; exits 1 when the target fails.
#   bash bench/startup_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}

bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench --target qv_startup_probe >/dev/null
probe=$PWD/build/bench/bench/qv_startup_probe

# A fresh working folder and home, so no history or settings are read.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/home QT_QPA_PLATFORM=offscreen
chmod 700 "$work/home"
cd "$work/run"

designer=()
bare=()
menubar=()
# One warm-up run of each puts the libraries in the page cache for both alike.
"$probe" bare "$(date +%s%N)" >/dev/null 2>&1
"$probe" designer "$(date +%s%N)" >/dev/null 2>&1
for ((i = 0; i < runs; i++)); do
  bare+=("$("$probe" bare "$(date +%s%N)" 2>/dev/null)")
  menubar+=("$("$probe" menubar "$(date +%s%N)" 2>/dev/null)")
  designer+=("$("$probe" designer "$(date +%s%N)" 2>/dev/null)")
done

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
d=$(median "${designer[@]}")
b=$(median "${bare[@]}")
m=$(median "${menubar[@]}")
ratio=$(awk -v d="$d" -v b="$b" 'BEGIN { printf "%.2f", d / b }')

echo "| window | median ms to first frame ($runs runs) |"
echo "|---|---|"
echo "| bare QMainWindow with one label | $b |"
echo "| bare QMainWindow with one label and a menu bar | $m |"
echo "| designer main window | $d |"
echo
echo "ratio $ratio (target under 1.5)"
awk -v r="$ratio" 'BEGIN { exit !(r < 1.5) }'
