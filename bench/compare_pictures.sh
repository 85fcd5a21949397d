#!/usr/bin/env bash
# Renders a set of models with two orvanel-render executables and compares the PNG bytes: every
# model file of Debian's assimp-testmodels, the glTF, USD and SCN fixtures in ../shared/fixtures
# and the benchmark spheres of 1,000,000 triangles (MODELS, default /tmp/bm), each as a single
# view and as a contact-6 sheet at 512 x 512. A change that must leave pictures alone has to
# report no differences. Cases that fail with both executables are skipped; a case that fails
# with only one of them counts as a difference.
#
#   bench/compare_pictures.sh OLD NEW
#
# Environment: JOBS (parallel renders, default 2), MODELS (folder of sphere-1m.* files),
# KEEP (a folder to keep the differing pictures in).
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 OLD NEW" >&2; exit 2; }
old="$(realpath "$1")"
new="$(realpath "$2")"
for executable in "$old" "$new"; do
  [ -x "$executable" ] || { echo "no executable at $executable" >&2; exit 2; }
done
jobs="${JOBS:-2}"
models="${MODELS:-/tmp/bm}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp"

{
  find /usr/share/assimp/models ../shared/fixtures -type f \
    \( -iname '*.fbx' -o -iname '*.obj' -o -iname '*.dae' -o -iname '*.scn' -o -iname '*.usd' \
       -o -iname '*.usda' -o -iname '*.usdc' -o -iname '*.usdz' -o -iname '*.gltf' \
       -o -iname '*.glb' -o -iname '*.stl' -o -iname '*.ply' \) 2>/dev/null || true
  find "$models" -maxdepth 1 -name 'sphere-1m.*' 2>/dev/null || true
} | sort > "$work/models.txt"

# compare_case INDEX MODEL LAYOUT: prints "same", "skipped" or "differs MODEL LAYOUT".
compare_case() {
  local index="$1" model="$2" layout="$3" status=()
  for side in old new; do
    local executable="$old"
    [ "$side" = new ] && executable="$new"
    if TMPDIR="$work/tmp" LIBGL_ALWAYS_SOFTWARE=1 timeout 300 "$executable" "$model" \
         --output "$work/$index-$side.png" --width 512 --height 512 --layout "$layout" \
         >/dev/null 2>&1; then
      status+=(ok)
    else
      status+=(failed)
    fi
  done
  if [ "${status[0]}" = failed ] && [ "${status[1]}" = failed ]; then
    echo skipped
  elif [ "${status[0]}" = ok ] && [ "${status[1]}" = ok ] &&
       cmp -s "$work/$index-old.png" "$work/$index-new.png"; then
    echo same
  else
    echo "differs $model $layout (old ${status[0]}, new ${status[1]})"
    if [ -n "${KEEP:-}" ]; then
      mkdir -p "$KEEP"
      cp "$work/$index-old.png" "$KEEP/$index-old.png" 2>/dev/null || true
      cp "$work/$index-new.png" "$KEEP/$index-new.png" 2>/dev/null || true
    fi
  fi
  rm -f "$work/$index-old.png" "$work/$index-new.png"
}
export -f compare_case
export old new work

awk '{ print NR "-s\t" $0 "\tsingle"; print NR "-c\t" $0 "\tcontact-6" }' "$work/models.txt" |
  xargs -P "$jobs" -d '\n' -n 1 bash -c 'IFS=$'"'"'\t'"'"' read -r i m l <<< "$1"; compare_case "$i" "$m" "$l"' _ \
  > "$work/results.txt"

grep '^differs' "$work/results.txt" || true
echo "models: $(wc -l < "$work/models.txt"); pictures compared: $(grep -c -e '^same' -e '^differs' "$work/results.txt"); identical: $(grep -c '^same' "$work/results.txt" || true); different: $(grep -c '^differs' "$work/results.txt" || true); failed with both (skipped): $(grep -c '^skipped' "$work/results.txt" || true)"
! grep -q '^differs' "$work/results.txt"
