// The program started without arguments, as the README's run command does,
// played through its menus alone on the keyboard: the main menu draws over
// the title screen, Down moves its selection, Enter opens New Race, where
// the track is picked from the list chooser, the lap count and a gate are
// changed and Start begins the race they set up; Esc freezes the race under
// the main menu and closes it again; Quit and a key end the program cleanly.
//
// The program runs inside a forked child of this test, and the player is a
// state machine on the program's tic hook: each step types one key into the
// window's event queue, stamped with the tic's moment, and waits for the
// menu to answer it, so that keys never arrive while a screen or a track
// loads and the machine's load changes nothing. Screenshots of the menus
// land in the home folder and are copied into the build's test output folder
// for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bike/race_shared.h"
#include "core/alloc.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "frontend/screenshot.h"
#include "platform/control_names.h"
#include "platform/input_events.h"
#include "platform/main_handles.h"
#include "race/race_state.h"
#include "render/image_readers.h"
#include "terrain/terrain_inputs.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

using namespace program_play;

const int width = 320, height = 240;
bool racing()
{
    const int32_t s = race.viewed_slot;
    return menu_screen == screen_none && track_folder[0] && s >= 0 && s < RIDER_SLOTS && race.riders[s] &&
           race.slot_kinds[s] == SLOT_SIMULATED && race.current_tic > 64;
}

void plan_the_menus(tic_player& p, int track_row)
{
    // The title screen with the main menu, once a few frames are drawn.
    p.wait("main menu", [] { return menu_screen == screen_main && running_time > 0.5; });
    p.then([&p] { p.note("title_screen_track_loaded", track_folder[0] != 0); });
    p.screenshot("main_menu");
    p.press("down", screen_main, 1, "down");
    p.screenshot("main_menu_down");
    p.press("up", screen_main, 0, "up");
    p.press("enter", screen_new_race, 0, "new race");

    // The track from the list chooser: its rows start at item 2.
    p.press_times(2, "down", screen_new_race, 0, 1, "to track");
    p.press("enter", screen_list_chooser, 0, "chooser");
    p.screenshot("track_chooser");
    p.press_times(2 + track_row, "down", screen_list_chooser, 0, 1, "to track row");
    p.press("enter", screen_new_race, 0, "pick track");
    p.then([&p] { p.note("track_index", track_choice.index); });

    // Six laps, and the player at gate 1 as well as at gate 20: the first
    // Human gate on the line is the one the player gets.
    p.press_times(6, "down", screen_new_race, 0, 1, "to laps");
    p.press("right", screen_new_race, 6, "laps");
    p.press("down", screen_new_race, 7, "to gate 1");
    p.press("right", screen_new_race, 7, "gate 1");
    p.screenshot("new_race");
    p.press_times(6, "up", screen_new_race, 7, -1, "to start");

    // Start: the track loads inside the tic that takes the key.
    p.type_only("enter", "start");
    p.wait("race", racing, race_tics);
    p.then([&p] {
        p.note("laps", race_status.laps);
        p.note("race_length", race_status.race_length);
        p.note("viewed_slot", race.viewed_slot);
        fprintf(p.out, "track %s\n", track_folder);
    });

    // Esc over the race: the menu stops it for a second of the program's
    // tics; Esc again lets it run on.
    p.press("esc", screen_main, 0, "esc opens");
    auto frozen = std::make_shared<int32_t>(0);
    p.then([=] { *frozen = race.current_tic; });
    p.wait_tics("under the menu", 128);
    p.then([=, &p] { p.note("tics_under_menu", race.current_tic - *frozen); });
    p.press("esc", screen_none, 0, "esc closes");
    auto resumed = std::make_shared<int32_t>(0);
    p.then([=] { *resumed = race.current_tic; });
    p.wait("after the menu", [=] { return race.current_tic > *resumed + 32; });
    p.then([=, &p] { p.note("tics_after_menu", race.current_tic - *resumed); });

    // Quit, then any key ends the program.
    p.press("esc", screen_main, 0, "esc for quit");
    p.press_times(8, "down", screen_main, 0, 1, "to quit");
    p.press("enter", screen_quit, 0, "quit screen");
    p.screenshot("quit_screen");
    p.type_only("enter", "any key");
}

