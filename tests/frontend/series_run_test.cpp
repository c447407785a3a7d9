// The stock points series played from the menus on the keyboard, with the
// first round's standings already in the home folder: the standings screen
// offers the second round, Enter Next Event starts it on its track with the
// grid the first round's places give, entering it again from the menus
// starts nothing, and the race left at the end (by quitting) is stored as
// the round's second standings line, the player not placed.
//
// As in the menu run, the program runs in a forked child, played from its
// tic hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bike/race_shared.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "frontend/screenshot.h"
#include "race/points_series.h"
#include "race/race_state.h"
#include "terrain/terrain_inputs.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

using namespace program_play;

const char* const standings_name = "series/meadow_cup.series_standings";

void to_standings(tic_player& p)
{
    p.press("down", screen_main, 1, "down");
    p.press("down", screen_main, 2, "to points series");
    p.press("enter", screen_points_series, 0, "points series");
    p.press("down", screen_points_series, 2, "to the stock series");
    p.press("enter", screen_series_standings, 0, "standings");
    p.press("down", screen_series_standings, 1, "to enter");
}

bool racing()
{
    return menu_screen == screen_none && track_folder[0] && race.current_tic > 64;
}

void plan_the_series(tic_player& p)
{
    p.wait("main menu", [] { return menu_screen == screen_main && running_time > 0.5; });
    to_standings(p);
    p.then([&p] {
        if (series_book.series_count > 0)
            p.note("events_run", series_book.series_list[0].events_run);
    });
    p.screenshot("standings");
    p.type_only("enter", "enter next event");
    p.wait("race", racing, race_tics);
    p.then([&p] {
        p.note("track", track_folder);
        p.note("laps", race_status.laps);
        p.note("event", running_series_event_name() ? running_series_event_name() : "none");
        std::string grid;
        for (int k = 0; k < RIDER_SLOTS; k++)
            if (race.riders[k])
                grid += std::to_string(k) +
                        (race.slot_kinds[k] == SLOT_SIMULATED ? std::string("p") : "r:" + std::string(race.riders[k]->number)) +
                        " ";
        p.note("grid", grid);
    });
    // The race-start caption names the event.
    p.screenshot("race_start");
    // Entering the entered series again starts nothing: the menu stays.
    p.press("esc", screen_main, 0, "esc opens");
    to_standings(p);
    auto tic = std::make_shared<int32_t>(0);
    p.then([=] { *tic = race.current_tic; });
    p.type_only("enter", "enter again");
    p.wait_tics("after entering again", 64);
    p.then([=, &p] {
        p.note("entered_again_screen", menu_screen);
        p.note("entered_again_tic_kept", race.current_tic >= *tic);
    });
    // Back to the main menu and quit.
    p.press("up", screen_series_standings, 0, "to back");
    p.press("enter", screen_points_series, 0, "back to the list");
    p.press("enter", screen_main, 0, "back to main");
    p.press_times(8, "down", screen_main, 0, 1, "to quit");
    p.press("enter", screen_quit, 0, "quit screen");
    p.type_only("enter", "any key");
}

TEST(SeriesRun, TheSecondRoundStartsFromTheMenusOnTheGridOfTheFirstAndIsStored)
{
    program_run run;
    const std::string report = run.home + "/series.txt";
    std::filesystem::create_directories(run.home + "/Velmoor/series");
    // Round one: robots 21, 34, 47, 58, 72 first to fifth, the player last.
    std::ofstream(run.home + "/Velmoor/" + standings_name) << "1 2 3 4 5 6 \n";
    run.start_here([&] {
        tic_player player;
        plan_the_series(player);
        return play_program(player, report, {"--nosound", "--width", "320", "--height", "240"});
    });
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 300.0)) << read_whole_file(report) << run.log();
    EXPECT_EQ(run.exit_code, 0) << run.err();
    std::map<std::string, std::string> r = read_report(report);
    ASSERT_EQ(r["ok"], "1") << read_whole_file(report) << run.log();
    EXPECT_EQ(r["events_run"], "1");
    EXPECT_EQ(r["track"], "tracks/field");
    EXPECT_EQ(r["laps"], "3");
    EXPECT_EQ(r["event"], "Field Sprint");
    // The worst of round one first, into every second slot from 6.
    EXPECT_EQ(r["grid"], "6p 8r:72 10r:58 12r:47 14r:34 16r:21 ");
    EXPECT_EQ(r["entered_again_screen"], std::to_string(screen_series_standings));
    EXPECT_EQ(r["entered_again_tic_kept"], "1");
    // One load only, and the race left unfinished is stored in slot order
    // (nobody had passed a gate), the player not placed.
    const std::string log = run.log();
    // The step's own line only: the load's closing line may name the same
    // step as its slowest.
    const std::string step_line = "] Loading bikes\n";
    size_t loads = 0;
    for (size_t at = log.find(step_line); at != std::string::npos; at = log.find(step_line, at + 1)) loads++;
    EXPECT_EQ(loads, 1u) << log;
    EXPECT_EQ(read_whole_file(run.home + "/Velmoor/" + standings_name), "1 2 3 4 5 6 \n5 4 3 2 1 6 \n");
    std::error_code e;
    std::filesystem::copy_file(run.home + "/Velmoor/screenshot001.png", test_output_path("series_run_standings.png"),
                               std::filesystem::copy_options::overwrite_existing, e);
    std::filesystem::copy_file(run.home + "/Velmoor/screenshot002.png", test_output_path("series_run_race_start.png"),
                               std::filesystem::copy_options::overwrite_existing, e);
}

} // namespace
