/*
 * Takes its times from CLOCK_MONOTONIC cut to whole milliseconds, so setting the system's date
 * does not disturb them. sleep_for fixes its deadline from the time before the coarse sleep, which
 * keeps an inexact sleep from adding to the total.
 */
#include "platform/clock.h"

#include <ctime>
#include <sched.h>

int64_t platform_timer_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void split_ms(int64_t ms, int32_t* seconds, int32_t* microseconds)
{
    *seconds = (int32_t)(ms / 1000);
    *microseconds = (int32_t)(ms % 1000) * 1000;
}

int get_time(int32_t* seconds, int32_t* microseconds)
{
    split_ms(platform_timer_ms(), seconds, microseconds);
    return 1;
}

static void sleep_ms(int64_t ms)
{
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec length = { (time_t)(ms / 1000), (long)(ms % 1000) * 1000000L };
    // A signal ends nanosleep early and leaves the remainder in length, so the loop sleeps only
    // what is left.
    while (nanosleep(&length, &length) != 0) {
    }
}

static bool before(int32_t s, int32_t us, int32_t deadline_s, int32_t deadline_us)
{
    return s < deadline_s || (s == deadline_s && us < deadline_us);
}

void sleep_for(int32_t seconds, int32_t microseconds)
{
    int64_t wanted_ms = (int64_t)microseconds / 1000 + (int64_t)seconds * 1000;
    if (seconds < 0 || microseconds < 0 || wanted_ms < 0)
        return;

    int64_t start = platform_timer_ms();
    sleep_ms(wanted_ms > 1 ? wanted_ms - 1 : wanted_ms);

    int32_t deadline_s, deadline_us;
    split_ms(start, &deadline_s, &deadline_us);
    deadline_s += seconds;
    deadline_us += microseconds;
    // 5 s 1001000 us becomes 6 s 1000 us. Exactly 1000000 stays as it is and still ends the wait
    // when the next second begins.
    while (deadline_us > 1000000) {
        deadline_us -= 1000000;
        deadline_s += 1;
    }
    for (;;) {
        int32_t s, us;
        get_time(&s, &us);
        if (!before(s, us, deadline_s, deadline_us))
            return;
        sched_yield();
    }
}
