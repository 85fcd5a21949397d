#!/bin/sh
# Builds the SCN reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for a
# bounded time over the seed corpus in fuzz/corpus/scn (plus the collected SCN fixtures beside the
# clone, when present). Not part of CI.
#   fuzz/run_scn_reader_fuzzer.sh [seconds]    (default 120)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
work=${TMPDIR:-/tmp}/orvanel-scn-fuzz
mkdir -p "$work/corpus"
cp "$root"/fuzz/corpus/scn/* "$work/corpus/"
find "$root/../shared/fixtures/scn" -name '*.scn' -exec cp {} "$work/corpus/" \; 2>/dev/null || true
clang=${CLANGXX:-$(command -v clang++ || command -v clang++-16)}
sources="$(find "$root/src/platform/loaders/scn" -name '*.cpp') \
  $root/src/platform/loaders/detail/texture_lookup.cpp \
  $(ls "$root"/src/platform/scene/*.cpp "$root"/src/platform/fs/*.cpp "$root"/src/platform/image/*.cpp) \
  $root/src/platform/error/error.cpp"
"$clang" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" -isystem /usr/include/stb "$root/fuzz/scn_reader_fuzzer.cpp" $sources \
  -lpng -lz -luuid -o "$work/scn_reader_fuzzer"
"$work/scn_reader_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/" "$work/corpus"
