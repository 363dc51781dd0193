#!/usr/bin/env bash
# Times `qv_ui_slice analyze` against ImageMagick's connected components of
# the same thresholded mask, side by side, and checks the tool's targets:
# under 0.2 times ImageMagick's time on the realistic 4096 × 4096 sheet
# (run by run, alternating, medians), the noisy
# 2048 × 2048 sheet under 2 s at mergeDist 0 and 16, peak memory at most
# 12 bytes per pixel. Prints a Markdown table; exits 1 when a target fails.
#   bash bench/slice_bench.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

QV_WITH_BENCH_TOOLS=1 bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench --target qv_ui_slice qv_slice_sheets >/dev/null
tool=build/bench/bin/qv_ui_slice
# The real convert, not a wrapper that may stand before it on the PATH.
convert=$(command -v convert-im6.q16 || command -v convert)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/qv_slice_sheets "$work" >/dev/null

# Median wall time in seconds and the largest peak resident size in KiB of
# `runs` runs; "failed" when the command fails.
measure() {
  local times=() peak=0 t k
  for ((i = 0; i < runs; i++)); do
    if ! /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>"$work/err"; then
      echo "failed: $(grep -v '^Command' "$work/err" | tail -1)"
      return
    fi
    read -r t k < "$work/time"
    times+=("$t")
    ((k > peak)) && peak=$k
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")" "$peak"
}

status=0
pixels_of() { case $1 in realistic) echo $((4096 * 4096)) ;; noisy) echo $((2048 * 2048)) ;; esac; }

echo "| sheet | command | regions (→ after merge) | time | peak memory | bytes per pixel |"
echo "|---|---|---|---|---|---|"
for sheet in realistic noisy; do
  pixels=$(pixels_of "$sheet")
  for dist in 0 16; do
    read -r t k < <(measure "$tool" analyze "$work/$sheet.png" "$dist")
    comps=$("$tool" analyze "$work/$sheet.png" "$dist" 2>&1 >/dev/null |
      sed -n 's/components: \([0-9]*\) (before merge)/\1 → /p; s/components: \([0-9]*\) (after.*/\1/p' | tr -d '\n')
    bpp=$(awk -v k="$k" -v p="$pixels" 'BEGIN { printf "%.1f", k * 1024 / p }')
    echo "| $sheet | \`qv_ui_slice analyze\`, mergeDist $dist | $comps | $t s | $((k / 1024)) MiB | $bpp |"
    if awk -v b="$bpp" 'BEGIN { exit !(b > 12) }'; then echo "target missed: $sheet peak memory" >&2; status=1; fi
    if [[ $sheet == noisy ]] && awk -v t="$t" 'BEGIN { exit !(t >= 2) }'; then
      echo "target missed: noisy sheet at mergeDist $dist" >&2; status=1
    fi
  done
  result=$(measure "$convert" "$work/${sheet}_mask.png" -define connected-components:verbose=true \
    -connected-components 4 null:)
  if [[ $result == failed* ]]; then
    echo "| $sheet | ImageMagick connected components, 4-connected | - | ${result#failed: } | - | - |"
  else
    read -r t k <<<"$result"
    comps=$(("$(
      "$convert" "$work/${sheet}_mask.png" -define connected-components:verbose=true \
        -connected-components 4 null: | wc -l
    )" - 2))
    bpp=$(awk -v k="$k" -v p="$pixels" 'BEGIN { printf "%.1f", k * 1024 / p }')
    echo "| $sheet | ImageMagick connected components, 4-connected | $comps | $t s | $((k / 1024)) MiB | $bpp |"
  fi
done
# The ratio: the tool at mergeDist 16 and ImageMagick in turn on the realistic
# sheet, so that a change in the machine's load weighs on both alike.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
ours=()
theirs=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(elapsed "$tool" analyze "$work/realistic.png" 16)")
  theirs+=("$(elapsed "$convert" "$work/realistic_mask.png" -define connected-components:verbose=true \
    -connected-components 4 null:)")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
a=$(median "${ours[@]}")
b=$(median "${theirs[@]}")
ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')
echo
echo "realistic sheet, alternating runs, medians of $runs: qv_ui_slice analyze $((a / 1000)) ms," \
  "ImageMagick $((b / 1000)) ms, ratio $ratio (target under 0.2)"
if awk -v r="$ratio" 'BEGIN { exit !(r >= 0.2) }'; then
  echo "target missed: realistic sheet at $ratio of ImageMagick's time" >&2
  status=1
fi
exit $status
