#include "race/later_steps.h"

void apply_history_riders(int32_t)
{
    // Sets every history-driven slot from its recorded frames at the tic.
}

int remote_rider_current(int)
{
    // Whether the replicated state of a remote rider is current.
    return 0;
}

int history_rider_counts(int)
{
    // Whether a demo rider still has recent frames around the current tic.
    return 0;
}

int remote_rider_recent(int)
{
    // Whether a remote rider was heard from within the last second.
    return 0;
}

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

void write_demo_tic(int)
{
    // Appends this tic to the demo being recorded.
}

void read_demo_tic()
{
    // Reads the demo being played up to this tic.
}

void time_trial_lap_checks(int32_t, int32_t)
{
    // Restarts or records the time trial when a lap was completed.
}

void store_series_race()
{
    // Stores the finishing order in the running points series.
}
