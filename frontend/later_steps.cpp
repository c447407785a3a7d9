#include "frontend/later_steps.h"

// Each step does nothing until its subsystem takes it over (see the header).

void create_object_arrays()
{
}

void free_object_arrays()
{
}

int32_t race_laps;
