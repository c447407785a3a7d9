#!/usr/bin/env bash
# Builds Velmoor. Usage: scripts/build.sh [release|asan] [target...]
#   release  optimised with debug info, into build/release (the default)
#   asan     address and undefined-behaviour sanitizers, with clang, into
#            build/asan; it carries the libFuzzer targets too
# Without targets everything is built (the tests and benchmarks too); the
# target "velmoor" is the program with its stock data.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  # Light optimisation keeps the sanitized tests quick without hiding what
  # the sanitizers see; line tables are enough for their reports.
  asan)    flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                  "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only"
                  -DVELMOOR_SANITIZE=ON -DVELMOOR_FUZZ=ON -DVELMOOR_BENCH=OFF) ;;
  *) echo "unknown build kind '$kind' (release or asan)" >&2; exit 2 ;;
esac
# The sanitizer build takes the stock lines the optimised build rode, when it
# has them, rather than riding them again many times slower.
if [ "$kind" = asan ] && [ -f build/release/data/tracks/stock/lines_expert ]; then
  flags+=(-DVELMOOR_STOCK_LINES_FROM="$PWD/build/release/data")
else
  flags+=(-DVELMOOR_STOCK_LINES_FROM=)
fi
# A sanitizer tree configured with another compiler is made afresh.
if [ "$kind" = asan ] && [ -f build/asan/CMakeCache.txt ] &&
   ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build/asan/CMakeCache.txt; then
  rm -rf build/asan
fi
cmake -S . -B "build/$kind" -G Ninja "${flags[@]}" >/dev/null
if [ "$#" -gt 0 ]; then
  cmake --build "build/$kind" --target "$@"
else
  cmake --build "build/$kind"
fi
