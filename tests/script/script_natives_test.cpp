// The natives: index checks across the table, colour bytes, orientation arrays, statue and billboard moves and finds.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "bike/sound_listener.h"
#include "core/array.h"
#include "race/billboards.h"
#include "race/race_state.h"
#include "race/standings.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"
#include "script/pose_sequences.h"
#include "script/script_host.h"
#include "script/script_natives.h"
#include "tests/script/script_fixture.h"

namespace {

// Two statues before the script base (the track's own), then two of the
// file: a shapeless one and one with a (stand-in) collision shape; four
// billboards of which two are the file's; one rider in slot 3.
struct natives : script_test {
    rider_slot rider{};

    void SetUp() override
    {
        script_test::SetUp();
        register_script_natives(context);
        // Registration leaves the namespace object on the stack, and the base fixture expects an
        // empty stack at the end.
        duk_pop(context->heap);
        ASSERT_EQ(script_eval(context, script_prelude), 1) << script_error_text(context);
        reset_race_shared();
        reset_race_status();
        // The statues stand at x = 0, 10, 20 and 30. With the base at 2, the script's index 0 is
        // list index 2, and -2 reaches list index 0.
        for (int k = 0; k < 4; k++) create_statue(10.0f * k, 0, 0, 4, nullptr, nullptr, nullptr);
        statue_marks.script_base = 2;
        statue_at(3)->shape = (shape_set*)&rider; // only tested for being set
        clear_billboards();
        for (int k = 0; k < 4; k++) {
            billboard b{};
            b.x = (float)k;
            append_billboard(b);
        }
        billboard_marks.script_base = 2;
        rider.slot = 3;
        strcpy(rider.number, "17");
        array_init(&rider.gate_tics, sizeof(int32_t), 16);
        // Tic 640 is 5 seconds, the time that the table below expects for the rider's first timing
        // position.
        int32_t tic = 640;
        array_append(&rider.gate_tics, &tic);
        rider.gates_passed = 1;
        // The race holds a pointer to the fixture's own member, so the rider must not be used
        // after the test ends.
        race.riders[3] = &rider;
        race.slot_kinds[3] = SLOT_SIMULATED;
    }
    void TearDown() override
    {
        // Taken off before the statues are freed, because the pointer leads to the rider and not
        // to a real shape set.
        statue_at(3)->shape = nullptr;
        free_statues();
        free_billboards();
        array_free(&rider.gate_tics);
        pose_sequences_free();
        reset_race_shared();
        track_course.laps = lap_table{};
        // Comes last because it checks the stack and then destroys the context.
        script_test::TearDown();
    }
};

// An expression and the number it should give. Answers that are text or objects are turned into
// numbers inside the expression, by length or by a comparison with null.
struct native_case {
    const char* expression;
    double value;
};

class index_checks : public natives, public ::testing::WithParamInterface<native_case> {};

TEST_P(index_checks, answer)
{
    const double got = number(GetParam().expression);
    // NaN is not equal to itself, so an expected NaN needs its own check.
    if (std::isnan(GetParam().value))
        EXPECT_TRUE(std::isnan(got)) << GetParam().expression;
    else
        EXPECT_EQ(got, GetParam().value) << GetParam().expression;
}

INSTANTIATE_TEST_SUITE_P(
    table, index_checks,
    ::testing::Values(
        // Slots: 0..159 with a rider in it.
        native_case{"qz.get_timing_position(3)", 1}, native_case{"qz.get_timing_position(3.9)", 1},
        native_case{"qz.get_timing_position(4)", -1}, native_case{"qz.get_timing_position(-1)", -1},
        native_case{"qz.get_timing_position(160)", -1}, native_case{"qz.get_timing_position(NaN)", -1},
        native_case{"qz.get_timing_position(4294967299)", -1}, native_case{"qz.get_timing_position('3')", -1},
        native_case{"qz.get_timing(3, 0)", 5}, native_case{"qz.get_timing(3, 1)", -0.0078125},
        native_case{"qz.get_timing(3, -1e20)", -0.0078125}, native_case{"qz.get_timing(2, 0)", -1},
        native_case{"qz.get_rider_down(NaN)", 0}, native_case{"qz.get_front_contact_depth(200)", 0},
        native_case{"qz.get_rider_number(3).length", 2}, native_case{"qz.get_rider_number(1e10).length", 0},
        native_case{"qz.get_position_(160, [])", 0}, native_case{"qz.get_velocity_(-1, [])", 0},
        native_case{"var a = [9, 9, 9]; qz.get_position_(160, a); a[0] + a[1] + a[2]", 0},
        native_case{"qz.get_position(160) === null ? 1 : 0", 1},
        native_case{"qz.get_front_contact_position(Infinity, [])", 0},
        // Standings rows: 0..159.
        native_case{"qz.get_running_order_slot(-1)", 0}, native_case{"qz.get_running_order_time(160)", 0},
        // Billboards: 0 <= i and base + i below the count (two of the file).
        native_case{"qz.move_billboard(-1, 0, 0, 0)", 0}, native_case{"qz.move_billboard(1, 0, 0, 0)", 1},
        native_case{"qz.move_billboard(2, 0, 0, 0)", 0}, native_case{"qz.size_billboard(NaN, 2)", 0},
        native_case{"qz.color_billboard(2147483648, 1, 1, 1, 1)", 0},
        native_case{"qz.move_billboard_absolute(0, 1, 2, 3)", 1},
        // Statues: 0 <= base + i below the count, moved only without a shape.
        native_case{"qz.move_statue(0, 1, 0, 2, 4)", 1}, native_case{"qz.move_statue(1, 1, 0, 2, 4)", 0},
        native_case{"qz.move_statue(-1, 1, 0, 2, 4)", 1}, native_case{"qz.move_statue(-2, 1, 0, 2, 4)", 1},
        native_case{"qz.move_statue(-3, 1, 0, 2, 4)", 0}, native_case{"qz.move_statue(2, 1, 0, 2, 4)", 0},
        native_case{"qz.move_statue_absolute(NaN, 1, 2, 3, [])", 0},
        native_case{"qz.pose_statue(0, 0, [], [], [])", 0}, native_case{"qz.pose_statue(0, 33, [], [], [])", 0},
        native_case{"qz.pose_statue(-3, 2, [], [], [])", 0}, native_case{"qz.pose_statue(-2, 2, [], [], [])", 1},
        // Sounds: none are loaded.
        native_case{"qz.start_sound(0)", 0}, native_case{"qz.set_sound_vol(-1, 1)", 0},
        native_case{"qz.set_sound_pos(NaN, 1, 2, 3)", 0},
        // Pose sequences.
        native_case{"qz.create_pose_sequence(NaN, 3)", -1}, native_case{"qz.create_pose_sequence(2, 33)", -1},
        native_case{"qz.create_pose_sequence(-2, 3)", -1}, native_case{"qz.set_pose_sequence_rest(0, 0, [])", 0},
        native_case{"qz.pose_statue_from_sequence(0, 0, 0)", 0},
        // Textures: ids and image indexes are ints; nothing is loaded.
        native_case{"qz.begin_custom_frame(-5)", 0}, native_case{"qz.end_custom_frame(NaN)", 0},
        native_case{"qz.paste_custom_frame(1e12, 0, 0, 0, 0, 0, 1, 1)", 0},
        native_case{"qz.find_billboard('@not/loaded.png', 0)", -1},
        native_case{"qz.find_statue('', '@not/loaded.png', 0)", -1},
        // The race.
        native_case{"qz.get_max_slots()", 160}, native_case{"qz.get_seconds_per_tic()", 0.0078125},
        native_case{"qz.get_player_slot()", 3}, native_case{"qz.get_gate_drop_time()", 0}));

TEST_F(natives, colour_components_clamp_and_round_to_bytes)
{
    // Components are clamped to 0..1, then scaled by 255 with 0.5 added and cut: 0.5 gives 127.5 +
    // 0.5 = 128. In the second call 0.998 gives 254.99, so 254, and NaN becomes 0.
    ASSERT_EQ(number("qz.color_billboard(0, 2, 0.5, -1, 1)"), 1);
    // The script's billboard 0 is list index 2, after the track's two.
    const uint8_t* c = billboard_at(2)->colour;
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[1], 128);
    EXPECT_EQ(c[2], 0);
    EXPECT_EQ(c[3], 255);
    ASSERT_EQ(number("qz.color_billboard(1, 0.2, NaN, 0.998, 0)"), 1);
    c = billboard_at(3)->colour;
    EXPECT_EQ(c[0], 51); // 51.5 truncated
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 254);
    EXPECT_EQ(c[3], 0);
}

