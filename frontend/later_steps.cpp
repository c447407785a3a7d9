#include "frontend/later_steps.h"

// Each step does nothing until its subsystem takes it over (see the header).

void create_object_arrays()
{
}

void restart_time_trial(int32_t restart_distance)
{
    (void)restart_distance;
}

int time_trials_ready()
{
    return 0;
}

void free_object_arrays()
{
}

int32_t race_laps;
