#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer preset and runs every test.
# Run without arguments it also builds the fuzz targets and runs each for a
# few seconds on its seed corpus, both on the cycles the build and the tests
# leave idle; arguments go to CTest and run only the tests they select.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

fuzz_build=
if [[ $# -eq 0 ]]; then
  mkdir -p build
  # A session of its own, so that stopping it stops its compilers too.
  setsid bash -c 'cmake --preset fuzz && nice -n 19 cmake --build --preset fuzz --target tests/fuzz/all' \
    > build/fuzz-build.log 2>&1 &
  fuzz_build=$!
  trap 'kill -- "-$fuzz_build" 2>/dev/null || true' EXIT
fi

cmake --preset debug-asan
cmake --build --preset debug-asan

# The fuzz targets run beside the tests, on the cycles these leave idle.
fuzz_run=
if [[ -n "$fuzz_build" ]]; then
  if ! wait "$fuzz_build"; then
    cat build/fuzz-build.log >&2
    echo "error: the fuzz targets did not build" >&2
    exit 1
  fi
  setsid bash -c 'QV_FUZZ_BUILT=1 nice -n 19 bash scripts/fuzz.sh 5 5' > build/fuzz-run.log 2>&1 &
  fuzz_run=$!
  trap 'kill -- "-$fuzz_run" 2>/dev/null || true' EXIT
fi

ctest --preset debug-asan "$@"

if [[ -n "$fuzz_run" ]]; then
  status=0
  wait "$fuzz_run" || status=$?
  trap - EXIT
  # On success the log stays in its file, so CTest's summary closes the run.
  if [[ "$status" -ne 0 ]]; then
    cat build/fuzz-run.log
    echo "error: a fuzz target failed; see build/fuzz/findings/ and build/fuzz-run.log" >&2
    exit 1
  fi
fi
