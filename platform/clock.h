// The platform clock: a monotonic millisecond timer handed out as pairs of
// signed 32-bit seconds and microseconds, and the sleep that paces frames.
#pragma once
#include <cstdint>

// The timer in whole milliseconds since an arbitrary start (monotonic, 64-bit:
// it does not wrap).
int64_t platform_timer_ms();

// The current time as (seconds, microseconds 0..999999). Returns 1.
int get_time(int32_t* seconds, int32_t* microseconds);

// Returns once the given length has passed. Sleeps coarsely to one
// millisecond short of the deadline, then yields until it. A negative length
// does not sleep.
void sleep_for(int32_t seconds, int32_t microseconds);
