#!/usr/bin/env bash
# Compares orvanel-render with a peer viewer that also writes PNG files (Debian's f3d, on the
# same software rasteriser under Xvfb) on closed UV spheres of 1,000,000 and 4,000,000 triangles
# in GLB, binary FBX, binary STL, binary PLY and OBJ: wall time, processor time (user + system,
# all threads) and peak memory (maximum resident set size, GNU time) of one 1024 x 1024 view, and
# of our contact-6 sheet. Each case first runs every program once as a warm-up, then REPEAT
# rounds (default 3) in which the programs take turns; medians are printed, with our/peer
# ratios, contact-6/single ratios and 4M/1M growth. Taking turns keeps the ratios steady on a
# machine whose load changes; the wall times themselves still follow the load.
#
#   bench/compare_with_peer.sh [path/to/orvanel-render]     (default: build-rel/src/orvanel-render)
#
# Environment: REPEAT (runs per case), SIZES (default "1m 4m"; "16m" too), FORMATS (default
# "glb fbx stl ply obj"), MODELS (a folder to keep the generated models in between runs),
# BEFORE (a second orvanel-render, run on the same cases for a before/after comparison).
#
# Installs what it needs for itself from Debian (f3d, xvfb, time); none of it is a dependency of
# the program. Needs python3 for the model generator.
set -euo pipefail
cd "$(dirname "$0")/.."
executable="$(realpath "${1:-build-rel/src/orvanel-render}")"
[ -x "$executable" ] || { echo "no executable at $executable; build first" >&2; exit 1; }
repeat="${REPEAT:-3}"
sizes="${SIZES:-1m 4m}"
formats="${FORMATS:-glb fbx stl ply obj}"

missing=()
command -v f3d >/dev/null || missing+=(f3d)
command -v Xvfb >/dev/null || missing+=(xvfb)
[ -x /usr/bin/time ] || missing+=(time)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null
  else
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" >/dev/null
  fi
fi

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/out"
models="${MODELS:-$work/models}"
mkdir -p "$models"

# One display server for every peer run, so that its memory is not counted as the peer's.
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1280x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1
export LIBGL_ALWAYS_SOFTWARE=1

for size in $sizes; do
  case "$size" in
    1m) rings=501 segments=1000 ;;
    4m) rings=1001 segments=2000 ;;
    16m) rings=2001 segments=4000 ;;
    *) echo "unknown size $size (1m, 4m or 16m)" >&2; exit 1 ;;
  esac
  for format in $formats; do
    [ -s "$models/sphere-$size.$format" ] ||
      python3 bench/make_bench_models.py "$models" "$rings" "$segments" "sphere-$size" "$format"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# command_of KIND FORMAT SIZE: sets `command` to one program's run on one case (KIND:
# ours-single, ours-contact6, before-single, before-contact6, peer-single).
command_of() {
  local model="$models/sphere-$3.$2" single=(--output "$work/out/a.png" --width 1024 --height 1024)
  case "$1" in
    ours-single) command=("$executable" "$model" "${single[@]}") ;;
    ours-contact6) command=("$executable" "$model" "${single[@]}" --layout contact-6) ;;
    before-single) command=("$BEFORE" "$model" "${single[@]}") ;;
    before-contact6) command=("$BEFORE" "$model" "${single[@]}" --layout contact-6) ;;
    peer-single) command=(env DISPLAY="$display" f3d "$model" --output "$work/out/a.png"
      --resolution 1024,1024) ;;
  esac
}

# measure KIND FORMAT SIZE: one timed run; appends "seconds KiB cpu-seconds" to the case's
# samples, or marks the case failed.
measure() {
  local samples="$work/samples/$1 $2 $3" command
  command_of "$@"
  rm -rf "$work/out" && mkdir -p "$work/out"
  if ! /usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" "${command[@]}" >/dev/null \
       2>"$work/stderr.txt" || [ -z "$(ls "$work/out")" ]; then
    echo "$1 $2 $3 failed: $(tail -n 3 "$work/stderr.txt" | tr '\n' ' ')" >&2
    touch "$samples.failed"
    return 0
  fi
  read -r seconds kib user system < "$work/time.txt"
  echo "$seconds $kib $(awk "BEGIN { print $user + $system }")" >> "$samples"
}

