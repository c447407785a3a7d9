/*
 * Keeps the one race record that the bike simulation reads, with its reset, and answers two
 * questions from it: whether a slot is hidden and which timing gate a crossing belongs to.
 */
#include "bike/race_shared.h"

static race_shared make_race_shared()
{
    race_shared state = {};
    state.tic_length = 1.0 / 128;
    return state;
}

race_shared race = make_race_shared();

void reset_race_shared()
{
    race = make_race_shared();
}

int (*race_hides_rider)(int slot_index) = nullptr;

int slot_hidden(int slot_index)
{
    if (slot_index < 0 || slot_index >= RIDER_SLOTS) return 1;
    if (race.riders[slot_index] == nullptr) return 1;
    return race_hides_rider ? race_hides_rider(slot_index) : 0;
}

const timing_gate* gate_of_crossing(int32_t n)
{
    if (!race.timing_gates || race.timing_gate_count <= 0 || !race.lap_gates || n < 0) return nullptr;
    // With a first lap of 5 and a normal lap of 4, crossing 11 reads entry 5 + 6 % 4 = 7 of the
    // joined list.
    int32_t first = race.first_lap_length, normal = race.normal_lap_length;
    int32_t entry;
    if (n < first)
        entry = race.lap_gates[n];
    else if (normal > 0)
        entry = race.lap_gates[first + (n - first) % normal];
    else
        return nullptr;
    if (entry >= UNTIMED_GATE_MARK) entry -= UNTIMED_GATE_MARK;
    if (entry < 0 || entry >= race.timing_gate_count) return nullptr;
    return &race.timing_gates[entry];
}
