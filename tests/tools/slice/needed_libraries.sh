#!/usr/bin/env bash
# The slicing tool runs on machines without the project's libraries: it may
# need only the C and C++ runtimes (and, in a sanitizer build, the sanitizers').
set -euo pipefail
allowed='^(libc|libm|libstdc\+\+|libgcc_s|ld-linux-x86-64|ld-linux-aarch64|libasan|libubsan)\.so'
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
extra=$(grep -Ev "$allowed" <<<"$needed" || true)
if [[ -n $extra ]]; then
  echo "qv_ui_slice needs shared libraries beyond the runtimes:" $extra
  exit 1
fi
