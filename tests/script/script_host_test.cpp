// The track script host: loading with the seed and the prelude, handler times in seconds, lap helpers and handler errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bike/race_shared.h"
#include "core/console.h"
#include "race/billboards.h"
#include "race/race_state.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "script/pose_sequences.h"
#include "script/script_engine.h"
#include "script/script_guard.h"
#include "script/script_host.h"
#include "tests/support/subprocess.h"

namespace {

// The loaded script, the race state and the lap table are globals, so they are reset both before
// and after each test to keep one test's laps or tics out of the next.
struct host : ::testing::Test {
    std::string folder = make_temp_folder();

    void SetUp() override
    {
        reset_race_shared();
        reset_race_status();
        track_course.laps = lap_table{};
    }
    void TearDown() override
    {
        script_unload();
        free_statues();
        reset_race_shared();
        reset_race_status();
        track_course.laps = lap_table{};
    }

    // Writes the script and loads it; 1 when it was started.
    int load(const std::string& source)
    {
        std::string path = folder + "/frills.js";
        // The temporary stream is closed at the end of this statement, so the whole script is on
        // disk before script_load opens it.
        std::ofstream(path) << source;
        return script_load(path.c_str());
    }
    // A number the script computes, through a global function of no
    // arguments that answers it times 1000 (script_call answers ints).
    int thousandths(const char* function)
    {
        // The scaling by 1000 is done in the script, not here. Functions that return whole
        // numbers, such as seed(), come back unscaled.
        return script_call(script_current, function, nullptr);
    }
    static int console_lines_with(const char* text)
    {
        int found = 0;
        // The whole ring is searched, and lines from earlier tests may still be in it. Tests
        // therefore take a count first and compare against it afterwards.
        for (int k = 1; k <= console_ring_lines; k++)
            if (strstr(console_line_back(k), text)) found++;
        return found;
    }
};

TEST(script_seed, folds_the_digest_of_the_gate_drop_text)
{
    // Fixed results for fixed tics: a change to the folding would give scripts other seeds for the
    // same race.
    EXPECT_EQ(script_race_seed(1664), 60407);
    EXPECT_EQ(script_race_seed(1700), 19364);
}

TEST_F(host, load_reports_a_missing_file_and_keeps_no_script)
{
    EXPECT_EQ(script_load((folder + "/absent.js").c_str()), 0);
    EXPECT_EQ(script_current, nullptr);
    script_tic(); // nothing to run
}

TEST_F(host, prelude_constants_and_seed)
{
    // The tic and the lap lengths are set before the load. 1664 is a tic whose seed is also
    // checked directly in the test above.
    race.gate_drop_tic = 1664;
    track_course.laps.first_length = 5;
    track_course.laps.normal_length = 3;
    ASSERT_EQ(load("function seed() { return qz.seed; }"
                   "function slots() { return qz.max_slots; }"
                   "function tps() { return qz.tics_per_second; }"
                   "function laps() { return qz.first_lap_length * 10 + qz.normal_lap_length; }"),
              1);
    EXPECT_EQ(thousandths("seed"), 60407);
    EXPECT_EQ(thousandths("slots"), 160);
    EXPECT_EQ(thousandths("tps"), 128);
    // Both lengths are packed into one int: 5 * 10 + 3.
    EXPECT_EQ(thousandths("laps"), 53);
}

TEST_F(host, handlers_receive_seconds_and_never_a_negative_time)
{
    // Starting at -1 tells a handler that did not run, which would read as -1000, from one that
    // was given time 0.
    ASSERT_EQ(load("var frame = -1, tic = -1;"
                   "qz.frame_handler = function (s) { frame = s; };"
                   "qz.tic_handler = function (s) { tic = s; };"
                   "function frame_ms() { return frame * 1000; }"
                   "function tic_ms() { return tic * 1000; }"),
              1);
    // At 128 tics a second, 320 tics are 2.5 seconds, and the 64 tics below are half a second.
    race.current_tic = 320;
    script_tic();
    EXPECT_EQ(thousandths("tic_ms"), 2500);
    race.current_tic = 64;
    script_frame();
    EXPECT_EQ(thousandths("frame_ms"), 500);
    // Warm-up online: the tic less the 127-tic playback delay, floored at 0.
    race_status.playback_delay = 127;
    // 100 - 127 is negative, so the handler gets 0. The frame below is at tic 255, which leaves
    // 128 tics, or one second.
    race.current_tic = 100;
    script_tic();
    EXPECT_EQ(thousandths("tic_ms"), 0);
    race.current_tic = 127 + 128;
    script_frame();
    EXPECT_EQ(thousandths("frame_ms"), 1000);
}

TEST_F(host, messages_reach_the_message_handler)
{
    ASSERT_EQ(load("var heard = ''; qz.script_message_handler = function (m) { heard = m; };"
                   "function heard_length() { return heard.length; }"),
              1);
    script_message("7 hello there");
    // All 13 characters arrive, including the leading number and the spaces.
    EXPECT_EQ(thousandths("heard_length"), 13);
}

struct lap_case {
    const char* expression;
    int value;
};

class lap_helpers : public host, public ::testing::WithParamInterface<lap_case> {};

TEST_P(lap_helpers, index_and_lap)
{
    track_course.laps.first_length = 5;
    track_course.laps.normal_length = 3;
    // The expression is wrapped in a function because script_call reaches scripts through a
    // function's path.
    ASSERT_EQ(load(std::string("function probe() { return ") + GetParam().expression + "; }"), 1);
    EXPECT_EQ(thousandths("probe"), GetParam().value) << GetParam().expression;
}

// lap_to_index gives the last timing index of a number of laps: one lap ends at 4, three at 5 + 3
// + 3 - 1 = 10. index_to_lap goes the other way and counts whole laps before an index: 0 up to
// index 4, then 1 + (index - 5) / 3 rounded down, so 7 gives 1 and 8 gives 2.
INSTANTIATE_TEST_SUITE_P(first_5_normal_3, lap_helpers,
                         ::testing::Values(lap_case{"qz.lap_to_index(0)", 0}, lap_case{"qz.lap_to_index(1)", 4},
                                           lap_case{"qz.lap_to_index(3)", 10}, lap_case{"qz.index_to_lap(4)", 0},
                                           lap_case{"qz.index_to_lap(5)", 1}, lap_case{"qz.index_to_lap(7)", 1},
                                           lap_case{"qz.index_to_lap(8)", 2}));

TEST_F(host, index_to_lap_without_a_normal_lap_is_zero)
{
    track_course.laps.first_length = 5;
    // Index 50 lies far beyond the first lap of 5, where counting further laps needs a normal
    // length. With none set, the answer is 0.
    ASSERT_EQ(load("function probe() { return qz.index_to_lap(50); }"), 1);
    EXPECT_EQ(thousandths("probe"), 0);
}

TEST_F(host, top_level_error_keeps_handlers_defined_before_it)
{
    const int before = console_lines_with("javascript error:");
    // The load still answers 1 although the script throws halfway. The handler was assigned before
    // the throw, so it stays in use.
    ASSERT_EQ(load("var tics = 0; qz.tic_handler = function () { tics++; };"
                   "undefined_function();"
                   "function count() { return tics; }"),
              1);
    EXPECT_EQ(console_lines_with("javascript error:"), before + 1);
    script_tic();
    script_tic();
    EXPECT_EQ(thousandths("count"), 2); // function declarations are hoisted
}

TEST_F(host, a_failing_handler_shows_its_first_error_once)
{
    const int before = console_lines_with("javascript error: Error: broken tic");
    ASSERT_EQ(load("qz.tic_handler = function () { throw new Error('broken tic'); };"), 1);
    // The handler throws on all five tics, but only one console line may be added.
    for (int k = 0; k < 5; k++) script_tic();
    EXPECT_EQ(console_lines_with("javascript error: Error: broken tic"), before + 1);
}

TEST_F(host, statues_are_added_only_while_loading)
{
    // late starts at 0, so the -1 read after the tic proves that the handler ran and that its call
    // was refused.
    ASSERT_EQ(load("var first = qz.add_statue(10, 0, 20, 4, '', '', '');"
                   "var late = 0; qz.tic_handler = function () { late = qz.add_statue(1, 0, 1, 4, '', '', ''); };"
                   "function first_index() { return first; } function late_index() { return late; }"),
              1);
    EXPECT_EQ(thousandths("first_index"), 0);
    EXPECT_EQ(statue_count(), 1);
    EXPECT_EQ(statue_at(0)->position[0], 10.0f);
    script_tic();
    EXPECT_EQ(thousandths("late_index"), -1);
    EXPECT_EQ(statue_count(), 1);
}

TEST_F(host, billboards_the_script_adds_are_marked_as_its_own)
{
    // Empties the list so that the track's billboard gets index 0 and the script's gets index 1.
    clear_billboards();
    append_billboard({}); // the track file's
    ASSERT_EQ(load("qz.add_billboard(1, 0, 2, 3, 1, '');"), 1);
    ASSERT_EQ(billboard_list.count, 2);
    EXPECT_EQ(billboard_origin_at(0)->scripted, 0);
    EXPECT_EQ(billboard_origin_at(1)->scripted, 1);
    free_billboards();
}

TEST_F(host, an_endless_handler_is_stopped_once_and_not_run_again)
{
    const int before = console_lines_with("script stopped");
    ASSERT_EQ(load("var runs = 0; qz.tic_handler = function () { runs++; for (;;) {} };"), 1);
    // This call returns only once the time budget ends the loop. The script stays current but is
    // marked stopped, so the next tic and frame must add no second console line.
    script_tic();
    ASSERT_TRUE(script_current->stopped);
    script_tic();
    script_frame();
    EXPECT_EQ(console_lines_with("script stopped"), before + 1);
}

TEST_F(host, pose_sequences_count_in_the_heaps_memory_budget)
{
    // 96 MiB is over the heap's 64 MiB; 48 MiB fits once, not twice.
    ASSERT_EQ(load("var big = qz.create_pose_sequence(65536, 32);"
                   "var half = qz.create_pose_sequence(65536, 16);"
                   "var again = qz.create_pose_sequence(65536, 16);"
                   "var small = qz.create_pose_sequence(4, 4);"
                   "function results() { return (big + 1) * 1000 + (half + 1) * 100 + (again + 1) * 10 + small; }"),
              1);
    // An over-budget sequence is answered with -1; it neither throws nor stops the script.
    ASSERT_FALSE(script_current->stopped) << script_error_text(script_current);
    // Each digit shows one outcome: big and again are -1 and add 0, half is sequence 0 and adds
    // 100, and small is sequence 1 and adds 1.
    EXPECT_EQ(thousandths("results"), 101);
    EXPECT_GE(script_memory_used(script_current->memory), 48ull << 20);
    pose_sequences_free();
    // Freeing the sequences gives their bytes back to the budget while the script is still loaded;
    // what remains is the heap's own use.
    EXPECT_LT(script_memory_used(script_current->memory), 16ull << 20);
}

} // namespace
