// A track's course: its timing gates (checkpoints), the first-lap and the
// normal-lap lists of gate indexes, and its starting positions, all read
// from the track's "timing_gates" file. A rider's crossings are numbered 0,
// 1, 2, ... in course order: crossing c is of first-lap entry c while c < F,
// else of normal-lap entry (c - F) mod N; lap k ends at crossing
// F + N (k - 1) - 1.
#pragma once
#include <cstdint>

#include "bike/race_shared.h"
#include "race/race_state.h"

enum { MAX_TIMING_GATES = 1024, MAX_LAP_ENTRIES = 1024 };

struct lap_table {
    int32_t gate_count; // 0: the track has no timing
    int32_t entries[2 * MAX_LAP_ENTRIES]; // the first-lap list, then the normal-lap list
    int32_t first_length; // F
    int32_t normal_length; // N
    int32_t first_segments; // entries that start a racing-line segment
    int32_t normal_segments;
};

// The track's course: its gates, its lap lists, and the indexes of the gate
// statues that exist (for the bike's gate contacts), which `race` points at.
struct course_record {
    timing_gate timing_gates[MAX_TIMING_GATES];
    lap_table laps;
    int32_t gate_statue_indexes[START_GATES];
};
extern course_record track_course;

// Reads the file ("@" + folder + "/timing_gates"); a file that is missing or
// wrong leaves the track without timing (errors name the file in the log and
// on standard error), the starting positions read so far stay. The gate
// statues are created on the way. 0 when the file is there but damaged (its
// words or numbers are not where they belong), else 1: also for a missing
// file and for a course too short to time.
int read_timing_gates(const char* path);

// No gates, no lists, no starting positions.
void clear_timing_gates();

// The course is timed: gates and both lists.
int track_has_timing();

// The list entry of crossing c (c >= 0), the untimed mark included.
int32_t crossing_entry(int32_t c);
// The gate of crossing c, the mark taken off.
const timing_gate* crossing_gate(int32_t c);
// Crossing c ends a lap.
int crossing_completes_lap(int32_t c);
// The crossing that ends lap k (k >= 1).
int32_t lap_end_crossing(int32_t k);
