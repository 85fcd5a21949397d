#!/bin/sh
# Builds the USDC reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for a
# bounded time over fuzz/corpus/usdc plus the crate files among the shared USD fixtures.
# Not part of CI.
#   fuzz/run_usdc_reader_fuzzer.sh [seconds]    (default 120)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
clang=$(command -v clang++-16 || command -v clang++)
work=${TMPDIR:-/tmp}/orvanel-usdc-fuzz
mkdir -p "$work/corpus"
cp "$root"/fuzz/corpus/usdc/* "$work/corpus/"
find "$root/../shared/fixtures/usd" -name '*.usdc' -size -64k -exec cp {} "$work/corpus/" \; 2>/dev/null || true
"$clang" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" "$root/fuzz/usdc_reader_fuzzer.cpp" \
  "$root"/src/platform/loaders/usd/crate/*.cpp "$root"/src/platform/loaders/usd/crate/detail/*.cpp \
  "$root"/src/platform/loaders/usd/layer/*.cpp "$root/src/platform/error/error.cpp" \
  -llz4 -o "$work/usdc_reader_fuzzer"
"$work/usdc_reader_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -max_len=65536 -artifact_prefix="$work/" "$work/corpus"
