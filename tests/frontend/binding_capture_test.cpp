// The Customize Controls screen's binding capture over SDL's virtual game
// controller and the window's own keys: a trigger, a stick and a key each
// bind as the player holds them, Esc and small movements bind nothing, and
// every axis the capture opened is closed again.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cstring>
#include <string>

#include "frontend/binding_capture.h"
#include "frontend/bindings.h"
#include "frontend/controls_screen.h"
#include "frontend/input_dispatch.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/widgets.h"
#include "platform/display.h"
#include "platform/display_record.h"
#include "platform/input_events.h"
#include "platform/main_handles.h"
#include "platform/sdl_controllers.h"
#include "tests/platform/virtual_joysticks.h"

namespace {

// One tic is 1/128 s, exact in binary, so adding it up gathers no rounding error over these short
// rides.
const double tic = 1.0 / 128.0;

// Puts the Throttle row under the cursor with a virtual pad attached and the default keys
// resolved. The initializers below save the globals before SetUp changes them, and TearDown puts
// them back. TearDown also runs after a failed ASSERT in SetUp, so it has to cope with a display
// that never opened.
struct capture_fixture : ::testing::Test {
    display* d = nullptr;
    display* display_before = main_display;
    menu_key_codes keys_before = menu_keys;
    double time_before = running_time;
    SDL_Joystick* pad = nullptr;
    uint32_t enter = 0, esc = 0, t_key = 0;

    void SetUp() override
    {
        ASSERT_TRUE(start_controller_input());
        pad = attach_virtual_pad("Virtual Pad");
        ASSERT_NE(pad, nullptr);
        request_gl_version(3, 1, gl_profile_core);
        d = open_gl_display("Velmoor capture test", 320, 240, 32, 0, 16, 0, 0);
        ASSERT_NE(d, nullptr);
        // Set before the resolve calls below, which take no display argument and look keys up on
        // this one.
        main_display = d;
        resolve_menu_keys();
        enter = menu_keys.enter;
        esc = menu_keys.esc;
        ASSERT_NE(enter, 0u);
        ASSERT_NE(esc, 0u);
        ASSERT_TRUE(key_code_from_name(d, &t_key, "t"));
        reset_bindings_to_defaults();
        for (control_binding& b : control_bindings) resolve_binding(&b);
        // A fixed starting time, which ride() moves on, keeps the capture's waits independent of
        // the real clock.
        running_time = 100.0;
        key_swallow = 0;
        open_menu_screen(screen_controls);
        menu_item = 1; // Throttle, bound to "x"
        // The frame step before the first event, off every item.
        mouse_x = mouse_y = -100;
        menu_mouse_motion(-100, -100, -100, -100);
    }
    void TearDown() override
    {
        // A test that failed midway may leave a capture running with its axes open, so it is
        // cancelled first. The bindings' own axes are closed next, while the display they belong
        // to still exists, and their pointers cleared so that nothing later uses a closed axis.
        cancel_binding_capture();
        for (control_binding& b : control_bindings) {
            if (b.axis)
                close_axis(b.axis);
            b.axis = nullptr;
        }
        reset_bindings_to_defaults();
        close_menus();
        main_display = display_before;
        menu_keys = keys_before;
        running_time = time_before;
        if (d)
            close_gl_display(d);
        detach_virtual_joysticks();
    }
    // Counts the open uses of the pad's axes. The 13 characters compared leave out the number
    // after "XInputGamepad", and -1 means no pad was found, which cannot pass for the 0 of a pad
    // with every axis closed.
    int32_t pad_axis_users()
    {
        for (input_device* dev = d->input.devices; dev; dev = dev->next)
            if (strncmp(dev->name, "XInputGamepad", 13) == 0)
                return dev->axis_users;
        return -1;
    }
    // Runs tics for `seconds` as the frame loop would.
    void ride(double seconds)
    {
        // Time moves before each capture tic. A length is rounded up to whole tics: 0.2 s runs 26
        // (0.203 s) and 0.1 s runs 13 (0.102 s), so the two together straddle a quarter second.
        for (double t = 0; t < seconds; t += tic) {
            running_time += tic;
            binding_capture_tic();
        }
    }
    std::string row_text(int binding)
    {
        char text[1100];
        binding_value_text(&control_bindings[binding], text, sizeof text);
        return text;
    }
    // Starts the capture with Enter, as a player would. A failed ASSERT here returns from this
    // helper only, not from the test that called it.
    void start()
    {
        dispatch_input_event(enter, 1);
        ASSERT_TRUE(binding_capture_running());
        EXPECT_EQ(row_text(binding_throttle), "<<PRESS A KEY>>");
        // One watch for each of the pad's six axes. No binding holds an axis yet, so the pad's use
        // count is 6 as well.
        EXPECT_EQ(binding_capture.watch_count, 6);
        EXPECT_EQ(pad_axis_users(), 6);
    }
};

TEST_F(capture_fixture, a_trigger_pulled_and_held_binds_its_stroke)
{
    start();
    set_virtual_axis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    ride(0.2);
    EXPECT_TRUE(binding_capture_running()); // not held long enough yet
    ride(0.1);
    ASSERT_FALSE(binding_capture_running());
    const control_binding& b = control_bindings[binding_throttle];
    // A binding holds a key or an axis, so taking the trigger must clear the key "x".
    EXPECT_EQ(b.key_name, nullptr);
    EXPECT_EQ(b.key_code, 0u);
    ASSERT_NE(b.axis_name, nullptr);
    EXPECT_STREQ(b.axis_name, "XInputGamepad0 axis 5");
    // The bound stroke stops a sixteenth short at both ends: from rest at 0 to full at 1 it runs
    // 1/16 to 15/16.
    EXPECT_NEAR(b.axis_low, 0.0625, 1e-3);
    EXPECT_NEAR(b.axis_high, 0.9375, 1e-3);
    EXPECT_EQ(row_text(binding_throttle), "XInputGamepad0 axis 5 (Positive)");
    // The binding keeps the one axis it took; the other five are closed.
    EXPECT_EQ(pad_axis_users(), 1);
    EXPECT_NE(b.axis, nullptr);
}

TEST_F(capture_fixture, a_stick_pushed_left_binds_a_negative_stroke)
{
    start();
    set_virtual_axis(pad, SDL_CONTROLLER_AXIS_LEFTX, -16384);
    ride(0.1);
    // Going farther restarts the wait. After the next 0.2 s the stick has been out for 39 tics,
    // about 0.305 s, enough for the trigger above, yet the capture still runs because only 26 tics
    // have passed at the new position.
    set_virtual_axis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768); // still going farther
    ride(0.2);
    EXPECT_TRUE(binding_capture_running());
    ride(0.1);
    ASSERT_FALSE(binding_capture_running());
    const control_binding& b = control_bindings[binding_throttle];
    EXPECT_STREQ(b.axis_name, "XInputGamepad0 axis 0");
    EXPECT_NEAR(b.axis_low, -0.0625, 1e-3);
    // axis_high is the far end of the stroke, not the larger number; lying below axis_low is what
    // goes with "(Negative)" in the row.
    EXPECT_NEAR(b.axis_high, -0.9375, 1e-3);
    EXPECT_EQ(row_text(binding_throttle), "XInputGamepad0 axis 0 (Negative)");
}

