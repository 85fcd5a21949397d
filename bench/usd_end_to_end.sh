#!/usr/bin/env bash
# The whole single view (1024 x 1024) of a generated 1,000,000-triangle UV sphere as USDC and as
# USDA, against the same sphere as GLB, run as a user runs the executable. The runs of the three
# files alternate, so a loaded machine slows each alike; each file runs RUNS times (default 5).
# Prints every run's wall time and peak memory (from /usr/bin/time -v), the medians, and the
# ratio of each USD median to the GLB median (goal for USDC: at most 1.5).
#
#   bench/usd_end_to_end.sh [path/to/orvanel-render] [path/to/usd_load_benchmark] [RUNS]
#
# Defaults: build-release/src/orvanel-render and build-release/bench/usd_load_benchmark (a
# Release build: cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
cd "$(dirname "$0")/.."
executable="${1:-build-release/src/orvanel-render}"
writer="${2:-build-release/bench/usd_load_benchmark}"
runs="${3:-5}"
[ -x "$executable" ] || { echo "no executable at $executable; build first" >&2; exit 1; }
[ -x "$writer" ] || { echo "no model writer at $writer; build usd_load_benchmark" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install time" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/models"
"$writer" --write-models "$work/models"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Wall seconds and peak RSS (KiB) of one render, from /usr/bin/time -v.
measure() {
  /usr/bin/time -v -o "$work/time.txt" "$executable" "$1" --output "$work/out.png" \
    --width 1024 --height 1024 >/dev/null 2>"$work/stderr.txt" || {
    echo "$1: failed" >&2; cat "$work/stderr.txt" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0;
                 for (i = 1; i <= n; ++i) s = s * 60 + p[i]; wall = s }
              /Maximum resident set size/ { rss = $2 }
              END { print wall, rss }' "$work/time.txt"
}

declare -A times memories
for run in $(seq 1 "$runs"); do
  for format in glb usdc usda; do
    read -r seconds kib < <(measure "$work/models/sphere-1m.$format")
    times[$format]+="$seconds "
    memories[$format]+="$kib "
    printf 'run %d  %-5s %6.2f s %8.1f MiB\n' "$run" "$format" "$seconds" \
      "$(awk "BEGIN { print $kib / 1024 }")"
  done
done

echo
echo "format  median wall  median peak RSS  wall / GLB"
glb="$(printf '%s\n' ${times[glb]} | median)"
for format in glb usdc usda; do
  t="$(printf '%s\n' ${times[$format]} | median)"
  m="$(printf '%s\n' ${memories[$format]} | median)"
  printf '%-6s  %9.2f s  %11.1f MiB  %9.2f\n' "$format" "$t" "$(awk "BEGIN { print $m / 1024 }")" \
    "$(awk "BEGIN { print $t / $glb }")"
done
