// Rebuilding history-driven riders and judging whether they are current.
#include "race/rider_history.h"

#include "bike/frame_replay.h"
#include "bike/state_history.h"
#include "race/demo_file.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/standings.h"

// Installs the hide test during static initialization, with no call needed from elsewhere.
static const bool hider_installed = [] {
    race_hides_rider = race_rider_hidden;
    return true;
}();

void reset_slot_histories()
{
    (void)hider_installed;
    clear_state_histories();
    for (state_history& h : state_histories) {
        h.last_update = 0;
        h.ping = 0;
    }
    race_status.grid_position = WARM_UP_POSITION;
}

void apply_history_riders(int32_t tic)
{
    race_hides_rider = race_rider_hidden;
    const int version = demo_playback_version();
    for (int32_t s = 0; s < RIDER_SLOTS; s++)
        if (race.riders[s] && race.slot_kinds[s] == SLOT_FROM_HISTORY)
            replay_rider_from_history(race.riders[s], tic, version);
}

static int seconds_since(int32_t tic)
{
    // A full second already counts: at 1/128 s a tic, 127 tics give 0 and 128 give 1.
    return (race.current_tic - tic) * race.tic_length >= 1.0;
}

static int out_of_race(rider_slot* slot)
{
    return rider_is_finished(slot) || rider_too_slow(slot);
}

// The order of the tests decides. With no local rider, every slot in range is current, even an
// empty one; after that an empty slot, or a remote one silent for a second, is out whatever the
// standings say.
int remote_rider_current(int slot)
{
    if (slot < 0 || slot >= RIDER_SLOTS) return 0;
    const int32_t local = race_status.local_slot;
    if (local < 0 || local >= RIDER_SLOTS || !race.riders[local]) return 1;
    if (!race.riders[slot]) return 0;
    if (slot != local && seconds_since(state_histories[slot].last_update)) return 0;
    if (standings_count <= 1) return 1;
    // Nobody is judged on pace or finish in the first off_course_bias seconds after the gate drop.
    if ((race.current_tic - race.gate_drop_tic) * race.tic_length < off_course_bias) return 1;
    // Once the local rider is finished or too slow, the others are no longer dropped for being so.
    if (out_of_race(race.riders[local])) return 1;
    return !out_of_race(race.riders[slot]);
}

int history_rider_counts(int slot)
{
    int lower, upper;
    if (!find_frames_around_tic(slot, race.current_tic, &lower, &upper)) return 0;
    const state_history& h = state_histories[slot];
    // The limit is 1280 tics; a newest frame ahead of the clock gives a negative age and passes.
    return race.current_tic - h.tics[h.newest] <= (int32_t)(10 / race.tic_length);
}

int remote_rider_recent(int slot)
{
    if (slot < 0 || slot >= RIDER_SLOTS) return 0;
    return !seconds_since(state_histories[slot].last_update);
}

int race_rider_hidden(int slot)
{
    if (slot < 0 || slot >= RIDER_SLOTS || !race.riders[slot]) return 1;
    const int32_t kind = race.slot_kinds[slot];
    if (race_in_warm_up() && kind == SLOT_SIMULATED) return slot != race.viewed_slot;
    if (kind != SLOT_FROM_HISTORY) return 0;
    int lower, upper;
    if (!find_frames_around_tic(slot, race.current_tic, &lower, &upper)) return 1;
    const state_history& h = state_histories[slot];
    const int32_t reach = (int32_t)(1 / race.tic_length);
    const int32_t t = race.current_tic;
    // Frames at tics 300 and 310 count as near from tic 172 to 438, one second beyond either end.
    const int near = h.tics[lower] - reach <= t && t <= h.tics[upper] + reach;
    return !(near && remote_rider_current(slot));
}
