/*
 * Holds the zeroed race record with its 1/128 s tics; a slot counts as hidden when it is out of
 * range or empty.
 */
#include "bike/race_state.h"

static race_state make_race_state()
{
    race_state state = {};
    state.tic_length = 1.0 / 128;
    return state;
}

race_state race = make_race_state();

int slot_hidden(int slot_index)
{
    if (slot_index < 0 || slot_index >= RIDER_SLOTS) return 1;
    return race.riders[slot_index] == nullptr;
}
