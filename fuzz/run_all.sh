#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz/ and
# runs each for SECONDS seconds over a corpus seeded from its seed files. New inputs and any
# crash are kept in $TMPDIR/orvanel-fuzz/<target>/. Exits non-zero when a target fails.
#   fuzz/run_all.sh SECONDS
# Needs clang 16 and its runtime (tools/install-deps.sh --fuzz installs them).
set -euo pipefail
if [ $# -ne 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run_all.sh SECONDS" >&2
  exit 2
fi
seconds=$1
cd "$(dirname "$0")/.."
compiler=""
for candidate in clang++-16 clang++; do
  if command -v "$candidate" > /dev/null; then
    compiler=$candidate
    break
  fi
done
if [ -z "$compiler" ]; then
  echo "fuzz/run_all.sh: clang++ is not installed (tools/install-deps.sh --fuzz)" >&2
  exit 1
fi
c_compiler=${compiler/clang++/clang}
build_dir=${ORVANEL_FUZZ_BUILD_DIR:-build-fuzz}
# Line tables (-g1) are enough for a finding's stack trace and keep the tree small on disk.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$compiler" \
  -DORVANEL_SANITIZE=ON -DORVANEL_BUILD_FUZZERS=ON \
  -DORVANEL_BUILD_TESTS=OFF -DORVANEL_BUILD_BENCHMARKS=OFF -DORVANEL_BUILD_TOOLS=OFF
cmake --build "$build_dir" --target fuzzers -j "${ORVANEL_JOBS:-$(nproc)}"

work=${TMPDIR:-/tmp}/orvanel-fuzz
# Targets whose readers take a path write every input to a scratch file under their TMPDIR.
# On a disk file system that discards freed blocks, replacing that file costs more than
# reading it (one target ran 60 inputs a second on /tmp and 480 on /dev/shm), so the targets
# get a memory-backed TMPDIR when there is one; ORVANEL_FUZZ_SCRATCH names another.
scratch=${ORVANEL_FUZZ_SCRATCH:-}
if [ -z "$scratch" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=/dev/shm
fi
scratch=${scratch:-${TMPDIR:-/tmp}}
status=0
while IFS='|' read -r name executable seeds; do
  [ -n "$name" ] || continue
  corpus="$work/$name/corpus"
  mkdir -p "$corpus"
  IFS=';' read -r -a seed_list <<< "$seeds"
  for seed in "${seed_list[@]}"; do
    if [ -d "$seed" ]; then
      find "$seed" -maxdepth 1 -type f -size -4M -exec cp -n {} "$corpus/" \;
    elif [ -f "$seed" ]; then
      cp -n "$seed" "$corpus/"
    fi
  done
  echo "== $name for ${seconds}s"
  if ! TMPDIR="$scratch" "$executable" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$work/$name/" "$corpus"; then
    echo "fuzz/run_all.sh: $name failed; the input is in $work/$name/" >&2
    status=1
  fi
done < "$build_dir/fuzz/fuzzers.txt"
exit $status
