#!/usr/bin/env bash
# Compares what drawing costs two orvanel-render executables on ordinary models: processor
# seconds (user + system, all threads) of single views and contact-6 sheets at 1024 x 1024 of a
# closed sphere of 10,000 and of 1,000,000 triangles (GLB), of the two-cylinder engine and the
# teapots of Debian's assimp-testmodels, and of a 64-pose series of the example model. Each case
# runs once per executable as a warm-up, then REPEAT rounds (default 5) in which the executables
# take turns; the medians are printed with the ratio NEW / OLD. Taking turns keeps the ratio
# steady on a machine whose load changes.
#
#   bench/frame_cost.sh OLD NEW
#
# Needs python3 (model generator) and /usr/bin/time (Debian package "time").
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 OLD NEW" >&2; exit 2; }
old="$(realpath "$1")"
new="$(realpath "$2")"
repeat="${REPEAT:-5}"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install time" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp" LIBGL_ALWAYS_SOFTWARE=1
mkdir -p "$TMPDIR"
python3 bench/make_bench_models.py "$work" 50 100 sphere-10k glb >/dev/null
python3 bench/make_bench_models.py "$work" 500 1000 sphere-1m glb >/dev/null
bench/door_poses.sh 64 > "$work/poses-64.json"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# cpu_seconds EXECUTABLE ARGUMENTS...: the processor seconds of one run.
cpu_seconds() {
  rm -rf "$work/out"
  mkdir -p "$work/out"
  /usr/bin/time -f "%U %S" -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "failed: $*" >&2; cat "$work/stderr.txt" >&2; }
  awk '{ printf "%.2f\n", $1 + $2 }' "$work/time.txt"
}

run_case() {
  local name="$1"; shift
  local olds=() news=()
  cpu_seconds "$old" "$@" >/dev/null
  cpu_seconds "$new" "$@" >/dev/null
  for _ in $(seq "$repeat"); do
    olds+=("$(cpu_seconds "$old" "$@")")
    news+=("$(cpu_seconds "$new" "$@")")
  done
  local o n
  o="$(printf '%s\n' "${olds[@]}" | median)"
  n="$(printf '%s\n' "${news[@]}" | median)"
  printf '| %s | %.2f | %.2f | %.3f |\n' "$name" "$o" "$n" "$(awk "BEGIN { print $n / $o }")"
}

engine=/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb
teapots=/usr/share/assimp/models/Collada/teapots.DAE
echo "| case | OLD CPU s | NEW CPU s | NEW / OLD |"
echo "|---|---|---|---|"
for model in "$work/sphere-10k.glb" "$work/sphere-1m.glb" "$engine" "$teapots"; do
  [ -f "$model" ] || continue
  label="$(basename "$model")"
  run_case "$label single" "$model" --output "$work/out/single.png"
  run_case "$label contact-6" "$model" --output "$work/out/sheet.png" --layout contact-6
done
run_case "hinged-box 64 poses, 256 tiles" examples/hinged-box.glb \
  --output-directory "$work/out/series" --pose-file "$work/poses-64.json" \
  --tile-width 256 --tile-height 256
