// Steps of start-up, the frame and shutdown whose subsystems are not
// in the program yet: the object arrays. Each keeps its place in the fixed
// order and does nothing until its subsystem takes it over.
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

// ---- Shutdown ----
// Frees the object arrays created at start-up.
void free_object_arrays();

// ---- Values the race takes over ----
// The race's lap count and the demo-recording choice of a warp restart.
extern int32_t race_laps;