TEST_F(capture_fixture, a_key_binds_a_quarter_second_later_and_enter_binds_nothing)
{
    // The Enter that started the capture also typed a character: not bound.
    start();
    // 13 is the character Enter types. The 0.5 s ride is twice the wait for a key, so a wrongly
    // taken Enter would have been bound by then.
    dispatch_input_event(13, 1);
    ride(0.5);
    EXPECT_TRUE(binding_capture_running());
    // A key press arrives as a key code and then as a character; the binding must keep the code.
    dispatch_input_event(t_key, 1);
    dispatch_input_event('t', 1);
    ride(0.2);
    EXPECT_TRUE(binding_capture_running());
    ride(0.1);
    ASSERT_FALSE(binding_capture_running());
    const control_binding& b = control_bindings[binding_throttle];
    EXPECT_STREQ(b.key_name, key_name_from_code(d, t_key));
    EXPECT_EQ(b.key_code, t_key);
    EXPECT_EQ(b.axis_name, nullptr);
    EXPECT_EQ(pad_axis_users(), 0);
}

TEST_F(capture_fixture, a_small_push_binds_nothing_and_esc_keeps_the_old_binding)
{
    const uint32_t old_code = control_bindings[binding_throttle].key_code;
    start();
    // 10922 of 32767 is a third of the way, short of the half that counts as a push, so even a
    // full second binds nothing.
    set_virtual_axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767 / 3);
    ride(1.0);
    EXPECT_TRUE(binding_capture_running());
    dispatch_input_event(esc, 1);
    EXPECT_FALSE(binding_capture_running());
    // Esc reached neither the menus nor the game: the screen is still open.
    EXPECT_EQ(menu_screen, screen_controls);
    const control_binding& b = control_bindings[binding_throttle];
    EXPECT_STREQ(b.key_name, "x");
    EXPECT_EQ(b.key_code, old_code);
    EXPECT_EQ(b.axis_name, nullptr);
    EXPECT_EQ(binding_capture.watches, nullptr);
    EXPECT_EQ(pad_axis_users(), 0);
    EXPECT_EQ(row_text(binding_throttle), "x");
}

TEST_F(capture_fixture, a_stick_crossing_half_its_range_beats_a_key_pressed_meanwhile)
{
    start();
    // The key would bind only after its quarter second, and the stick moves before any tic has
    // run, so the axis takes the binding and the key is dropped.
    dispatch_input_event(t_key, 1);
    set_virtual_axis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 30000);
    ride(0.5);
    ASSERT_FALSE(binding_capture_running());
    EXPECT_STREQ(control_bindings[binding_throttle].axis_name, "XInputGamepad0 axis 2");
    EXPECT_EQ(control_bindings[binding_throttle].key_name, nullptr);
}

} // namespace
