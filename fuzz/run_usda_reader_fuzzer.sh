#!/bin/sh
# Builds the USDA reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for a
# bounded time over a corpus seeded with fuzz/corpus/usda and the collected .usda fixtures.
# Not part of CI.
#   fuzz/run_usda_reader_fuzzer.sh [seconds]    (default 120)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
work=${TMPDIR:-/tmp}/orvanel-usda-fuzz
mkdir -p "$work/corpus"
cp "$root"/fuzz/corpus/usda/* "$work/corpus/"
find "$root/../shared/fixtures/usd" -name '*.usda' -exec cp {} "$work/corpus/" \; 2>/dev/null || true
clang++-16 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$root/fuzz/usda_reader_fuzzer.cpp" "$root"/src/platform/loaders/usd/layer/*.cpp \
  "$root"/src/platform/loaders/usd/usda/*.cpp "$root/src/platform/error/error.cpp" \
  -o "$work/usda_reader_fuzzer"
"$work/usda_reader_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -max_len=65536 -dict="$root/fuzz/usda.dict" -artifact_prefix="$work/" "$work/corpus"
