#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing orvanel-render needs.
# Does nothing when every package is already present; otherwise runs apt-get update once
# and installs the missing ones without asking.
#   tools/install-deps.sh [--fuzz]
# --fuzz adds what fuzz/run_all.sh needs: clang 16 with its libFuzzer and sanitizer runtimes.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format time
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libglm-dev libicu-dev libssl-dev libpng-dev libstb-dev uuid-dev zlib1g-dev
  libdeflate-dev libpugixml-dev
  libassimp-dev assimp-testmodels libtinygltf-dev liblz4-dev
  libegl-dev libgl-dev libepoxy-dev libegl-mesa0 libgl1-mesa-dri
  libfreetype-dev fonts-dejavu-core libglu1-mesa-dev
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-16 libclang-rt-16-dev)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
