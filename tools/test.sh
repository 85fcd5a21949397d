#!/usr/bin/env bash
# Sets everything up and runs every test: installs the Debian packages, configures and builds
# (in build/, or $ORVANEL_BUILD_DIR), then runs ctest. ORVANEL_SANITIZE=ON builds with
# AddressSanitizer and UndefinedBehaviorSanitizer. The benchmarks are not built here (they take
# long to compile and no test runs them); ORVANEL_CMAKE_ARGS adds configure arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build_dir="${ORVANEL_BUILD_DIR:-build}"
sanitize="${ORVANEL_SANITIZE:-OFF}"
build_type="RelWithDebInfo"
debug_flags=()
if [ "$sanitize" = "ON" ]; then
  # Line tables are all a sanitizer's report needs; full debug information would make the
  # sanitized tree several times larger on disk (every test executable links the libraries).
  build_type="Debug"
  debug_flags=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
fi
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DORVANEL_SANITIZE="$sanitize" \
  "${debug_flags[@]}" -DORVANEL_BUILD_BENCHMARKS=OFF ${ORVANEL_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@"
