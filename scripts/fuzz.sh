#!/usr/bin/env bash
# Builds the fuzz preset, makes the seed corpora and runs every fuzz target
# for SECONDS seconds each (default 120), at most JOBS at a time (default 4).
# Usage: bash scripts/fuzz.sh [SECONDS] [JOBS] [target ...]
# Corpora, crash files and logs go to build/fuzz/corpus, build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
jobs="${2:-4}"
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(json qvu_tree project image_decode generation_session slice_import slice_tool zip_entries
           asset_sequence slice_review)
fi

# QV_FUZZ_BUILT=1: the caller has just built the preset.
if [[ "${QV_FUZZ_BUILT:-0}" != 1 ]]; then
  cmake --preset fuzz
  cmake --build --preset fuzz -- -j"$jobs"
fi

build=build/fuzz
corpus="$build/corpus"
findings="$build/findings"
mkdir -p "$corpus" "$findings"
"$build/tests/fuzz/qv_fuzz_make_seeds" "$corpus"

# The JSON readers start from the documents the tests use.
mkdir -p "$corpus"/{json,qvu_tree,project,generation_session,slice_import,slice_review}
cp tests/project/data/*.json tests/ai/data/*.json tests/tools/slice/data/*.json "$corpus/json/"
cp tests/ai/data/history.aigen "$corpus/json/history.json"
cp tests/project/data/slice-import-tree.json tests/project/data/view-model-nested.json "$corpus/qvu_tree/"
cp tests/project/data/default-project.json "$corpus/project/"
cp tests/ai/data/history.aigen "$corpus/generation_session/history.json"
elements="tests/project/data/slice-import/UI Generation/Ui Elements"
{ cat "$elements/Synth.manifest.json"; printf '\n----\n'; cat "$elements/Synth-slices/slice-report.json"; } \
  > "$corpus/slice_import/synth"
# The slice review starts from the same manifest over a 12 x 8 sheet, without gestures.
{ cat "$elements/Synth.manifest.json"; printf '\n----\n\x0c\x08'; } > "$corpus/slice_review/synth"

run() {
  local target="$1"
  mkdir -p "$findings/$target" "$build/tmp"
  # The targets write their scratch files below the temporary folder.
  TMPDIR="$PWD/$build/tmp" LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan-platform-libraries.supp:print_suppressions=0" \
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=64" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$build/tests/fuzz/qv_fuzz_$target" "$corpus/$target" \
      -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 -max_len=65536 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/$target/" \
      > "$findings/$target.log" 2>&1
}

status=0
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || status=1; done
  run "$target" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
  printf '%-20s %s\n' "$target" "$(grep -E '^(stat::number_of_executed_units|==.*ERROR|SUMMARY)' \
    "$findings/$target.log" | tr '\n' ' ')"
done
exit "$status"
