#!/usr/bin/env bash
# Sets up, builds and runs every test: once in the optimised build and once
# under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Everything that needs a window or sound runs headless.
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
jobs=$(nproc)
# Huge requests must come back as NULL so the out-of-memory paths can be
# tested; leaks are tracked by the program's own allocation checker (the GL
# driver's own allocations would drown the sanitizer's leak report).
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1

for kind in release asan; do
  echo "== $kind build"
  scripts/build.sh "$kind"
  echo "== $kind tests"
  ctest --test-dir "build/$kind" --output-on-failure -j "$jobs" --timeout 600
done

# CTest gives every test a process of its own; a program run whole, in a
# shuffled order, also shows state one test leaves for the next.
# A fixed order, so a run here repeats on every machine.
echo "== release test programs, whole and shuffled"
scripts/test_whole.sh build/release "$jobs" 1

echo "== fuzz targets"
scripts/fuzz.sh
