#!/bin/sh
# Builds the USDZ reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for a
# bounded time over a corpus seeded with fuzz/corpus/usdz and the shared USD fixtures. Not part
# of CI.
#   fuzz/run_usdz_reader_fuzzer.sh [seconds]    (default 120)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
work=${TMPDIR:-/tmp}/orvanel-usdz-fuzz
mkdir -p "$work/corpus"
cp "$root"/fuzz/corpus/usdz/* "$work/corpus/"
find "$root/../shared/fixtures/usd" -name '*.usdz' -exec cp {} "$work/corpus/" \; 2>/dev/null || true
sources="$(find "$root/src/platform/loaders/usd" -name '*.cpp') $root/src/platform/loaders/detail/texture_lookup.cpp"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$root/fuzz/usdz_reader_fuzzer.cpp" $sources "$root"/src/platform/fs/*.cpp \
  "$root"/src/platform/scene/*.cpp "$root"/src/platform/image/*.cpp \
  "$root/src/platform/error/error.cpp" -llz4 -lz -lpng -luuid -o "$work/usdz_reader_fuzzer"
"$work/usdz_reader_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/" "$work/corpus"
