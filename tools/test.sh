#!/usr/bin/env bash
# Sets everything up and runs every test: installs the Debian packages, configures and builds
# (in build/, or $ORVANEL_BUILD_DIR), then runs ctest. ORVANEL_SANITIZE=ON builds with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build_dir="${ORVANEL_BUILD_DIR:-build}"
sanitize="${ORVANEL_SANITIZE:-OFF}"
build_type="RelWithDebInfo"
[ "$sanitize" = "ON" ] && build_type="Debug"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DORVANEL_SANITIZE="$sanitize"
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@"
