#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the
# designer. Without a display it says how to start it under Xvfb instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && "${QT_QPA_PLATFORM:-}" != offscreen* ]]; then
  echo "No display to show the designer on; start it under Xvfb with: xvfb-run -a bash scripts/run.sh"
  exit 0
fi
exec build/release/bin/qv_designer_app
