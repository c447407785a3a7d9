// The line library learns while races run. Human riders are sampled every
// 32 tics into two recording buffers that alternate by segment parity; when
// such a rider completes a timed segment cleanly, the samples of the segment
// before it become a candidate line for that segment, taken when its time
// over that segment and the next is competitive with the line it would
// replace. Robots report back on the lines they drove: a segment completed
// on the line adds a success with its times, a stop or leaving the line adds
// a failure. Judging is one segment late, so that every line gets its time
// over two segments. Runs inside the race tic around the gate test
// (race/gate_test.h). Main thread only.
#pragma once
#include <cstdint>

struct rider_slot;

// Before the gate test: the human rider's sample on every 32nd tic, and a
// rider's stop (stopped state 1 becomes 2) charged to the robot's lines.
void learn_lines_sample(rider_slot* slot);

// Crossing `crossing` was just made at `offset` from the rider's gate count
// (gates passed is already the crossing): taints the segment a stop was in,
// and at the end of a timed segment judges the segment before it.
void learn_lines_crossing(rider_slot* slot, int32_t crossing, int32_t offset);

// The robot just finished its race: it slows toward a quarter of the
// recorded speed over the rest of its buffer.
void slow_down_after_finish(rider_slot* slot);

// Adds a failure to the line the robot picked for the running segment of
// crossing count n, and forgets that pick so it is not charged twice.
void charge_line_failure(rider_slot* slot, int32_t n);

// The three latest timed segment boundaries at or before course position c
// (u[2] = c) and their crossing tics, -1 for a boundary or tic that is not
// there (t[0] is 0 without a u[0]).
struct segment_bounds {
    int32_t u[3];
    int32_t t[3];
    int complete; // every crossing from max(u0, 0) up to u2 has its tic
};
segment_bounds find_segment_bounds(const rider_slot* slot, int32_t c);
