// The per-tic test of whether a rider's front wheel went through one of the
// gates around its next crossing, and what a crossing does: its tic, the
// lap it may complete, the finish, the standings.
#pragma once
#include <cstdint>

struct rider_slot;

// Runs the test for one rider; the crossing number made this tic, or -1.
int32_t rider_gate_test(rider_slot* slot);

// The race tic's per-rider step after the dynamics: the line learning around
// the gate test.
void learn_lines_tic(rider_slot* slot);
