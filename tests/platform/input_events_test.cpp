#include "platform/clock.h"
#include "platform/input_events.h"
#include "platform/window_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(WindowEvents, EventTimesAreOnTheClockBase)
{
    // Two clocks are read one after the other, so a busy machine can preempt
    // the test between the readings; one clean attempt out of a few proves the
    // mapping, while a wrong mapping fails every attempt.
    SDL_InitSubSystem(SDL_INIT_TIMER);
    bool mapped = false;
    for (int attempt = 0; attempt < 10 && !mapped; ++attempt) {
        int64_t before = platform_timer_ms();
        uint32_t now = SDL_GetTicks();
        int64_t stamped_now = event_time_ms(now);
        int64_t stamped_earlier = event_time_ms(now - 500);
        int64_t after = platform_timer_ms();
        int64_t difference = stamped_now - stamped_earlier;
        mapped = stamped_now >= before - 2 && stamped_now <= after && difference >= 498 && difference <= 502;
    }
    EXPECT_TRUE(mapped);
    EXPECT_LE(event_time_ms(SDL_GetTicks() + 1000), platform_timer_ms()) << "a stamp from the future is now";
    SDL_QuitSubSystem(SDL_INIT_TIMER);
}

TEST(WindowEvents, MinimisedOrHiddenWindowsCannotBeDrawn)
{
    struct { uint32_t flags; int drawable; } cases[] = {
        { SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL, 1 },
        { SDL_WINDOW_SHOWN | SDL_WINDOW_MINIMIZED, 0 },
        { SDL_WINDOW_HIDDEN, 0 },
        { SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(window_flags_allow_drawing(c.flags), c.drawable) << std::hex << c.flags;
}

} // namespace
