#!/usr/bin/env bash
# Sets up, builds and runs Velmoor on its stock data. Arguments go to the game;
# without any it starts on the title screen with the main menu open.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only the program and its stock data; scripts/test.sh builds the rest.
scripts/build.sh release velmoor
exec build/release/velmoor "$@"
