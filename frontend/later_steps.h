// Steps of start-up, the frame, the tic and shutdown whose subsystems are not
// in the program yet: time trials and the object arrays. Each keeps its place
// in the fixed order and does nothing (or answers "not ready") until its
// subsystem takes it over.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

// ---- Start-up ----
// Creates the statue grid, camera keyframe, track camera and position log
// arrays, each with room for 16 entries.
void create_object_arrays();

// ---- The frame ----
// The track script's frame handler, once per drawn view (script/script_host.cpp).
void script_frame();

// ---- What the input dispatch hands on ----
struct track_camera;
// Puts the time-trial rider back on the course `restart_distance` gates
// before the finish line.
void restart_time_trial(int32_t restart_distance);

// ---- What the menus start ----
// 1 once time trials run; until then the Time Trial screen says so.
int time_trials_ready();

// ---- Shutdown ----
// Frees the object arrays created at start-up.
void free_object_arrays();

// ---- Values the race takes over ----
// The race's lap count and the demo-recording choice of a warp restart.
extern int32_t race_laps;
