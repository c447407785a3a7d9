#include "frontend/later_steps.h"

// Each step does nothing until its subsystem takes it over (see the header).

int read_points_series(const char* name)
{
    (void)name;
    return 0;
}

void create_object_arrays()
{
}

const char* running_series_event_name()
{
    return nullptr;
}

void restart_time_trial(int32_t restart_distance)
{
    (void)restart_distance;
}

int time_trials_ready()
{
    return 0;
}

int series_races_ready()
{
    return 0;
}

int start_next_series_event()
{
    return 0;
}

void free_object_arrays()
{
}

int32_t race_laps;
