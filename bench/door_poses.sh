#!/usr/bin/env bash
# Prints a pose file of COUNT poses (default 64) turning the door pivot of
# examples/hinged-box.glb in steps of 1.5 degrees, for the benchmarks of pose series.
#
#   bench/door_poses.sh [COUNT] > poses.json
set -euo pipefail
count="${1:-64}"
printf '{"schema": "org.orvanel.orvanel-render.poses", "version": 1, "poses": ['
for i in $(seq 0 $((count - 1))); do
  [ "$i" -gt 0 ] && printf ', '
  printf '{"id": "p%02d", "rotations": [{"selector": "DoorPivot", "local_degrees": {"y": %s}}]}' \
    "$i" "$(awk "BEGIN { print -$i * 1.5 }")"
done
printf ']}\n'
