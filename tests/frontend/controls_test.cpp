/*
 * Feeds made-up key events through the input dispatcher and checks what comes out: summed control
 * inputs, rider controls, views, menus and the pause flag. Everything under test lives in globals,
 * so the base fixture puts them in a known state before each of its tests. An event changes held
 * state or a global at once, while the control inputs change only when they are cleared and summed
 * again, by the fixture directly or in the per-tic work. A derived fixture adds one simulated
 * rider to receive the result. Plain tests cover the arithmetic for axes, clutch, shifting and the
 * free camera, and the last ones cover saving screenshots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bike/race_shared.h"
#include "bike/rider_controls.h"
#include "core/console.h"
#include "frontend/cameras.h"
#include "frontend/control_table.h"
#include "frontend/frame_timing.h"
#include "frontend/input_dispatch.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/rider_input.h"
#include "frontend/screenshot.h"
#include "frontend/widgets.h"
#include "platform/input_codes.h"
#include "race/race_state.h"
#include "race/standings.h"
#include "core/alloc.h"
#include "render/image_readers.h"
#include "tests/frontend/settings_fixtures.h"
#include "tests/render/real_context.h"
#include "tests/support/subprocess.h"

namespace {

const uint32_t key_base = 0x1100;
const uint32_t esc_code = 0x1001;

// Binding 3, for example, gets 0x1103. The codes must stay clear of the menu codes 0x1001 and
// 0x2000 set in the fixture, or one press would mean two things.
uint32_t key_of(int binding)
{
    return key_base + (uint32_t)binding;
}

// Every binding on a key of its own, no menu, offline, riding view, nothing
// held, no rider; the choices as a new configuration has them.
struct controls_fixture : ::testing::Test {
    void SetUp() override
    {
        for (int b = 0; b < binding_count; b++) {
            control_bindings[b].key_code = key_of(b);
            // Without an axis a binding answers to its key alone, so a connected controller cannot
            // disturb the sums.
            control_bindings[b].axis = nullptr;
        }
        // The whole struct is reset before the two codes are set; the reverse order would wipe
        // them.
        menu_keys = menu_key_codes{};
        menu_keys.esc = esc_code;
        menu_keys.cursor_left = 0x2000;
        release_held_controls();
        clear_control_inputs();
        menu_screen = -1;
        menu_item = 0;
        view_state = view_first_person;
        local_flag = 1;
        paused = 0;
        quit_requested = 0;
        key_swallow = 0;
        loop.connect_target = 0;
        loop.editor_enabled = 0;
        race = race_shared{};
        // No rider is viewed, so tests on this fixture need no rider_slot. This has to follow the
        // reset of race above.
        race.viewed_slot = -1;
        race_status = race_state{};
        standings_count = 0;
        rider_input = rider_input_state{1, 0, 0.0f};
        free_camera_speed = 0.0f;
        camera_tracking = 0;
        camera_number = -1;
        orbit_camera = orbit_camera_state{0.0f, 10.0f, 5.0f};
        reverse_steering_choice.index = option_no;
        sticky_dab_choice.index = option_no;
        time_trial_abort_choice.index = option_yes;
        // The frame step before the frame's first event.
        menu_mouse_motion(0, 0, 0, 0);
    }
    void TearDown() override
    {
        // The derived fixture stores a pointer to its own rider member in race.riders, and that
        // member dies with the test. Resetting race drops the pointer before it dangles.
        race = race_shared{};
        standings_count = 0;
        menu_screen = -1;
        paused = 0;
        quit_requested = 0;
        reset_bindings_to_defaults();
        // Runs after the defaults are restored, since they may bring key codes with them. Code 0
        // means unbound, so no later event matches a binding left over from here.
        for (control_binding& b : control_bindings) b.key_code = 0;
    }
    void press(int binding)
    {
        dispatch_input_event(key_of(binding), 1);
    }
    void release(int binding)
    {
        dispatch_input_event(key_of(binding), 0);
    }
    // Rebuilds the inputs from what is held now, without running a tic. The clear comes first so
    // that nothing from an earlier sum remains in the values checked.
    void summed()
    {
        clear_control_inputs();
        read_axis_rows();
        sum_control_inputs();
    }
};

// The rows of the table, their bindings, input slots and weights.
TEST_F(controls_fixture, each_row_feeds_its_input_with_its_weight)
{
    // The array is sized by the table's own row count. A removed row stops the initialiser from
    // compiling, and an added one leaves a zeroed case at the end, so a change to the table has to
    // be matched here.
    struct row_case {
        int binding;
        int slot;
        float weight;
    } rows[control_row_count] = {
        {binding_left, input_steer, 1},         {binding_right, input_steer, -1},
        {binding_throttle, input_throttle, 1},  {binding_front_brake, input_front_brake, 1},
        {binding_rear_brake, input_rear_brake, 1}, {binding_upshift, input_shift, 1},
        {binding_downshift, input_shift, -1},   {binding_clutch, input_clutch, 1},
        {binding_dab, input_dab, 1},            {binding_back_up, input_back_up, 1},
        {binding_lean_forward, input_lean, -1}, {binding_lean_backward, input_lean, 1},
    };
    // The table has one more entry than control_row_count, and its null binding marks the end.
    EXPECT_EQ(control_table[control_row_count].binding, nullptr);
    for (const row_case& c : rows) {
        SCOPED_TRACE(control_bindings[c.binding].label);
        press(c.binding);
        summed();
        // All slots are checked, not only the expected one, so a key that leaks into another input
        // fails. Holding binding_right must give -1 in input_steer and 0 everywhere else.
        for (int s = 0; s < control_input_count; s++) EXPECT_FLOAT_EQ(control_inputs[s], s == c.slot ? c.weight : 0.0f);
        // Also leaves nothing held for the next case, whose check expects zero in the other slots.
        release(c.binding);
        summed();
        EXPECT_FLOAT_EQ(control_inputs[c.slot], 0.0f);
    }
}

// Steering sums to 1 - 1 = 0 while the throttle stays at 1. Then release_held_controls has to drop
// the keys and the mouse button although no release event arrives.
TEST_F(controls_fixture, left_and_right_together_cancel_and_release_clears_everything)
{
    press(binding_left);
    press(binding_right);
    press(binding_throttle);
    summed();
    EXPECT_FLOAT_EQ(control_inputs[input_steer], 0.0f);
    EXPECT_FLOAT_EQ(control_inputs[input_throttle], 1.0f);
    mouse_left_held = 1;
    release_held_controls();
    summed();
    EXPECT_FLOAT_EQ(control_inputs[input_throttle], 0.0f);
    EXPECT_EQ(mouse_left_held, 0);
}

// Key code 0 marks an unbound control, so an event that itself carries code 0 must not be taken as
// a match.
TEST_F(controls_fixture, an_unbound_key_matches_no_event)
{
    control_bindings[binding_throttle].key_code = 0;
    dispatch_input_event(0, 1);
    summed();
    EXPECT_FLOAT_EQ(control_inputs[input_throttle], 0.0f);
}

TEST(axis_scaling, readings_scale_between_the_binding_ends)
{
    // The reading counts as a fraction of full scale, is placed between low and high, and is
    // limited to 0..1. For 16384 that is (0.5 - 0.0625) / (0.9375 - 0.0625) = 0.5. With ends 0 and
    // -1 the same reading gives -0.5, which is limited to 0.
    struct axis_case {
        int32_t reading;
        float low, high, expected;
    } cases[] = {
        {0, 0.0625f, 0.9375f, 0.0f},      // a trigger at rest
        {16384, 0.0625f, 0.9375f, 0.5f},  // half way
        {32767, 0.0625f, 0.9375f, 1.0f},  // near full travel
        {-32768, 0.0f, -1.0f, 1.0f},      // a stick pushed to its low end, range reversed
        {-16384, 0.0f, -1.0f, 0.5f},
        {16384, 0.0f, -1.0f, 0.0f},
        {16384, 0.5f, 0.5f, 0.0f},        // equal ends: no division by zero
    };
    for (const axis_case& c : cases) {
        SCOPED_TRACE(c.reading);
        EXPECT_NEAR(axis_control_value(c.reading, c.low, c.high), c.expected, 1e-4f);
    }
}

// A binding needs both an axis and two different ends. Each condition is broken in turn while the
// other holds or has just been shown to hold.
TEST(axis_scaling, an_axis_with_equal_ends_counts_as_unbound)
{
    axis_handle handle = {};
    control_binding binding = {};
    binding.axis = &handle;
    binding.axis_low = binding.axis_high = 0.25f;
    EXPECT_FALSE(axis_binding_usable(&binding));
    binding.axis_high = 0.75f;
    EXPECT_TRUE(axis_binding_usable(&binding));
    binding.axis = nullptr;
    EXPECT_FALSE(axis_binding_usable(&binding));
}

TEST(clutch, a_lever_at_seven_eighths_disengages_and_release_reengages_over_a_quarter_second)
{
    // The target engagement is 1 - lever / 0.875, so 0.875 gives 0 and 0.4375 gives 0.5. Moving
    // down to the target takes a single step.
    EXPECT_FLOAT_EQ(clutch_engagement_step(1.0f, 0.875f), 0.0f);
    EXPECT_NEAR(clutch_engagement_step(1.0f, 0.4375f), 0.5f, 1e-6f); // half way down at once
    float engagement = 0.0f;
    int tics = 0;
    // Each step adds 1/32, which a float holds exactly, so the count comes out at exactly 32. The
    // limit of 100 ends the loop if engagement stops rising.
    while (engagement < 1.0f && tics < 100) {
        engagement = clutch_engagement_step(engagement, 0.0f);
        tics++;
    }
    EXPECT_EQ(tics, 32); // 0.25 s of 1/128 s tics
    EXPECT_FLOAT_EQ(engagement, 1.0f);
    // Rising stops at the lever's target.
    EXPECT_NEAR(clutch_engagement_step(0.49f, 0.4375f), 0.5f, 1e-6f);
}

TEST(shifting, the_shift_input_gives_one_request_past_half_way)
{
    // The threshold is strict in both directions: 0.5 asks for nothing, 0.51 asks for one gear up
    // and -0.51 for one down.
    struct shift_case {
        float input;
        int request;
    } cases[] = {{1.0f, 1}, {0.51f, 1}, {0.5f, 0}, {0.0f, 0}, {-0.5f, 0}, {-0.51f, -1}, {-1.0f, -1}};
    for (const shift_case& c : cases) EXPECT_EQ(shift_request(c.input), c.request) << c.input;
}

// Adds one simulated rider in slot 0 and views it, with local_flag still 1 from the base, so the
// per-tic work has a rider to write the inputs to.
struct rider_fixture : controls_fixture {
    rider_slot rider = {};
    void SetUp() override
    {
        // Must come first, because the base resets race and would erase the slot set up below.
        controls_fixture::SetUp();
        rider.bike = 0;
        rider.controls.clutch = 1.0f;
        race.riders[0] = &rider;
        race.slot_kinds[0] = SLOT_SIMULATED;
        race.viewed_slot = 0;
    }
    // Runs one tic of input work on freshly cleared inputs. The result is 1 when the tic is to end
    // there, as with a menu open offline, and 0 when the race goes on.
    int tic()
    {
        clear_control_inputs();
        return per_tic_input_work();
    }
};

TEST_F(rider_fixture, the_local_rider_takes_its_inputs_with_reversed_steering_and_one_gear_per_press)
{
    press(binding_left);
    press(binding_throttle);
    press(binding_upshift);
    EXPECT_EQ(tic(), 0);
    EXPECT_FLOAT_EQ(rider.controls.steering, 1.0f);
    EXPECT_FLOAT_EQ(rider.controls.throttle, 1.0f);
    EXPECT_EQ(rider.gear, 1);
    EXPECT_EQ(tic(), 0); // held: still one gear up
    EXPECT_EQ(rider.gear, 1);
    release(binding_upshift);
    // This tic sees the shift input back at zero, which separates the two shifts. The downshift
    // then takes the gear from 1 back to 0.
    tic();
    press(binding_downshift);
    tic();
    EXPECT_EQ(rider.gear, 0);
    reverse_steering_choice.index = option_yes;
    tic();
    EXPECT_FLOAT_EQ(rider.controls.steering, -1.0f);
}

// With the choice on, a press flips the dab and a release changes nothing: 1 after the first
// press, still 1 after the release, 0 after the second press.
TEST_F(rider_fixture, sticky_dab_stays_down_until_the_next_press)
{
    sticky_dab_choice.index = option_yes;
    press(binding_dab);
    tic();
    release(binding_dab);
    tic();
    EXPECT_FLOAT_EQ(rider.controls.dab, 1.0f);
    press(binding_dab);
    tic();
    EXPECT_FLOAT_EQ(rider.controls.dab, 0.0f);
    sticky_dab_choice.index = option_no;
    release(binding_dab);
    tic();
    EXPECT_FLOAT_EQ(rider.controls.dab, 0.0f);
}

TEST_F(rider_fixture, a_menu_freezes_an_offline_race_and_lets_go_of_the_controls_online)
{
    press(binding_throttle);
    tic();
    menu_screen = 0;
    EXPECT_EQ(tic(), 1); // offline the tic ends here
    EXPECT_FLOAT_EQ(rider.controls.throttle, 1.0f);
    // The throttle key is still held, so the zero below comes from the open menu and not from a
    // release.
    loop.connect_target = 1;
    EXPECT_EQ(tic(), 0); // online the race runs on...
    EXPECT_FLOAT_EQ(rider.controls.throttle, 0.0f); // ...without the rider's last controls
}

TEST_F(rider_fixture, each_back_up_press_restarts_the_time_trial_once_one_gate_further_back)
{
    race_status.time_trial = 1;
    race_status.restart_distance = 2;
    press(binding_back_up);
    // Two tics with the key held count as one press, so the distance goes from 2 to 3 and not to
    // 4.
    tic();
    tic();
    EXPECT_EQ(race_status.restart_distance, 3);
    release(binding_back_up);
    tic();
    press(binding_back_up);
    tic();
    EXPECT_EQ(race_status.restart_distance, 4);
    // Riding off again ends the run of back-ups, and the distance returns from 4 to 2.
    press(binding_throttle);
    tic();
    EXPECT_EQ(race_status.restart_distance, 2);
}

TEST_F(controls_fixture, the_orbit_never_comes_closer_than_a_quarter_foot)
{
    // With local_flag at 0 and the third person view, throttle and left drive the orbit camera
    // instead of a rider. The distance starts at 10 from the fixture, and the angle has to stay
    // within half a turn either way however long left is held.
    local_flag = 0;
    view_state = view_third_person;
    press(binding_throttle);
    press(binding_left);
    for (int i = 0; i < 1000; i++) {
        clear_control_inputs();
        per_tic_input_work();
        ASSERT_GE(orbit_camera.distance, 0.25f);
        ASSERT_LE(std::fabs(orbit_camera.angle), 3.14159266f);
    }
    EXPECT_FLOAT_EQ(orbit_camera.distance, 0.25f);
}

TEST(free_camera, speed_builds_up_to_its_limit_and_decays_to_rest)
{
    free_camera_speed = 0.0f;
    for (int i = 0; i < 2000; i++) fly_free_camera(1.0f, 0.0f);
    // Slowing of 60/128 per tic is taken off after the limit of 100 is applied, so full speed
    // settles at 99.53125 and not at 100.
    EXPECT_FLOAT_EQ(free_camera_speed, 100.0f - 60.0f / 128.0f);
    for (int i = 0; i < 2000; i++) fly_free_camera(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(free_camera_speed, 0.0f);
    fly_free_camera(0.0f, 1.0f);
    // A single tic from rest gives -0.15625, which fits a push of 80/128 less the same 60/128 of
    // slowing.
    EXPECT_FLOAT_EQ(free_camera_speed, -20.0f / 128.0f);
}

// ---- Dispatch order ----

TEST_F(controls_fixture, close_asks_to_quit_and_nothing_else)
{
    // Putting the throttle on the close code shows whether the event travels on: if it did, the
    // throttle would read as held.
    control_bindings[binding_throttle].key_code = input_code_close;
    dispatch_input_event(input_code_close, 1);
    EXPECT_EQ(quit_requested, 1);
    summed();
    EXPECT_FLOAT_EQ(control_inputs[input_throttle], 0.0f);
}

TEST_F(controls_fixture, esc_opens_the_main_menu_and_the_closing_press_reaches_the_game_keys)
{
    // Pause shares the Esc code, so the paused flag tells whether a press got past the menu. The
    // opening press is used up there, and the closing press goes on and pauses.
    control_bindings[binding_pause].key_code = esc_code;
    // A leftover selection, to show that opening the menu puts the cursor back on the first item.
    menu_item = 4;
    dispatch_input_event(esc_code, 1);
    EXPECT_EQ(menu_screen, 0);
    EXPECT_EQ(menu_item, 0);
    EXPECT_EQ(paused, 0); // the menu took the press
    dispatch_input_event(esc_code, 0);
    EXPECT_EQ(paused, 0);
    dispatch_input_event(esc_code, 1);
    EXPECT_EQ(menu_screen, -1);
    EXPECT_EQ(paused, 1);
}

// Held state is recorded even while a menu has the keys, so a control pressed or released under a
// menu is still known correctly when it closes.
TEST_F(controls_fixture, an_open_menu_keeps_keys_from_the_game_but_not_from_the_held_controls)
{
    menu_screen = 3;
    press(binding_pause);
    press(binding_throttle);
    EXPECT_EQ(paused, 0);
    summed();
    EXPECT_FLOAT_EQ(control_inputs[input_throttle], 1.0f);
}

TEST_F(controls_fixture, events_after_a_screen_change_in_the_same_frame_are_swallowed)
{
    dispatch_input_event(esc_code, 1); // opens the menu
    // The press that changes the screen does not set the flag itself; the next event in the frame
    // does.
    EXPECT_EQ(key_swallow, 0);
    press(binding_throttle);
    EXPECT_EQ(key_swallow, 1);
    // The next frame starts afresh.
    key_swallow = 0;
    // Clearing the flag is not enough. This call begins a new frame with the menu already open, so
    // the next press no longer counts as following a screen change.
    menu_mouse_motion(0, 0, 0, 0);
    press(binding_throttle);
    EXPECT_EQ(key_swallow, 0);
}

TEST_F(controls_fixture, pause_works_offline_only_and_the_title_uses_up_game_keys)
{
    loop.connect_target = 1;
    press(binding_pause);
    EXPECT_EQ(paused, 0);
    // Back offline, so that only the title view can be what stops the pause key.
    loop.connect_target = 0;
    view_state = view_title;
    press(binding_pause);
    EXPECT_EQ(paused, 0);
    press(binding_chat); // chat comes before the title's check
    EXPECT_EQ(menu_screen, 16);
}

TEST_F(controls_fixture, tab_cycles_the_views)
{
    // With the editor enabled its view comes between first and third person; otherwise Tab goes
    // straight from one to the other.
    struct tab_case {
        int32_t from, to;
        int32_t editor;
    } cases[] = {
        {view_first_person, view_third_person, 0}, {view_first_person, view_editor, 1},
        {view_third_person, view_trackside, 0},    {view_trackside, view_first_person, 0},
        {view_editor, view_third_person, 1},
    };
    for (const tab_case& c : cases) {
        view_state = c.from;
        loop.editor_enabled = c.editor;
        dispatch_input_event(9, 1);
        EXPECT_EQ(view_state, c.to) << "from " << c.from;
    }
}

TEST_F(controls_fixture, previous_and_next_bike_walk_the_standings_within_their_ends)
{
    standings_count = 3;
    standings[0].slot = 7;
    standings[1].slot = 2;
    standings[2].slot = 5;
    // The standings order is 7, 2, 5. A step past either end stays put, and a slot that is not
    // listed, such as 40, gives the last entry whichever way the step goes.
    struct walk_case {
        int32_t viewed, step, expected;
    } cases[] = {{7, -1, 7}, {7, 1, 2}, {2, 1, 5}, {5, 1, 5}, {5, -1, 2}, {40, -1, 5}, {40, 1, 5}};
    for (const walk_case& c : cases) EXPECT_EQ(standings_neighbour(c.viewed, c.step), c.expected) << c.viewed;

    race.viewed_slot = 7;
    press(binding_next_bike); // the local rider's own view stays
    EXPECT_EQ(race.viewed_slot, 7);
    local_flag = 0;
    press(binding_next_bike);
    EXPECT_EQ(race.viewed_slot, 2);
    // With no standings there is no neighbour to move to, so the view keeps its slot.
    standings_count = 0;
    press(binding_next_bike);
    EXPECT_EQ(race.viewed_slot, 2);
}

// ---- Screenshots ----

TEST(screenshots, numbering_follows_the_highest_screenshot_found)
{
    // The name lists end with a null pointer, and a list without screenshots starts the numbering
    // at 1.
    const char* none[] = {"config", nullptr};
    EXPECT_EQ(next_screenshot_number(none), 1u);
    // The highest number is 7, so the next is 8, whatever the extension. A name without digits is
    // passed over, and shot9.ppm lacks the prefix, or the answer would be 10.
    const char* some[] = {"screenshot003.ppm", "screenshot007.png", "screenshotx.ppm", "shot9.ppm", nullptr};
    EXPECT_EQ(next_screenshot_number(some), 8u);
}

TEST(screenshots, a_failed_write_is_reported_and_a_good_one_saved)
{
    const uint8_t pixels[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const std::string folder = make_temp_folder();
    // A plain file where the folder should be: nothing can be written under it.
    const std::string blocker = folder + "/blocker";
    FILE* f = fopen(blocker.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The messages quote the short name given as the second argument, not the full path.
    EXPECT_EQ(save_screenshot_file((blocker + "/shot.png").c_str(), "screenshot001.png", pixels, 2, 2), 0);
    EXPECT_EQ(std::string(console_line_back(1)), "Can't save \"screenshot001.png\"");

    const std::string path = folder + "/screenshot002.png";
    EXPECT_EQ(save_screenshot_file(path.c_str(), "screenshot002.png", pixels, 2, 2), 1);
    EXPECT_EQ(std::string(console_line_back(1)), "Saved \"screenshot002.png\"");
    const std::string written = read_whole_file(path);
    ASSERT_GE(written.size(), 8u);
    // A PNG file starts with an eight-byte signature whose second to fourth bytes are the letters
    // PNG.
    EXPECT_EQ(written.substr(1, 3), "PNG");
}

} // namespace

namespace {

// The picture is read from the finished frame before the swap: the first
// screenshot in an empty home folder is number 1 and shows what was drawn.
TEST(screenshots, the_first_one_in_an_empty_home_folder_holds_the_drawn_frame)
{
    const std::string home = make_temp_folder();
    // The child process keeps the changed home folder and the OpenGL context away from the other
    // tests. Its exit code tells which step failed.
    subprocess_result r = run_in_subprocess([&]() {
        use_home_folder(home);
        display* d = nullptr;
        open_real_context(&d, "Velmoor screenshot", 32, 1);
        if (!d || ::testing::Test::HasFatalFailure())
            return 2;
        qzglViewport(0, 0, 32, 32);
        qzglClearColor(0, 1, 0, 1);
        qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        request_screenshot();
        // Has to run before end_frame, because the back buffer's contents cannot be relied on
        // after a swap.
        take_requested_screenshot(32, 32);
        // Taking the picture must use up the request, or later frames would be saved as well.
        if (screenshot_requested())
            return 3;
        end_frame(d);
        close_gl_display(d);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string path = home + "/Velmoor/screenshot001.png";
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, channels = 0;
    char* info = nullptr;
    ASSERT_EQ(read_png(path.c_str(), &pixels, &width, &height, &channels, &info), 1) << r.output;
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    ASSERT_EQ(channels, 3);
    // The frame was cleared to pure green; the margins leave room for small rounding differences
    // in the stored colour.
    EXPECT_LT(pixels[0], 20);
    EXPECT_GT(pixels[1], 235);
    EXPECT_LT(pixels[2], 20);
    // The caller owns both buffers that read_png returns.
    checked_free(pixels);
    checked_free(info);
}

} // namespace