TEST_F(natives, camera_orientation_is_transposed_and_round_trips_through_a_statue)
{
    // A turn about y then a tilt: no symmetry to hide a missing transpose.
    const float stored[9] = {0.8f, 0.36f, -0.48f, 0.0f, 0.8f, 0.6f, 0.6f, -0.48f, 0.64f};
    memcpy(listener_view.orientation, stored, sizeof stored);
    const float position[3] = {5, 6, 7};
    memcpy(listener_view.position, position, sizeof position);
    // p and m are globals of the script, so the later expressions can still read them. The call
    // fills arrays that start out empty.
    ASSERT_EQ(number("var p = [], m = []; qz.get_camera_location(p, m)"), 1);
    // Packs the three coordinates into one number: 500 + 60 + 7.
    EXPECT_EQ(number("p[0] * 100 + p[1] * 10 + p[2]"), 567);
    // Element 3r + c of the script's array is the stored (c, r).
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            // For example, m[3] is row 1, column 0, and must equal stored[1], which is 0.36.
            std::string element = "m[" + std::to_string(3 * r + c) + "]";
            EXPECT_FLOAT_EQ(number(element.c_str()), stored[3 * c + r]) << element;
        }
    ASSERT_EQ(number("qz.move_statue_absolute(0, 1, 2, 3, m)"), 1);
    // Moving the statue transposes the array once more, so the statue ends up with the camera's
    // stored order.
    for (int k = 0; k < 9; k++) EXPECT_FLOAT_EQ(statue_at(2)->orientation[k], stored[k]) << k;
    EXPECT_EQ(statue_at(2)->position[1], 2.0f);
}

