#!/usr/bin/env bash
# End-to-end benchmarks of the built executable, as a user runs it: single views and contact-6
# sheets of generated 10,000- and 1,000,000-triangle models (binary GLB and binary STL) at
# 1024 x 1024, and a 64-pose series of the example model at 256 x 256 tiles. Each case runs
# three times; the median wall time and the median peak memory (maximum resident set size,
# from /usr/bin/time) are printed.
#
#   bench/end_to_end.sh [path/to/orvanel-render]      (default: build/src/orvanel-render)
#
# Needs python3 (model generator) and /usr/bin/time (Debian package "time").
set -euo pipefail
cd "$(dirname "$0")/.."
executable="${1:-build/src/orvanel-render}"
[ -x "$executable" ] || { echo "no executable at $executable; build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install time" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

python3 bench/make_bench_models.py "$work" 50 100 sphere-10k
python3 bench/make_bench_models.py "$work" 500 1000 sphere-1m

# A pose file of 64 poses turning the example's door pivot.
bench/door_poses.sh 64 > "$work/poses-64.json"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

run_case() {
  local name="$1"; shift
  local times=() memories=()
  for run in 1 2 3; do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$executable" "$@" >/dev/null 2>"$work/stderr.txt" || {
      echo "$name: failed"; cat "$work/stderr.txt"; return 0; }
    read -r seconds kib < "$work/time.txt"
    times+=("$seconds")
    memories+=("$kib")
  done
  local t m
  t="$(printf '%s\n' "${times[@]}" | median)"
  m="$(printf '%s\n' "${memories[@]}" | median)"
  printf '%-36s %8.2f s %8.1f MiB\n' "$name" "$t" "$(awk "BEGIN { print $m / 1024 }")"
}

echo "case                                 median wall  median peak RSS"
for model in sphere-10k sphere-1m; do
  for format in glb stl; do
    run_case "$model.$format single 1024" "$work/$model.$format" --output "$work/out/single.png" \
      --width 1024 --height 1024
    run_case "$model.$format contact-6 1024" "$work/$model.$format" --output "$work/out/sheet.png" \
      --width 1024 --height 1024 --layout contact-6
  done
done
run_case "hinged-box 64 poses, 256 tiles" examples/hinged-box.glb \
  --output-directory "$work/out/series" --pose-file "$work/poses-64.json" \
  --tile-width 256 --tile-height 256
