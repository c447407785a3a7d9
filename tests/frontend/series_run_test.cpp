// The stock points series played from the menus on the keyboard, with the
// first round's standings already in the home folder: the standings screen
// offers the second round, Enter Next Event starts it on its track with the
// grid the first round's places give, entering it again from the menus
// starts nothing, and the race left at the end (by quitting) is stored as
// the round's second standings line, the player not placed.
//
// As in the menu run, the program runs in a forked child whose thread types
// on its window through SDL's event queue between frames.
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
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

const char* const standings_name = "series/meadow_cup.series_standings";

void type_key(SDL_Scancode key)
{
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; id++) window = SDL_GetWindowFromID(id);
    if (!window)
        return;
    for (int pressed = 1; pressed >= 0; pressed--) {
        SDL_Event event = {};
        event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.timestamp = SDL_GetTicks();
        event.key.windowID = SDL_GetWindowID(window);
        event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        event.key.keysym.sym = SDL_GetKeyFromScancode(key);
        SDL_PushEvent(&event);
    }
}

template <class Ready>
bool wait_until(Ready ready, double seconds = 60.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct series_player {
    FILE* out;
    bool ok = true;

    void note(const char* key, const std::string& value)
    {
        fprintf(out, "%s %s\n", key, value.c_str());
        fflush(out);
    }
    void fail(const char* what)
    {
        fprintf(out, "failed %s (screen %d item %d)\n", what, menu_screen, menu_item);
        fflush(out);
        ok = false;
    }
    void next_frame()
    {
        const double frame = running_time;
        wait_until([&] { return running_time != frame; }, 30.0);
    }
    void press(SDL_Scancode key, int screen, int item, const char* what)
    {
        if (!ok)
            return;
        next_frame();
        type_key(key);
        if (!wait_until([&] { return menu_screen == screen && menu_item == item; }))
            fail(what);
    }
    void to_standings()
    {
        press(SDL_SCANCODE_DOWN, screen_main, 1, "down");
        press(SDL_SCANCODE_DOWN, screen_main, 2, "to points series");
        press(SDL_SCANCODE_RETURN, screen_points_series, 0, "points series");
        press(SDL_SCANCODE_DOWN, screen_points_series, 2, "to the stock series");
        press(SDL_SCANCODE_RETURN, screen_series_standings, 0, "standings");
        press(SDL_SCANCODE_DOWN, screen_series_standings, 1, "to enter");
    }
};

void play_series(std::string report)
{
    series_player p{fopen(report.c_str(), "w")};
    if (!wait_until([] { return SDL_WasInit(SDL_INIT_VIDEO) && menu_screen == screen_main && running_time > 0.5; }))
        p.fail("main menu");
    p.to_standings();
    if (p.ok && series_count > 0)
        p.note("events_run", std::to_string(series_list[0].events_run));
    request_screenshot();
    wait_until([] { return !screenshot_requested(); }, 30.0);
    if (p.ok) {
        p.next_frame();
        type_key(SDL_SCANCODE_RETURN);
        if (!wait_until(
                [] { return menu_screen == screen_none && track_folder[0] && race.current_tic > 64; }, 120.0))
            p.fail("race");
        p.note("track", track_folder);
        p.note("laps", std::to_string(race_status.laps));
        p.note("event", running_series_event_name() ? running_series_event_name() : "none");
        std::string grid;
        for (int k = 0; k < RIDER_SLOTS; k++)
            if (race.riders[k])
                grid += std::to_string(k) +
                        (race.slot_kinds[k] == SLOT_SIMULATED ? std::string("p") : "r:" + std::string(race.riders[k]->number)) +
                        " ";
        p.note("grid", grid);
        // The race-start caption names the event.
        request_screenshot();
        wait_until([] { return !screenshot_requested(); }, 30.0);
    }
    // Entering the entered series again starts nothing: the menu stays.
    p.press(SDL_SCANCODE_ESCAPE, screen_main, 0, "esc opens");
    p.to_standings();
    const int32_t tic = race.current_tic;
    p.next_frame();
    type_key(SDL_SCANCODE_RETURN);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    p.note("entered_again_screen", std::to_string(menu_screen));
    p.note("entered_again_tic_kept", std::to_string(race.current_tic >= tic));
    // Back to the main menu and quit.
    p.press(SDL_SCANCODE_UP, screen_series_standings, 0, "to back");
    p.press(SDL_SCANCODE_RETURN, screen_points_series, 0, "back to the list");
    p.press(SDL_SCANCODE_RETURN, screen_main, 0, "back to main");
    for (int i = 1; i <= 8; i++) p.press(SDL_SCANCODE_DOWN, screen_main, i, "to quit");
    p.press(SDL_SCANCODE_RETURN, screen_quit, 0, "quit screen");
    p.note("ok", std::to_string(p.ok));
    fclose(p.out);
    p.next_frame();
    type_key(SDL_SCANCODE_RETURN);
}

std::map<std::string, std::string> read_report(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            values[line.substr(0, space)] = line.substr(space + 1);
    }
    return values;
}

TEST(SeriesRun, TheSecondRoundStartsFromTheMenusOnTheGridOfTheFirstAndIsStored)
{
    program_run run;
    const std::string build = std::filesystem::path(program_path()).parent_path().string();
    const std::string report = run.home + "/series.txt";
    std::filesystem::create_directories(run.home + "/Velmoor/series");
    std::ofstream(run.home + "/Velmoor/config") << "video_mode=Windowed\n";
    // Round one: robots 21, 34, 47, 58, 72 first to fifth, the player last.
    std::ofstream(run.home + "/Velmoor/" + standings_name) << "1 2 3 4 5 6 \n";
    fflush(nullptr);
    run.pid = fork();
    if (run.pid == 0) {
        setenv("XDG_DATA_HOME", run.home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QZ_HOME", build.c_str(), 1);
        const int out = open(run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        start_as_new_process();
        std::thread(play_series, report).detach();
        std::vector<std::string> storage = {"velmoor", "--nosound", "--width", "320", "--height", "240"};
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        _exit(program_main((int)storage.size(), argv.data()));
    }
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
