/*
 * Rounds down, so the fraction is never negative: 2.25 gives 2 and 250000, while -0.25 gives -1
 * and 750000.
 */
#include "core/sleep.h"

#include "platform/clock.h"

#include <cmath>

void split_seconds(double seconds, int* whole, int* microseconds)
{
    double floor_seconds = floor(seconds);
    *whole = (int)floor_seconds;
    *microseconds = (int)((seconds - floor_seconds) * 1000000.0);
}

void sleep_seconds(double seconds)
{
    int whole, microseconds;
    split_seconds(seconds, &whole, &microseconds);
    sleep_for(whole, microseconds);
}
