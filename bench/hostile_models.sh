#!/usr/bin/env bash
# Renders each hostile model written by make_hostile_models (one folder per case, the model named
# model.<format>, and optionally a file `options` of the options to render it with instead of
# --width 512 --height 512) with one or more orvanel-render executables under an address-space
# limit and a processor-time limit, and prints one table row per case and executable: exit
# status (or the signal that ended the run), processor seconds, wall-clock seconds, peak memory,
# whether the import folder was left behind, and the first line of standard error (the error, or
# the first warning).
#
#   bench/hostile_models.sh MODELS_DIR EXECUTABLE [EXECUTABLE ...]
#
# Environment: AS (address-space limit in bytes, default 4294967296), CPU (processor seconds,
# default 60), CASES (space-separated case names, default every folder of MODELS_DIR).
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 MODELS_DIR EXECUTABLE [EXECUTABLE ...]" >&2; exit 2; }
models="$(realpath "$1")"
shift
limit_as="${AS:-4294967296}"
limit_cpu="${CPU:-60}"
cases="${CASES:-$(ls "$models")}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "| case | executable | exit | CPU s | wall s | peak MiB | import folder left | standard error |"
echo "|---|---|---|---|---|---|---|---|"
for name in $cases; do
  model="$(find "$models/$name" -maxdepth 1 -name 'model.*' | head -n 1)"
  [ -n "$model" ] || continue
  options=(--width 512 --height 512)
  [ -f "$models/$name/options" ] && read -r -a options < "$models/$name/options"
  for executable in "$@"; do
    mkdir -p "$work/tmp"
    rm -rf "$work/tmp"/* "$work/out.png"
    TMPDIR="$work/tmp" LIBGL_ALWAYS_SOFTWARE=1 \
      prlimit --as="$limit_as" --cpu="$limit_cpu" \
      /usr/bin/time -v -o "$work/time.txt" \
      "$executable" "$model" --output "$work/out.png" "${options[@]}" \
      >/dev/null 2>"$work/stderr.txt"
    status=$?
    exit_text="$(grep -E 'Exit status|Command terminated by signal' "$work/time.txt" |
      sed -E 's/.*Exit status: ([0-9]+).*/\1/; s/.*terminated by signal ([0-9]+).*/signal \1/' |
      head -n 1)"
    [ -n "$exit_text" ] || exit_text="$status"
    user="$(sed -nE 's/.*User time \(seconds\): ([0-9.]+)/\1/p' "$work/time.txt")"
    system="$(sed -nE 's/.*System time \(seconds\): ([0-9.]+)/\1/p' "$work/time.txt")"
    wall="$(sed -nE 's/.*Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (.*)/\1/p' "$work/time.txt" |
      awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.1f", s }')"
    peak="$(sed -nE 's/.*Maximum resident set size \(kbytes\): ([0-9]+)/\1/p' "$work/time.txt")"
    cpu="$(awk -v u="${user:-0}" -v s="${system:-0}" 'BEGIN { printf "%.1f", u + s }')"
    mib="$(awk -v k="${peak:-0}" 'BEGIN { printf "%d", k / 1024 }')"
    left=no
    if [ -n "$(ls -A "$work/tmp/Orvanel3DRender" 2>/dev/null)" ]; then
      left=yes
    fi
    message="$(sed -e 's/^orvanel-render: //' "$work/stderr.txt" | head -n 1 | cut -c1-200)"
    warnings="$(grep -c '^orvanel-render: warning' "$work/stderr.txt")"
    [ "$warnings" -gt 1 ] && message="$message (+$((warnings - 1)) more warnings)"
    echo "| $name | $executable | $exit_text | $cpu | ${wall:-?} | $mib | $left | ${message//|/\\|} |"
  done
done
