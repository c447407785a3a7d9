/*
 * Checks that the platform clock counts forward in whole milliseconds, that sleep_for lasts at
 * least as long as asked, and that negative lengths return promptly.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, TimeIsMonotonicAndNormalised)
{
    int32_t s0, us0, s1, us1;
    EXPECT_EQ(get_time(&s0, &us0), 1);
    sleep_for(0, 20000);
    get_time(&s1, &us1);
    EXPECT_GE(us0, 0);
    EXPECT_LT(us0, 1000000);
    EXPECT_EQ(us0 % 1000, 0); // a millisecond timer
    // The microsecond difference may be negative when a second boundary was crossed; the seconds
    // make up for it.
    int64_t elapsed_ms = ((int64_t)s1 - s0) * 1000 + (us1 - us0) / 1000;
    EXPECT_GE(elapsed_ms, 20);
}

TEST(Clock, NegativeLengthDoesNotSleep)
{
    int64_t before = platform_timer_ms();
    sleep_for(-1, 500000);
    sleep_for(0, -5);
    EXPECT_LT(platform_timer_ms() - before, 250);
}

} // namespace
