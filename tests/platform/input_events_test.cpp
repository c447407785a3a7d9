#include "platform/clock.h"
#include "platform/input_events.h"
#include "platform/window_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

TEST(EventRing, KeepsTheFirst256AndDropsTheRest)
{
    event_ring ring = {};
    for (uint32_t i = 0; i < 257; i++)
        push_input_event(&ring, 0x1000 + i, 1, (int32_t)i, 0);
    EXPECT_EQ(ring.count, 256);
    input_event e;
    for (uint32_t i = 0; i < 256; i++) {
        ASSERT_TRUE(pop_input_event(&ring, &e));
        EXPECT_EQ(e.code, 0x1000 + i);
        EXPECT_EQ(e.seconds, (int32_t)i);
    }
    EXPECT_FALSE(pop_input_event(&ring, &e)) << "the 257th was dropped";
}

TEST(EventRing, ReleasesKeepTheirCodeAndOrderSurvivesWrapping)
{
    event_ring ring = {};
    input_event e;
    // Move the head near the end so that the next events wrap around.
    for (int i = 0; i < 250; i++) {
        push_input_event(&ring, 1, 1, 0, 0);
        pop_input_event(&ring, &e);
    }
    struct { uint32_t code; int32_t pressed, s, us; } events[] = {
        { input_code_mouse_left, 1, 10, 500000 }, { input_code_mouse_left, 0, 10, 600000 },
        { 0x1000 + 0x2a, 1, 12, 0 },              { 0x1000 + 0x2a, 0, 11, 0 },
        { 'a', 1, 11, 1 },                        { input_code_close, 1, 13, 0 },
        { 0x1000 + 0x11d, 0, 13, 999999 },        { 0x7fff0003, 0, 14, 0 },
    };
    for (const auto& x : events)
        push_input_event(&ring, x.code, x.pressed, x.s, x.us);
    for (const auto& x : events) {
        ASSERT_TRUE(pop_input_event(&ring, &e));
        EXPECT_EQ(e.code, x.code);
        EXPECT_EQ(e.pressed, x.pressed) << std::hex << x.code;
        EXPECT_EQ(e.seconds, x.s);
        EXPECT_EQ(e.microseconds, x.us);
    }
    EXPECT_EQ(ring.count, 0);
    EXPECT_EQ(ring.head, (250 + 8) % 256);
}

TEST(WindowKeys, SystemKeysGiveNoEvents)
{
    struct { int32_t scancode; uint32_t mod; int system; } cases[] = {
        { SDL_SCANCODE_F10, 0, 1 },  { SDL_SCANCODE_LALT, 0, 1 },
        { SDL_SCANCODE_RALT, 0, 1 }, { SDL_SCANCODE_A, KMOD_LALT, 1 },
        { SDL_SCANCODE_A, KMOD_RALT, 1 }, { SDL_SCANCODE_A, 0, 0 },
        { SDL_SCANCODE_F9, KMOD_SHIFT, 0 }, { SDL_SCANCODE_F11, 0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_is_system_key(c.scancode, c.mod), c.system) << c.scancode << " " << c.mod;
}

TEST(WindowKeys, ControlKeysTypeTheirCharacters)
{
    struct { int32_t key, typed; } cases[] = {
        { SDLK_BACKSPACE, 8 }, { SDLK_TAB, 9 },  { SDLK_RETURN, 13 }, { SDLK_KP_ENTER, 13 },
        { SDLK_ESCAPE, 27 },   { SDLK_a, -1 },   { SDLK_F1, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(control_character_of_key(c.key), c.typed) << c.key;
}

TEST(WindowEvents, EventTimesAreOnTheClockBase)
{
    SDL_InitSubSystem(SDL_INIT_TIMER);
    uint32_t now = SDL_GetTicks();
    int64_t before = platform_timer_ms();
    int64_t stamped_now = event_time_ms(now);
    int64_t stamped_earlier = event_time_ms(now - 500);
    int64_t after = platform_timer_ms();
    EXPECT_GE(stamped_now, before - 2);
    EXPECT_LE(stamped_now, after);
    EXPECT_NEAR((double)(stamped_now - stamped_earlier), 500.0, 2.0);
    EXPECT_LE(event_time_ms(now + 1000), platform_timer_ms()) << "a stamp from the future is now";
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