TEST_F(natives, gate_of_a_timing_position_follows_the_lap_lists)
{
    track_course.laps.first_length = 3;
    track_course.laps.normal_length = 3;
    // The first three entries are the first lap and the next three repeat for each later lap.
    // Position 7 is (7 - 3) % 3 = 1 into the repeating part, which is entry 4 and holds gate 4.
    // Adding 100000 marks a gate as untimed, so 100003 is gate 3.
    const int32_t entries[] = {7, 1, 2, 100003, 4, 5};
    memcpy(track_course.laps.entries, entries, sizeof entries);
    EXPECT_EQ(number("qz.gate_from_timing_position(-5)"), 7);
    EXPECT_EQ(number("qz.gate_from_timing_position(1)"), 1);
    EXPECT_EQ(number("qz.gate_from_timing_position(3)"), 3); // untimed mark removed
    EXPECT_EQ(number("qz.gate_from_timing_position(7)"), 4);
    EXPECT_EQ(number("qz.gate_from_timing_position(NaN)"), 7);
    track_course.laps.normal_length = 0;
    // Without a normal lap the answer is the first entry, even for a position inside the first
    // lap.
    EXPECT_EQ(number("qz.gate_from_timing_position(2)"), 7);
}

TEST_F(natives, running_order_rows_and_the_prelude_object)
{
    standings_count = 2;
    // Each row holds slot, position and time in tics. 256 tics are 2 seconds and 100 tics are
    // 0.78125.
    standings[0] = {3, 4, 256};
    standings[1] = {9, 2, 100};
    EXPECT_EQ(number("qz.get_running_count()"), 2);
    EXPECT_EQ(text("JSON.stringify(qz.get_running_order())"),
              "[{\"slot\":3,\"position\":4,\"time\":2},{\"slot\":9,\"position\":2,\"time\":0.78125}]");
    // The standings are global, so the count is put back for the tests that follow.
    standings_count = 0;
}

TEST_F(natives, find_statue_and_billboard_search_from_the_start_index)
{
    statue_art_at(1)->diffuse = 0;
    EXPECT_EQ(number("qz.find_statue('', '', 0)"), 0);
    EXPECT_EQ(number("qz.find_statue('', '', 1)"), 1);
    // Answers are relative to the script base, as the start index is, so a found index can be
    // passed straight to the natives that move a statue.
    EXPECT_EQ(number("qz.find_statue('', '', -2)"), -2); // the track's own statues
    EXPECT_EQ(number("qz.find_statue('', '', -50)"), -2); // clamped to the list's start
    EXPECT_EQ(number("qz.find_statue('', '', 2)"), -1);
    EXPECT_EQ(number("qz.find_billboard('', 1)"), 1);
    // Unlike the statue search, this one starts no earlier than the script's own first billboard,
    // so -9 becomes 0.
    EXPECT_EQ(number("qz.find_billboard('', -9)"), 0);
    EXPECT_EQ(number("qz.find_billboard('', 2)"), -1);
}

