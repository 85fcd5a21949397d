#!/usr/bin/env bash
# Renders the heavy-frame models of bench/make_heavy_frames.py with one or more orvanel-render
# executables and prints two tables:
#
# 1. The three heavy cases as a user would run them (bench/hostile_models.sh: exit status,
#    processor and wall-clock seconds, peak memory, the first line of standard error).
# 2. The heaviest frames the executables draw (just under the frame's limit where there is one),
#    each interrupted DELAY seconds after the start, while it is drawn: the seconds from the
#    signal to the end of the process, how it ended, the bytes it printed on standard error and
#    whether the import folder was left behind.
#
#   bench/heavy_frames.sh EXECUTABLE [EXECUTABLE ...]
#
# Environment: MODELS (where the models are made, default /tmp/heavy-frames; made once), AS
# (address-space limit in bytes, default 8589934592), CPU (processor seconds, default 300), DELAY
# (seconds before the signal, default 3), SIGNALS (default "INT TERM").
set -uo pipefail
# Job control: background runs keep SIGINT (a non-interactive shell would start them with it
# ignored, and the program leaves a signal ignored at start ignored).
set -m
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 EXECUTABLE [EXECUTABLE ...]" >&2; exit 2; }
models="${MODELS:-/tmp/heavy-frames}"
limit_cpu="${CPU:-300}"
delay="${DELAY:-3}"
signals="${SIGNALS:-INT TERM}"
export LIBGL_ALWAYS_SOFTWARE=1

measured="obj-300k-long-triangles glb-2000-stacked-quads glb-2000-stacked-clear-quads"
interrupted="obj-20k-long-triangles glb-180-stacked-quads glb-180-stacked-clear-quads"
for name in $measured $interrupted; do
  [ -e "$models/$name" ] || python3 bench/make_heavy_frames.py "$models" "$name"
done

AS="${AS:-8589934592}" CPU="$limit_cpu" CASES="$measured" bench/hostile_models.sh "$models" "$@"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo
echo "| case | executable | signal | seconds to the end | ended by | stderr bytes | import folder left |"
echo "|---|---|---|---|---|---|---|"
for name in $interrupted; do
  model="$(find "$models/$name" -maxdepth 1 -name 'model.*' | head -n 1)"
  read -r -a options < "$models/$name/options"
  for executable in "$@"; do
    for signal in $signals; do
      rm -rf "$work/tmp" "$work/out.png"
      mkdir -p "$work/tmp"
      # The subshell sets the limit and becomes the program, so the signal reaches it directly.
      (
        ulimit -t "$limit_cpu"
        export TMPDIR="$work/tmp"
        exec "$executable" "$model" --output "$work/out.png" "${options[@]}" \
          >/dev/null 2>"$work/stderr.txt"
      ) &
      pid=$!
      sleep "$delay"
      sent="$(date +%s.%N)"
      kill -s "$signal" "$pid" 2>/dev/null
      wait "$pid"
      status=$?
      ended="$(date +%s.%N)"
      seconds="$(awk -v a="$sent" -v b="$ended" 'BEGIN { printf "%.2f", b - a }')"
      how="exit $status"
      [ "$status" -gt 128 ] && how="signal $((status - 128))"
      left=no
      [ -n "$(ls -A "$work/tmp/Orvanel3DRender" 2>/dev/null)" ] && left=yes
      echo "| $name ${options[*]} | $executable | SIG$signal | $seconds | $how | $(wc -c < "$work/stderr.txt") | $left |"
    done
  done
done
