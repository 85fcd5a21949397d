#!/usr/bin/env bash
# Sets everything up on a fresh Debian 12 machine and renders the example model: installs the
# Debian packages (tools/install-deps.sh), builds orvanel-render in build-example/, and renders
# examples/hinged-box.glb twice: a single view with its door swung open, and a 4-view contact
# sheet. Prints where the PNG files are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build-example -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVANEL_BUILD_TESTS=OFF -DORVANEL_BUILD_BENCHMARKS=OFF
cmake --build build-example --target orvanel-render -j "$(nproc)"
renderer=build-example/src/orvanel-render
"$renderer" examples/hinged-box.glb --output build-example/hinged-box-open.png \
  --rotate-part DoorPivot y=-70 --background '#f2f2f2'
"$renderer" examples/hinged-box.glb --output build-example/hinged-box-contact-4.png \
  --layout contact-4 --background '#f2f2f2'
echo "Rendered build-example/hinged-box-open.png and build-example/hinged-box-contact-4.png"
