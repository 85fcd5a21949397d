#!/usr/bin/env bash
# Lists every path one run of orvanel-render creates, writes, renames or removes, as strace sees
# it (all threads, the driver's included), with run-specific names shortened: what the process
# writes besides its output and its import folder shows here. HOME is unset, so a library that
# looks for the user's home finds it through the password database, as under a service manager.
#
#   bench/written_paths.sh EXECUTABLE MODEL [OPTIONS...]
#
# Needs strace.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 EXECUTABLE MODEL [OPTIONS...]" >&2; exit 2; }
executable="$(realpath "$1")"
model="$(realpath "$2")"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/out"
env -u HOME -u XDG_CACHE_HOME TMPDIR="$work/tmp" LIBGL_ALWAYS_SOFTWARE=1 \
  strace -f -qq -o "$work/trace.txt" \
  -e trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir,link,linkat,symlink,symlinkat,truncate \
  "$executable" "$model" --output "$work/out/picture.png" "$@" || echo "exit status $?"
grep -E 'O_WRONLY|O_RDWR|O_CREAT|mkdir|rename|unlink|rmdir|link\(|symlink|truncate' "$work/trace.txt" |
  grep -v ' = -1 E' |
  sed -E 's/^[0-9]+ +//; s/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}/<UUID>/g' |
  sed -E "s|$work|<work>|g; s|, 0[0-7]+\)|)|; s| = [0-9]+$||" | sort | uniq -c
