// The flaggers' part of every drawn view: the start flagger walks across
// the start and waves through its five poses as the start sequence runs,
// the finish flagger shows the leader's lap state, and each track flagger
// waves its second pose while a rider is down before one of its gates.
#pragma once
#include <cstdint>

#include "race/timing_gates.h"

// Set for the gate that a downed rider is heading for (the rider's next
// gate), rebuilt by every animate_flaggers.
extern uint8_t gate_rider_down[MAX_TIMING_GATES];

// The start flagger's pose (0..4) at race time t seconds, the start sequence
// beginning at s seconds, for a walk of `walk` seconds; and how far along
// its walk it is (0..1). A walk of 0 s or less is over at once.
int32_t start_flagger_pose(double t, double s, double walk);
double start_flagger_walk(double t, double s, double walk);

// The finish flagger's pose (0 normal, 1 half-way lap, 2 last lap,
// 3 finished) for a leader that has passed `passed` gates.
int32_t finish_flagger_pose(int32_t passed);

// The per-frame step: nothing without timing gates (the flaggers keep their
// last textures and positions); texture changes pause the old animation and
// start the new one at the current tic.
void animate_flaggers();