TEST_F(natives, move_billboard_keeps_its_height_above_the_terrain)
{
    billboard_at(2)->height_above_terrain = 3;
    // The second coordinate is a height over the ground, so y becomes 0 + 1.5. The billboard's
    // stored height of 3 is not part of the sum and stays as it was.
    ASSERT_EQ(number("qz.move_billboard(0, 4, 1.5, 6)"), 1);
    EXPECT_EQ(billboard_at(2)->x, 4.0f);
    EXPECT_EQ(billboard_at(2)->y, 1.5f); // no terrain: height 0
    EXPECT_EQ(billboard_at(2)->z, 6.0f);
    EXPECT_EQ(billboard_at(2)->height_above_terrain, 3.0f);
}

// INT32_MIN stands for a value that is no index. It lies outside every list, so the natives' range
// checks refuse it like any other bad index.
struct index_case {
    double value;
    int32_t index;
};

TEST(script_index, truncates_and_rejects_what_is_no_int)
{
    // The fraction is cut before the range counts: 2147483647.5 still fits, and 2147483648 does
    // not. -2147483648 is a real int that happens to equal the refusal value.
    const index_case cases[] = {{0, 0}, {3.99, 3}, {-3.99, -3}, {2147483647.5, 2147483647},
                                {-2147483648.0, INT32_MIN}, {2147483648.0, INT32_MIN}, {-2147483649.0, INT32_MIN},
                                {NAN, INT32_MIN}, {INFINITY, INT32_MIN}, {-INFINITY, INT32_MIN}};
    for (const index_case& c : cases) EXPECT_EQ(script_index(c.value), c.index) << c.value;
}

TEST(script_file_names, only_contained_at_names_load)
{
    // An accepted name is returned unchanged, with its leading @ or !@.
    EXPECT_STREQ(script_file_name("@tracks/stock/horn.raw"), "@tracks/stock/horn.raw");
    EXPECT_STREQ(script_file_name("!@colors/white.png"), "!@colors/white.png");
    EXPECT_EQ(script_file_name(""), nullptr);
    EXPECT_EQ(script_file_name("/etc/passwd"), nullptr);
    EXPECT_EQ(script_file_name("@../../secret.png"), nullptr);
    // Going up is refused in the middle of a name too: one step up leaves tracks, and the second
    // would leave the game folder.
    EXPECT_EQ(script_file_name("@tracks/../../x.wq"), nullptr);
    EXPECT_EQ(script_file_name("colors/white.png"), nullptr);
}

// A script asks every tic: a refused name is said once on standard error,
// naming the track's script, however often it is asked for.
TEST(script_file_names, a_refused_name_is_said_once_naming_the_script)
{
    // The folder and the flag decide which script path the messages begin with, here
    // tracks/said_once/frills.js.
    snprintf(track_folder, sizeof track_folder, "tracks/said_once");
    track_load_state.script_is_nofrills = 0;
    testing::internal::CaptureStderr();
    // Six refusals over three tics, but only two different names, so two lines are expected.
    for (int tic = 0; tic < 3; tic++) {
        EXPECT_EQ(script_file_name("/etc/passwd"), nullptr);
        EXPECT_EQ(script_file_name("@../../secret.png"), nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The folder is global, so it is emptied before the check, and later tests do not see it.
    track_folder[0] = 0;
    EXPECT_EQ(said, "tracks/said_once/frills.js: refusing file name /etc/passwd: it is no game file name inside the "
                    "game folders\n"
                    "tracks/said_once/frills.js: refusing file name @../../secret.png: it is no game file name "
                    "inside the game folders\n");
}

TEST_F(natives, table_has_every_native_in_binding_order)
{
    // Names, functions and counts share one index. Sample names and counts at fixed places show an
    // entry that was added or moved in one array and not in the others.
    EXPECT_STREQ(script_native_names[0], "message");
    EXPECT_STREQ(script_native_names[30], "pose_statue");
    EXPECT_STREQ(script_native_names[49], "get_camera_location");
    EXPECT_STREQ(script_native_names[61], "add_billboard");
    // The names must end with a null pointer right after the last native, since registration reads
    // the list up to it.
    EXPECT_EQ(script_native_names[SCRIPT_NATIVE_COUNT], nullptr);
    EXPECT_EQ(script_native_counts[5], 8);
    EXPECT_EQ(script_native_counts[59], 7);
    // Looks each name up on qz after the prelude has run, so a native that the prelude replaced
    // with something other than a function would fail as well.
    for (int k = 0; k < SCRIPT_NATIVE_COUNT; k++)
        EXPECT_EQ(text(("typeof qz." + std::string(script_native_names[k])).c_str()), "function") << k;
}

} // namespace
