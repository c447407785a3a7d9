#include "race/later_steps.h"






void store_series_race()
{
    // Stores the finishing order in the running points series.
}
