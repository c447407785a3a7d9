// Steps of start-up, the frame, the tic and shutdown whose subsystems are not
// in the program yet: time trials, points series and the network client's
// messages.
// Each keeps
// its place in the fixed order and does nothing (or answers "not ready")
// until its subsystem takes it over.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

// ---- Start-up ----
// Reads one points series file into the next series record; 1 when read.
int read_points_series(const char* name);
// Creates the statue grid, camera keyframe, track camera and position log
// arrays, each with room for 16 entries.
void create_object_arrays();

// ---- The frame ----
// The track script's frame handler, once per drawn view (script/script_host.cpp).
void script_frame();
// The name of the points-series event being raced, or NULL.
const char* running_series_event_name();

// ---- What the input dispatch hands on ----
struct track_camera;
// Puts the time-trial rider back on the course `restart_distance` gates
// before the finish line.
void restart_time_trial(int32_t restart_distance);

// ---- What the menus start ----
// 1 once time trials run; until then the Time Trial screen says so.
int time_trials_ready();
// 1 once points series races run; until then the series screens say so.
int series_races_ready();
// Builds the grid of the selected series' next event and starts its race;
// 0 when none was started.
int start_next_series_event();

// ---- Shutdown ----
// Frees the object arrays created at start-up.
void free_object_arrays();

// ---- Values the race takes over ----
// The race's lap count and the demo-recording choice of a warp restart.
extern int32_t race_laps;
