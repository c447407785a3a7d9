// The program started without arguments, as the README's run command does,
// played through its menus alone on the keyboard: the main menu draws over
// the title screen, Down moves its selection, Enter opens New Race, where
// the track is picked from the list chooser, the lap count and a gate are
// changed and Start begins the race they set up; Esc freezes the race under
// the main menu and closes it again; Quit and a key end the program cleanly.
//
// The program runs inside a forked child of this test so that a thread
// there can type on its window through SDL's event queue and read the menu
// and race state between keys. Screenshots of the menus land in the home
// folder and are copied into the build's test output folder for a person to
// look at.
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bike/race_shared.h"
#include "core/alloc.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "frontend/screenshot.h"
#include "race/race_state.h"
#include "render/image_readers.h"
#include "terrain/terrain_inputs.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

const int width = 320, height = 240;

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
bool wait_until(Ready ready, double seconds = 120.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The watcher in the child: each step types one key and waits for the menu
// to answer it, so that keys never arrive while a screen or a track loads.
struct menu_player {
    FILE* out;
    bool ok = true;

    void note(const char* key, long long value)
    {
        fprintf(out, "%s %lld\n", key, value);
        fflush(out);
    }
    void fail(const char* what)
    {
        fprintf(out, "failed %s (screen %d item %d)\n", what, menu_screen, menu_item);
        fflush(out);
        ok = false;
    }
    // Types `key` and waits until the menu shows `screen` and `item`. The
    // key goes in a frame after the one that answered the last key, since
    // the menus take no more keys in a frame in which their screen changed.
    void press(SDL_Scancode key, int screen, int item, const char* what)
    {
        if (!ok)
            return;
        const double frame = running_time;
        wait_until([&] { return running_time != frame; }, 30.0);
        type_key(key);
        if (!wait_until([&] { return menu_screen == screen && menu_item == item; }, 60.0))
            fail(what);
    }
    void press_times(int n, SDL_Scancode key, int screen, int first_item, int step, const char* what)
    {
        for (int i = 1; i <= n; i++) press(key, screen, first_item + i * step, what);
    }
    // A screenshot of the next frame; the rectangle of the selected item.
    void screenshot(const char* name)
    {
        if (!ok)
            return;
        hit_rect* const* table = open_screen_item_table();
        if (table) {
            const hit_rect* r = table[menu_item];
            fprintf(out, "%s_rect %d %d %d %d\n", name, r->x0, r->y0, r->x1, r->y1);
        }
        request_screenshot();
        if (!wait_until([] { return !screenshot_requested(); }, 30.0))
            fail("screenshot");
        fprintf(out, "shot %s\n", name);
        fflush(out);
    }
};

void play_through_menus(std::string report, int track_row)
{
    menu_player p{fopen(report.c_str(), "w")};
    // The title screen with the main menu, once a few frames are drawn.
    if (!wait_until([] { return SDL_WasInit(SDL_INIT_VIDEO) && menu_screen == screen_main && running_time > 0.5; }))
        p.fail("main menu");
    p.note("title_screen_track_loaded", track_folder[0] != 0);
    p.screenshot("main_menu");
    p.press(SDL_SCANCODE_DOWN, screen_main, 1, "down");
    p.screenshot("main_menu_down");
    p.press(SDL_SCANCODE_UP, screen_main, 0, "up");
    p.press(SDL_SCANCODE_RETURN, screen_new_race, 0, "new race");

    // The track from the list chooser: its rows start at item 2.
    p.press_times(2, SDL_SCANCODE_DOWN, screen_new_race, 0, 1, "to track");
    p.press(SDL_SCANCODE_RETURN, screen_list_chooser, 0, "chooser");
    p.screenshot("track_chooser");
    p.press_times(2 + track_row, SDL_SCANCODE_DOWN, screen_list_chooser, 0, 1, "to track row");
    p.press(SDL_SCANCODE_RETURN, screen_new_race, 0, "pick track");
    p.note("track_index", track_choice.index);

    // Six laps, and the player at gate 1 as well as at gate 20: the first
    // Human gate on the line is the one the player gets.
    p.press_times(6, SDL_SCANCODE_DOWN, screen_new_race, 0, 1, "to laps");
    p.press(SDL_SCANCODE_RIGHT, screen_new_race, 6, "laps");
    p.press(SDL_SCANCODE_DOWN, screen_new_race, 7, "to gate 1");
    p.press(SDL_SCANCODE_RIGHT, screen_new_race, 7, "gate 1");
    p.screenshot("new_race");
    p.press_times(6, SDL_SCANCODE_UP, screen_new_race, 7, -1, "to start");

    if (p.ok) {
        const double frame = running_time;
        wait_until([&] { return running_time != frame; }, 30.0);
        type_key(SDL_SCANCODE_RETURN);
        const bool racing = wait_until(
            [] {
                const int32_t s = race.viewed_slot;
                return menu_screen == screen_none && track_folder[0] && s >= 0 && s < RIDER_SLOTS &&
                       race.riders[s] && race.slot_kinds[s] == SLOT_SIMULATED && race.current_tic > 64;
            },
            180.0);
        if (!racing)
            p.fail("race");
        p.note("laps", race_status.laps);
        p.note("race_length", race_status.race_length);
        p.note("viewed_slot", race.viewed_slot);
        fprintf(p.out, "track %s\n", track_folder);
    }

    // Esc over the race: the menu stops it; Esc again lets it run on.
    p.press(SDL_SCANCODE_ESCAPE, screen_main, 0, "esc opens");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int32_t frozen = race.current_tic;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    p.note("tics_under_menu", race.current_tic - frozen);
    p.press(SDL_SCANCODE_ESCAPE, screen_none, 0, "esc closes");
    const int32_t resumed = race.current_tic;
    wait_until([&] { return race.current_tic > resumed + 32; }, 30.0);
    p.note("tics_after_menu", race.current_tic - resumed);

    // Quit, then any key.
    p.press(SDL_SCANCODE_ESCAPE, screen_main, 0, "esc for quit");
    p.press_times(8, SDL_SCANCODE_DOWN, screen_main, 0, 1, "to quit");
    p.press(SDL_SCANCODE_RETURN, screen_quit, 0, "quit screen");
    p.screenshot("quit_screen");
    p.note("ok", p.ok);
    fclose(p.out);
    if (p.ok) {
        const double frame = running_time;
        wait_until([&] { return running_time != frame; }, 30.0);
        type_key(SDL_SCANCODE_RETURN);
    } else
        kill(getpid(), SIGTERM);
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
        const std::string build = std::filesystem::path(program_path()).parent_path().string();
        const std::string report = run.home + "/menus.txt";
        std::filesystem::create_directories(run.home + "/Velmoor");
        std::ofstream(run.home + "/Velmoor/config") << "video_mode=Windowed\n";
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
            std::thread(play_through_menus, report, c.row).detach();
            std::vector<std::string> storage = {"velmoor", "--nosound", "--width", std::to_string(width),
                                                "--height", std::to_string(height)};
            std::vector<char*> argv;
            for (std::string& s : storage) argv.push_back(s.data());
            argv.push_back(nullptr);
            _exit(program_main((int)storage.size(), argv.data()));
        }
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
