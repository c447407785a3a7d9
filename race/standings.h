// The running order of the race and its final results. Rows order more gates
// passed first, then the earlier last crossing, then the lower slot. The
// first row of the running standings is the leader the timing rules measure
// against.
#pragma once
#include <cstdint>

#include "bike/rider_slot.h"

struct standings_entry {
    int32_t slot;
    int32_t gates_passed;
    int32_t tic; // of the last crossing, 0 before the first; results add the penalty
};

extern standings_entry standings[RIDER_SLOTS];
extern standings_entry final_results[RIDER_SLOTS];
extern int32_t standings_count; // rows of both tables at the last update

// Rebuilds the standings, fixes a timed race's half-way and finishing laps,
// and closes the race once every rider that counts has finished: final
// results with penalties, "@results.txt", the points series. Returns the
// race-finished flag.
int update_standings();
// The race-finished flag when set, else update_standings.
int refresh_standings();

// Gap in tics from row a to row b of a table of `count` rows (the HUD's).
int32_t standings_gap(const standings_entry* table, int32_t count, int32_t a, int32_t b);

// Sorts rows into the standings order (heap sort in place).
void sort_standings(standings_entry* rows, int32_t count);

// The leader's row, or NULL before the first update.
const standings_entry* standings_leader();