// The mean brightness of a band inside a rectangle's left end, where the box
// shows without its label, in a screenshot's rows (top row first).
double box_brightness(const uint8_t* pixels, const std::string& rect)
{
    int x0, y0, x1, y1;
    std::istringstream(rect) >> x0 >> y0 >> x1 >> y1;
    double sum = 0;
    int n = 0;
    for (int y = y0 + 2; y < y1 - 1; y++)
        for (int x = x0 + 2; x < x0 + 6; x++) {
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            const uint8_t* p = pixels + ((size_t)y * width + x) * 3;
            sum += (p[0] + p[1] + p[2]) / 3.0;
            n++;
        }
    return n ? sum / n : -1;
}

std::vector<uint8_t> read_shot(const std::string& path)
{
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0, channels = 0;
    char* info = nullptr;
    std::vector<uint8_t> rgb;
    if (!read_png(path.c_str(), &pixels, &w, &h, &channels, &info) || w != width || h != height)
        return rgb;
    for (int32_t i = 0; i < w * h; i++)
        for (int c = 0; c < 3; c++) rgb.push_back(pixels[(size_t)i * channels + c]);
    checked_free(pixels);
    checked_free(info);
    return rgb;
}

TEST(MenuRun, APlayerReachesARaceOnEitherStockTrackThroughTheMenusAlone)
{
    struct track_case {
        int row;
        const char* folder;
    };
    // The track list is sorted by title: "Meadow Motocross", "Practice Field".
    const track_case cases[] = {{0, "tracks/stock"}, {1, "tracks/field"}};
    for (const track_case& c : cases) {
        program_run run;
        const std::string report = run.home + "/menus.txt";
        run.start_here([&] {
            tic_player player;
            plan_the_menus(player, c.row);
            return play_program(player, report,
                                {"--nosound", "--width", std::to_string(width), "--height", std::to_string(height)});
        });
        ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 400.0)) << read_whole_file(report) << run.log();
        EXPECT_EQ(run.exit_code, 0) << run.err();
        std::map<std::string, std::string> r = read_report(report);
        const std::string all = read_whole_file(report);
        ASSERT_EQ(r["ok"], "1") << all << run.log();
        EXPECT_EQ(r["title_screen_track_loaded"], "0");
        EXPECT_EQ(r["track_index"], std::to_string(c.row));
        EXPECT_EQ(r["track"], c.folder);
        EXPECT_EQ(r["laps"], "6");
        EXPECT_EQ(r["race_length"], "0");
        EXPECT_EQ(r["viewed_slot"], "0"); // gate 1, the first Human gate
        EXPECT_EQ(r["tics_under_menu"], "0");
        EXPECT_GT(std::stoi(r["tics_after_menu"]), 0);
        expect_in_order(run.log(), {"Loading terrain", "Loading bikes", "Deallocating bikes", "Writing config files"});

        // The selected main-menu button is lit, the next one is not, and Down
        // swaps them.
        const std::vector<uint8_t> first = read_shot(run.home + "/Velmoor/screenshot001.png");
        const std::vector<uint8_t> second = read_shot(run.home + "/Velmoor/screenshot002.png");
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        const double lit = box_brightness(first.data(), r["main_menu_rect"]);
        const double unlit = box_brightness(first.data(), r["main_menu_down_rect"]);
        EXPECT_GT(lit, 150.0);
        EXPECT_GT(lit, unlit + 40.0);
        EXPECT_GT(box_brightness(second.data(), r["main_menu_down_rect"]), 150.0);
        EXPECT_GT(box_brightness(second.data(), r["main_menu_down_rect"]),
                  box_brightness(second.data(), r["main_menu_rect"]) + 40.0);
        for (int k = 1; k <= 5; k++) {
            char name[32];
            snprintf(name, sizeof name, "screenshot%03d.png", k);
            std::error_code e;
            std::filesystem::copy_file(run.home + "/Velmoor/" + name,
                                       test_output_path("menu_run_" + std::to_string(c.row) + "_" + name),
                                       std::filesystem::copy_options::overwrite_existing, e);
        }
    }
}

} // namespace
