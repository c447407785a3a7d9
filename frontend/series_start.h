// Starting the next event of the selected points series: the race takes the
// event's track, length, laps and the series' robot skill on the grid the
// series builds from the last event's places. Like every start from the
// menus it leaves a race server first. Main thread only.
#pragma once
#include <cstdint>

// Builds the grid of the selected series' next event and starts its race;
// 0 when every event has been run (nothing is started).
int start_next_series_event();
