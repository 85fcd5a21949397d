#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing orvanel-render needs, and generates
# the German locale de_DE.UTF-8 that the number-parsing tests run under (a locale whose decimal
# separator is a comma must not change how the program reads numbers).
# Does nothing when every package and the locale are already present; otherwise runs apt-get
# update once and installs the missing packages without asking.
#   tools/install-deps.sh [--fuzz]
# --fuzz adds what fuzz/run_all.sh needs: clang 16 with its libFuzzer and sanitizer runtimes.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format time
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libglm-dev libicu-dev libssl-dev libpng-dev libstb-dev uuid-dev zlib1g-dev
  libjpeg62-turbo-dev libdeflate-dev libpugixml-dev
  libassimp-dev assimp-testmodels libtinygltf-dev liblz4-dev
  libegl-dev libgl-dev libepoxy-dev libegl-mesa0 libgl1-mesa-dri
  libfreetype-dev fonts-dejavu-core libglu1-mesa-dev locales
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

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

if [ ${#missing[@]} -ne 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# locale -a spells it de_DE.utf8. grep reads the whole list, so locale never meets a closed pipe.
if ! locale -a 2> /dev/null | grep -ix 'de_DE\.utf-\?8' > /dev/null; then
  if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen 2> /dev/null; then
    $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen 2> /dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen > /dev/null
  fi
  $sudo locale-gen
fi
