/*
 * Feeds synthetic SDL key events, hand-stamped input events and virtual pad presses into an open
 * display and checks what the polls give back. The tests open a small GL window, drain whatever
 * opening it left in the queue, then send input and compare the codes and pressed flags. That
 * first drain matters because the checks expect exact sequences, and a stray event from opening
 * would shift them.
 */
#include "platform/axis_handle.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/display_record.h"
#include "platform/input_events.h"
#include "platform/sdl_controllers.h"
#include "tests/platform/virtual_joysticks.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

display* open_test_display()
{
    request_gl_version(3, 1, gl_profile_core);
    return open_gl_display("Velmoor input test", 320, 240, 32, 0, 16, 0, 0);
}

// Builds an event as SDL would send it for this display's window. The modifiers are the state the
// event reports, so a test has to keep them in step with the keys it pretends are held.
SDL_Event key_event(display* d, SDL_Scancode scancode, SDL_Keycode key, uint16_t modifiers, bool down)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = d->window_id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = key;
    e.key.keysym.mod = modifiers;
    e.key.timestamp = SDL_GetTicks();
    return e;
}

// Polls until nothing is left, so it serves both to collect events and to throw away leftovers
// before a test starts.
std::vector<std::pair<uint32_t, int32_t>> drain(display* d)
{
    std::vector<std::pair<uint32_t, int32_t>> got;
    uint32_t code;
    int32_t pressed;
    while (poll_input_event(d, &code, &pressed))
        got.push_back({ code, pressed });
    return got;
}

TEST(DisplayWindowInput, TheWindowsKeysArriveAsScancodesAndKeepTheirReleases)
{
    display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    drain(d);
    SDL_Event events[] = {
        key_event(d, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, true),
        key_event(d, SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, true),
        key_event(d, SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, false),
        key_event(d, SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0, false),
        key_event(d, SDL_SCANCODE_UP, SDLK_UP, 0, true),
        key_event(d, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, true),
        key_event(d, SDL_SCANCODE_UP, SDLK_UP, KMOD_LALT, false), // its press went out
        key_event(d, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT, true),  // the system's
        key_event(d, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT, false),
        key_event(d, SDL_SCANCODE_LALT, SDLK_LALT, 0, false),
    };
    for (SDL_Event& e : events)
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    // Right Ctrl and C arrive as key codes, and Ctrl+C also types character 3, which has no
    // release of its own. Alt and Alt+Tab leave no trace, yet the release of Up comes through
    // while Alt is down, because dropping it would leave Up held for the program.
    std::vector<std::pair<uint32_t, int32_t>> want = {
        { 0x111d, 1 }, { 0x102e, 1 }, { 3, 1 }, { 0x102e, 0 }, { 0x111d, 0 },
        { 0x1148, 1 }, { 0x1148, 0 },
    };
    EXPECT_EQ(drain(d), want);
    close_gl_display(d);
}

TEST(DisplayWindowInput, ATicTakesOnlyTheEventsUpToItsTime)
{
    display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    drain(d);
    queue_input_event(d, 0x1039, 1, 100, 0);
    // The release is stamped one microsecond past the first limit, so polling up to 7811 gives the
    // press alone, and polling up to 7812 gives the release: the limit is inclusive.
    queue_input_event(d, 0x1039, 0, 100, 7812);
    uint32_t code;
    int32_t pressed;
    ASSERT_TRUE(poll_input_event_before(d, &code, &pressed, 100, 7811));
    EXPECT_EQ(code, 0x1039u);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(poll_input_event_before(d, &code, &pressed, 100, 7811));
    ASSERT_TRUE(poll_input_event_before(d, &code, &pressed, 100, 7812));
    EXPECT_EQ(pressed, 0);
    close_gl_display(d);
}

TEST(DisplayWindowInput, OpeningFindsThePadsAndTheCursor)
{
    ASSERT_TRUE(start_controller_input());
    // The pad is attached before the display opens, since the test is about what opening finds.
    SDL_Joystick* pad = attach_virtual_pad("Virtual Pad");
    ASSERT_NE(pad, nullptr);
    display* d = open_test_display();
    ASSERT_NE(d, nullptr);

    std::vector<std::string> names;
    // The name list ends with a null pointer.
    for (const char* const* n = get_axis_names(d); *n; n++)
        names.push_back(*n);
    std::vector<std::string> want;
    for (int axis = 0; axis < 6; axis++)
        want.push_back("XInputGamepad0 axis " + std::to_string(axis));
    EXPECT_EQ(names, want);

    uint32_t code;
    ASSERT_TRUE(key_code_from_name(d, &code, "cursor-left"));
    EXPECT_EQ(code, input_code_mouse_left);
    ASSERT_TRUE(key_code_from_name(d, &code, "XInputGamepad0 button 13"));
    EXPECT_STREQ(key_name_from_code(d, code), "XInputGamepad0 button 13");
    axis_handle* x = open_axis(d, "cursor-x");
    ASSERT_NE(x, nullptr);
    SDL_WarpMouseInWindow(d->window, 12, 34);
    // Polling handles the window's pending events, so the cursor axis has the warped position when
    // it is read; it also clears the queue for the button check below.
    drain(d);
    EXPECT_EQ(read_axis(x), 12);
    close_axis(x);

    // A bound pad's button reaches the program through the polls.
    set_virtual_button(pad, SDL_CONTROLLER_BUTTON_B, 1);
    auto got = drain(d);
    ASSERT_EQ(got.size(), 1u);
    // The code still holds the value looked up for "XInputGamepad0 button 13", so this ties that
    // name to the pad's B button.
    EXPECT_EQ(got[0].first, code);
    EXPECT_EQ(got[0].second, 1);

    close_gl_display(d);
    detach_virtual_joysticks();
}

} // namespace
