// The race HUD over the 3D view: the results table once riders finish (with
// the total race time and the penalties of an officially finished race), the
// status lines the player switched on (frame rate, race time, ping, speed,
// render statistics, the sticky dab) and the newest console messages until
// they expire. Drawn after the scene in a layout of 50 lines per window
// height. Main thread only.
#pragma once
#include <cstdint>

// The render statistics lines: off until switched on, which zeroes the
// maxima the lines show beside the current counts.
extern int32_t render_stats_shown;
void show_render_statistics();

// The HUD of the viewed slot (any slot number; an empty one shows no speed).
void draw_race_hud(int32_t slot);
