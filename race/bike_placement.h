// Where each rider of the grid stands at the start and how its bike is set
// down there: places in rows behind the starting gates (or along the middle
// of a track without gates), the bike names of older grids mapped onto the
// current models, and the set-down that lifts a bike until it clears the
// ground.
#pragma once
#include <cstdint>

#include "race/race_state.h"

struct rider_slot;
struct terrain;

// A place on the grid: position on the ground and heading (radians about +Y;
// a bike faces its local -Z axis).
struct grid_place {
    float x, z, heading;
};

// Place number k: with n gates, row k / n behind gate k mod n, the rows
// 10 ft apart and the first 0.625 ft behind the gate; without gates, a line
// along the middle of the terrain 5 ft apart, facing heading 0.
grid_place grid_place_of(int32_t k, const start_gate* gates, int32_t n, float extent);
// The place of a rider in warm-up on a server: just behind the first gate,
// or the middle of the terrain without gates.
grid_place warm_up_place(const start_gate* gates, int32_t n, float extent);
// The place number on a server of the c-th remote or replayed rider, with
// the local player on place p: after the first row, skipping p.
int32_t online_place_number(int32_t n, int32_t c, int32_t p);

// The current model for a bike name that older grids and files use
// ("crf250" -> "crf250(2008)" and the like); other names unchanged.
const char* current_bike_name(const char* name);

// How far the set-down lifts a bike before it gives up: 400 steps of a
// quarter foot, 100 ft.
const int32_t SET_DOWN_STEPS = 400;
const float SET_DOWN_STEP = 0.25f;

// Puts the rider in its start pose on the place, at the raw height element
// under it, then lifts it a quarter foot at a time until no part touches the
// ground. 1 once clear; 0 (the rider left at the highest try) when it still
// touches after SET_DOWN_STEPS lifts.
int set_down_rider(rider_slot* slot, const terrain* ground, const grid_place& place);
