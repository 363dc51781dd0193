#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the slicing
# tool on the example control sheet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
bash scripts/example.sh build/release
