#!/usr/bin/env bash
# Sets up, builds and runs Velmoor on its stock data. Arguments go to the game;
# without any it starts a race on the stock track, since there are no menus to
# start one from yet.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only the program and its stock data; scripts/test.sh builds the rest.
scripts/build.sh release velmoor
if [ "$#" -eq 0 ]; then
    set -- --track tracks/stock
fi
exec build/release/velmoor "$@"
