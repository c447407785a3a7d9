#!/usr/bin/env bash
# Sets up, builds and runs Velmoor on its stock data. Arguments go to the game;
# without any it starts on the title screen with the main menu open.
set -euo pipefail
cd "$(dirname "$0")/.."
# Their messages go to standard error: the game's standard output carries
# the frames of --record-video.
scripts/setup.sh >&2
# Only the program and its stock data; scripts/test.sh builds the rest.
scripts/build.sh release velmoor >&2
exec build/release/velmoor "$@"