kinds=(ours-single ours-contact6)
[ -n "${BEFORE:-}" ] && kinds+=(before-single before-contact6)
kinds+=(peer-single)

# Per case: one warm-up run of every program (not counted, it fills the page cache and the
# shader caches), then REPEAT rounds in which the programs take turns, so that a change in the
# machine's load falls on all of them alike; medians of the rounds.
mkdir -p "$work/samples"
results="$work/results.txt"
for size in $sizes; do
  for format in $formats; do
    for kind in "${kinds[@]}"; do
      command_of "$kind" "$format" "$size"
      "${command[@]}" >/dev/null 2>&1 || true
    done
    for _ in $(seq "$repeat"); do
      for kind in "${kinds[@]}"; do
        measure "$kind" "$format" "$size"
      done
    done
    for kind in "${kinds[@]}"; do
      samples="$work/samples/$kind $format $size"
      if [ -e "$samples.failed" ] || [ ! -s "$samples" ]; then
        echo "$kind $format $size failed" | tee -a "$results"
        continue
      fi
      echo "$kind $format $size $(cut -d' ' -f1 "$samples" | median)" \
        "$(cut -d' ' -f2 "$samples" | median) $(cut -d' ' -f3 "$samples" | median)" |
        tee -a "$results"
    done
  done
done

echo
awk -v sizes="$sizes" -v formats="$formats" '
  $NF != "failed" { k = $1 " " $2 " " $3; t[k] = $4; m[k] = $5 / 1024; c[k] = $6 }
  function cell(kind, f, s) { return (kind " " f " " s) in t }
  function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
  END {
    split(sizes, S, " "); split(formats, F, " ")
    printf "%-4s %-3s | %7s %7s %5s | %7s %7s %5s | %8s %8s %5s | %7s %7s | %5s %5s", "fmt",
      "size", "ours s", "peer s", "t/p", "ours cpu", "peer cpu", "c/p", "ours MiB", "peer MiB",
      "m/p", "c6 s", "c6 MiB", "c6/1t", "c6/1m"
    if (("before-single " F[1] " " S[1]) in t) printf " | %8s %8s %8s", "before s", "bef cpu", "bef MiB"
    printf "\n"
    for (i = 1; i in F; i++) for (j = 1; j in S; j++) {
      f = F[i]; s = S[j]; o = "ours-single " f " " s; p = "peer-single " f " " s
      k6 = "ours-contact6 " f " " s; b = "before-single " f " " s
      printf "%-4s %-3s | %7.2f %7.2f %5s | %7.2f %7.2f %5s | %8.1f %8.1f %5s | %7.2f %7.1f | %5s %5s",
        f, s, t[o], t[p], ratio(t[o], t[p]), c[o], c[p], ratio(c[o], c[p]), m[o], m[p],
        ratio(m[o], m[p]), t[k6], m[k6], ratio(t[k6], t[o]), ratio(m[k6], m[o])
      if (b in t) printf " | %8.2f %8.2f %8.1f", t[b], c[b], m[b]
      printf "\n"
    }
    if (S[2] != "") {
      printf "\ngrowth %s/%s of our single view: wall, processor time, memory\n", S[2], S[1]
      for (i = 1; i in F; i++) {
        f = F[i]; a = "ours-single " f " " S[1]; z = "ours-single " f " " S[2]
        printf "%-4s %5s %5s %5s\n", f, ratio(t[z], t[a]), ratio(c[z], c[a]), ratio(m[z], m[a])
      }
    }
  }' "$results"
