// What the front end hands the race grid before a reset: the local player's
// rider from the Bike Setup settings, and the grid of the New Race screen's
// starting line.
#pragma once
#include <cstdint>

#include "bike/rider_slot.h"

// The player's bike, number, name and appearance textures (and the practice
// option) become the grid's local player. The texts stay the settings' own,
// which outlive the reset.
void hand_player_to_race_grid();
// The race grid of the starting line: entry g (0..39) is the code chosen at
// Gate g + 1, the other entries 0.
void starting_line_grid(int32_t grid[RIDER_SLOTS]);
