#!/usr/bin/env bash
# Shows what a release build produced. The designer window is not built yet.
set -euo pipefail
build=${1:-build/release}
echo "Built in $build:"
find "$build" -maxdepth 3 -type f -perm -u+x ! -name '*.so*' ! -path '*/CMakeFiles/*' | sort
