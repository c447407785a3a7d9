#!/usr/bin/env bash
# Runs every test program of a build whole (all its tests in one process) in a
# shuffled order, the programs side by side. Usage:
#   scripts/test_whole.sh [build folder] [jobs] [seed]
# The seed (default: one per day, printed) repeats an order that failed.
# WHOLE_SKIP names programs (e.g. "test_frontend") to leave out.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
jobs=${2:-$(nproc)}
seed=${3:-$(( $(date -u +%j) + 1 ))}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
echo "shuffle seed $seed"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0
printf '%s\n' "$build"/tests/test_* | grep -v '\.' |
  grep -v -x -F -f <(printf '%s/tests/%s\n' "$build" ${WHOLE_SKIP:-} | sed '/\/tests\/$/d'; echo /nothing) |
  xargs -P "$jobs" -I{} sh -c '"$1" --gtest_shuffle --gtest_random_seed="$2" --gtest_brief=1 > "$3/$(basename "$1").log" 2>&1 || echo "$(basename "$1")" >> "$3/failed"' sh {} "$seed" "$logs" || status=1
if [ -s "$logs/failed" ]; then
  while read -r program; do
    echo "== $program failed whole with seed $seed:"
    tail -n 60 "$logs/$program.log"
  done < "$logs/failed"
  status=1
fi
[ "$status" = 0 ] && echo "every test program passed whole and shuffled"
exit "$status"
