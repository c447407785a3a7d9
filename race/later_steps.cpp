#include "race/later_steps.h"

void auto_pilot_tic(rider_slot*)
{
    // Writes a robot's control channels from the line it follows.
}

void learn_lines_sample(rider_slot*)
{
    // Samples the rider's line and charges robots that stopped.
}

void learn_lines_crossing(rider_slot*, int32_t, int32_t)
{
    // Closes the racing-line segment that the crossing ends.
}

void time_trial_lap_checks(int32_t, int32_t)
{
    // Restarts or records the time trial when a lap was completed.
}

void store_series_race()
{
    // Stores the finishing order in the running points series.
}
