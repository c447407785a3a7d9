// One race tic of 1/128 s: collisions ordered by speed, the world step and
// the contact group, ground wear, every rider's dynamics with the false-start
// rule, the gate test, the dirt particles, the starting gates, the clock,
// the standings and the suspension graphs, in that fixed order. The frame
// loop calls it once per tic; demo seeking calls it to run forward.
#pragma once
#include <cstdint>

struct rider_slot;

void simulate_tic();

// Sorts riders by the speed of their frame bodies, fastest first (heap sort
// with the slowest at the root).
void sort_riders_by_speed(rider_slot** riders, int32_t count);

// The false-start rule for the local rider online, before its dynamics.
void false_start_rule(rider_slot* slot);

