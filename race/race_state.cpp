/*
 * Keeps the one race record and its two resets. One puts every field of the record back to its
 * program-start value; the other restarts the clock and the results, and derives the lap limits
 * from the race_length and laps held at the call.
 */
#include "race/race_state.h"


static race_state make_race_state()
{
    race_state state = {};
    state.half_way_lap = LAP_NOT_FIXED;
    state.finishing_lap = LAP_NOT_FIXED;
    state.local_slot = NO_LOCAL_SLOT;
    state.grid_position = WARM_UP_POSITION;
    state.restart_distance = 2;
    return state;
}

race_state race_status = make_race_state();
int32_t race_erosion = 0;
float off_course_scale = 1.5f;
float off_course_bias = 10.0f;
start_gate start_gates[START_GATES];

void reset_race_status()
{
    race_status = make_race_state();
    race_erosion = 0;
}

double tics_to_seconds(int32_t tics)
{
    return tics * race.tic_length;
}

int32_t seconds_to_tics(double seconds)
{
    return (int32_t)(seconds / race.tic_length);
}

rider_slot* viewed_rider()
{
    const int32_t slot = race.viewed_slot;
    return slot >= 0 && slot < RIDER_SLOTS ? race.riders[slot] : nullptr;
}

int race_in_warm_up()
{
    return race_status.online && race_status.grid_position == WARM_UP_POSITION;
}

void reset_race_clock()
{
    race.tic_length = 1.0 / 128;
    race.current_tic = 0;
    // The conversion divides by the tic length, so that must be set first; 5 s become 640 tics.
    race_status.five_seconds = seconds_to_tics(5.0);
    race_status.race_finished = 0;
    race_status.false_start_hold = 0;
    race_status.best_time_trial_lap = 0;
    race_status.last_own_lap = 0;
    if (race_status.race_length > 0) {
        race_status.half_way_lap = LAP_NOT_FIXED;
        race_status.finishing_lap = LAP_NOT_FIXED;
    } else {
        // Half-way rounds up: 5 laps give lap 3, 4 laps give lap 2.
        race_status.half_way_lap = (race_status.laps + 1) / 2;
        race_status.finishing_lap = race_status.laps;
    }
}
