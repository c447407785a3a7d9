#include "race/later_steps.h"

void time_trial_lap_checks(int32_t, int32_t)
{
    // Restarts or records the time trial when a lap was completed.
}
