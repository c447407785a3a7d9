// A rider's timing: the crossings it has made and their tics, laps and lap
// times, finishing, the too-slow rule for remote riders and the penalty for
// cutting the course. Without timing on the track every answer is 0 or false.
#pragma once
#include <cstdint>

struct rider_slot;

// More crossings than any race has; a crossing number beyond it (from a
// damaged demo or a server) is refused rather than grown into.
const int32_t MAX_GATE_CROSSINGS = 65536;

int32_t rider_gates_passed(const rider_slot* slot);
// Tic of crossing c, -1 when c is outside the list or the crossing was not made.
int32_t rider_gate_time(const rider_slot* slot, int32_t c);
// Stores the tic of crossing c, growing the list with -1 entries.
void rider_record_gate_time(rider_slot* slot, int32_t c, int32_t tic);
// Cuts the crossings back to c.
void rider_truncate_timing(rider_slot* slot, int32_t c);

int32_t rider_laps_completed(const rider_slot* slot);
// Seconds of lap n (n < 0: the last lap completed); 0 when not timed.
float rider_lap_time(const rider_slot* slot, int32_t n);
// Tics of lap n, or 0 (the same rule in whole tics).
int32_t rider_lap_tics(const rider_slot* slot, int32_t n);
// The fastest non-zero lap from lap 2 on (the earlier on ties); 0 for a rider
// with at most one lap, 2 for exactly two.
int32_t rider_best_lap(const rider_slot* slot);

int rider_is_finished(rider_slot* slot);
int rider_too_slow(const rider_slot* slot);
// Tics added to a rider's time for the stretches of course it skipped.
int32_t cut_course_penalty(const rider_slot* slot);
