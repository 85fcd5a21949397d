#!/usr/bin/env bash
# Runs one or two orvanel-render executables on hostile inputs (bench/make_hostile_inputs.py)
# and on interrupted runs, each under `prlimit --as=4294967296 --cpu=60`, and prints one table
# row per case and executable: processor seconds, peak memory, exit status, the first line of
# standard error, what was left in the import folder's parent and whether an output appeared.
#
#   bench/hostile_inputs.sh EXECUTABLE [EXECUTABLE ...]
#
# Environment: INPUTS (where the inputs are made, default /tmp/hostile-inputs; made once),
# CASES (names to run, default all). Needs root for the small tmpfs of the full-TMPDIR case.
set -uo pipefail
# Job control: background runs keep SIGINT (a non-interactive shell would start them with it
# ignored).
set -m
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 EXECUTABLE [EXECUTABLE ...]" >&2; exit 2; }
inputs="${INPUTS:-/tmp/hostile-inputs}"
cases="${CASES:-usdz-shared-crc deep-textures deep-usd-tree sparse-texture tmpdir-full large-obj-sigint
  single-view-sigterm second-signal sighup gltf-folder-uri}"
export LIBGL_ALWAYS_SOFTWARE=1

mkdir -p "$inputs"
for input in usdz-shared-crc deep-textures deep-usd-tree sparse-texture unused-texture large-obj \
             gltf-folder-uri; do
  [ -e "$inputs/$input" ] || python3 bench/make_hostile_inputs.py "$inputs" "$input"
done
python3 - "$inputs/hinged-box.glb" <<'EOF'
import shutil, sys
shutil.copy("examples/hinged-box.glb", sys.argv[1])
EOF

work="$(mktemp -d)"
cleanup() {
  mountpoint -q "$work/small" && umount "$work/small"
  rm -rf "$work"
}
trap cleanup EXIT

# run_case EXECUTABLE CASE: prints one row.
run_case() {
  local executable="$1" name="$2" tmp="$work/tmp" output="$work/out.png" signal="" delay=""
  local repeat=0 args=()
  rm -rf "$tmp" "$output" && mkdir -p "$tmp"
  case "$name" in
    usdz-shared-crc) args=("$inputs/usdz-shared-crc/model.usdz") ;;
    deep-textures) args=("$inputs/deep-textures/model.stl") ;;
    deep-usd-tree) args=("$inputs/deep-usd-tree/model.usda") ;;
    sparse-texture) args=("$inputs/sparse-texture/model.stl") ;;
    tmpdir-full)
      mkdir -p "$work/small"
      mountpoint -q "$work/small" || mount -t tmpfs -o size=4m tmpfs "$work/small"
      rm -rf "$work/small"/* && tmp="$work/small"
      args=("$inputs/unused-texture/model.stl") ;;
    large-obj-sigint) args=("$inputs/large-obj/model.obj"); signal=INT; delay=3 ;;
    single-view-sigterm)
      args=("$inputs/hinged-box.glb" --background transparent --width 8192 --height 2048)
      signal=TERM; delay=0.5 ;;
    second-signal) args=("$inputs/large-obj/model.obj"); signal=INT; delay=3; repeat=3 ;;
    sighup) args=("$inputs/large-obj/model.obj"); signal=HUP; delay=3 ;;
    gltf-folder-uri) args=("$inputs/gltf-folder-uri/model.gltf") ;;
    *) echo "unknown case $name" >&2; return ;;
  esac
  local started
  started=$(date +%s.%N)
  TMPDIR="$tmp" /usr/bin/time -v -o "$work/time.txt" \
    prlimit --as=4294967296 --cpu=60 "$executable" "${args[0]}" --output "$output" "${args[@]:1}" \
    >"$work/stdout.txt" 2>"$work/stderr.txt" &
  local pid=$! after=""
  if [ -n "$signal" ]; then
    sleep "$delay"
    # The renderer is the child of prlimit, which runs it through exec: the same process.
    local target
    target=$(pgrep -P "$pid" | head -1)
    kill -s "$signal" "$target" 2>/dev/null
    local signalled
    signalled=$(date +%s.%N)
    for ((i = 0; i < repeat; ++i)); do sleep 0.05; kill -s "$signal" "$target" 2>/dev/null; done
  fi
  wait "$pid"
  local ended
  ended=$(date +%s.%N)
  [ -n "$signal" ] && after=$(printf '%.2f s after the signal' "$(echo "$ended - $signalled" | bc)")
  local cpu memory status message left written
  cpu=$(awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} END {printf "%.2f", u + s}' "$work/time.txt")
  memory=$(awk -F': ' '/Maximum resident/ {printf "%.0f MB", $2 / 1024}' "$work/time.txt")
  status=$(awk -F': ' '/Exit status/ {print $2}' "$work/time.txt")
  grep -q "Command terminated by signal" "$work/time.txt" &&
    status="killed ($(sed -n 's/.*terminated by signal \([0-9]*\).*/signal \1/p' "$work/time.txt"))"
  message=$(grep -v '^$' "$work/stderr.txt" | head -2 | cut -c1-150 | tr '\n' '|')
  left=$(find "$tmp" -mindepth 2 2>/dev/null | wc -l)
  written=no
  [ -e "$output" ] && written=yes
  printf '| %s | %s | %s s | %s | %s | %s | %s | %s | %s |\n' "$name" "$(basename "$(dirname "$executable")")/$(basename "$executable")" \
    "$cpu" "$memory" "$status" "$message" "$left entries" "$written" "$after"
}

echo "| case | executable | CPU | peak memory | exit | standard error | left in TMPDIR | output | ends |"
echo "|---|---|---|---|---|---|---|---|---|"
for name in $cases; do
  for executable in "$@"; do
    run_case "$(realpath "$executable")" "$name"
  done
done
