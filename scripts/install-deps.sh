#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# only when some are missing. As root it uses apt-get; otherwise it names them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libgl-dev
  libcairo2-dev libpng-dev libjpeg62-turbo-dev libwebp-dev libstb-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev rapidjson-dev
  xvfb xauth fonts-dejavu-core
  g++-mingw-w64-x86-64-posix  # type-checks the exported Windows editor
  unzip  # unpacks the downloaded VST3 SDK archives
  locales-all  # a comma-decimal locale, so the number tests prove locale independence
  clang libclang-rt-14-dev  # the fuzz targets with libFuzzer; the macOS and Audio Unit views' type checks
)
if [[ "${QV_WITH_BENCH_TOOLS:-0}" == 1 ]]; then
  packages+=(imagemagick time)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ "$(id -u)" -ne 0 ]]; then
  echo "error: missing Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
