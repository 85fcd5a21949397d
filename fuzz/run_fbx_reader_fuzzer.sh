#!/bin/sh
# Builds the FBX reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for a
# bounded time over a corpus seeded with the FBX test models. Not part of CI.
#   fuzz/run_fbx_reader_fuzzer.sh [seconds]    (default 120)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
work=${TMPDIR:-/tmp}/orvanel-fbx-fuzz
mkdir -p "$work/corpus"
cp /usr/share/assimp/models/FBX/*.fbx /usr/share/assimp/models/FBX/*.FBX "$work/corpus/" 2>/dev/null || true
sources=$(ls "$root"/src/import/fbx/*.cpp | grep -v -e fbx_fallback -e fbx_texture_path_resolver)
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$root/fuzz/fbx_reader_fuzzer.cpp" $sources "$root"/src/platform/fs/*.cpp \
  "$root/src/platform/error/error.cpp" -lz -luuid -o "$work/fbx_reader_fuzzer"
"$work/fbx_reader_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/" "$work/corpus"
