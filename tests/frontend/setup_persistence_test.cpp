// The program played through its setup screens on the keyboard: a new bike
// on Bike Setup and a new throttle key on Customize Controls, then the
// program ends; started again on the same home folder, it has both.
//
// Each run is a forked child in which a thread types on the window through
// SDL's event queue and reads the menu state between keys.
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "frontend/bindings.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "tests/frontend/program_run.h"

namespace {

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
bool wait_until(Ready ready, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct player {
    FILE* out;
    bool ok = true;
    void fail(const char* what)
    {
        fprintf(out, "failed %s (screen %d item %d)\n", what, menu_screen, menu_item);
        ok = false;
    }
    // One key a frame after the last answer, then the menu state it leads to.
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
};

// The first run: the next bike and "q" for the throttle.
void change_setup(std::string report)
{
    player p{fopen(report.c_str(), "w")};
    if (!wait_until([] { return SDL_WasInit(SDL_INIT_VIDEO) && menu_screen == screen_main && running_time > 0.5; },
                    120.0))
        p.fail("main menu");
    for (int i = 1; i <= 5; i++) p.press(SDL_SCANCODE_DOWN, screen_main, i, "to bike setup");
    p.press(SDL_SCANCODE_RETURN, screen_bike_setup, 0, "bike setup");
    for (int i = 1; i <= 3; i++) p.press(SDL_SCANCODE_DOWN, screen_bike_setup, i, "to bike");
    const std::string before = choice_text(&bike_choice);
    p.press(SDL_SCANCODE_RIGHT, screen_bike_setup, 3, "next bike");
    if (!wait_until([&] { return before != choice_text(&bike_choice); }, 30.0))
        p.fail("bike unchanged");
    fprintf(p.out, "bike %s\n", choice_text(&bike_choice));
    for (int i = 2; i >= 0; i--) p.press(SDL_SCANCODE_UP, screen_bike_setup, i, "to back");
    p.press(SDL_SCANCODE_RETURN, screen_main, 0, "back");
    for (int i = 1; i <= 7; i++) p.press(SDL_SCANCODE_DOWN, screen_main, i, "to controls");
    p.press(SDL_SCANCODE_RETURN, screen_controls, 0, "controls");
    p.press(SDL_SCANCODE_DOWN, screen_controls, 1, "to throttle");
    p.press(SDL_SCANCODE_RETURN, screen_controls, 1, "capture");
    p.press(SDL_SCANCODE_Q, screen_controls, 1, "q");
    const control_binding& throttle = control_bindings[binding_throttle];
    if (!wait_until([&] { return throttle.key_name && SDL_strcasecmp(throttle.key_name, "q") == 0; }, 30.0))
        p.fail("bound");
    fprintf(p.out, "ok %d\n", p.ok);
    fclose(p.out);
    quit_requested = 1;
}

// The second run: what the configuration gave back.
void read_setup(std::string report)
{
    FILE* out = fopen(report.c_str(), "w");
    wait_until([] { return SDL_WasInit(SDL_INIT_VIDEO) && menu_screen == screen_main && running_time > 0.2; }, 120.0);
    const control_binding& throttle = control_bindings[binding_throttle];
    fprintf(out, "bike %s\nthrottle %s\n", choice_text(&bike_choice), throttle.key_name ? throttle.key_name : "");
    fclose(out);
    quit_requested = 1;
}

int run_child(const std::string& home, const std::string& build, void (*body)(std::string), const std::string& report)
{
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QZ_HOME", build.c_str(), 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::thread(body, report).detach();
        std::vector<std::string> storage = {"velmoor", "--nosound", "--width", "320", "--height", "240"};
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        _exit(program_main((int)storage.size(), argv.data()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string value_of(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key + " ");
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size() + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(SetupPersistence, ABikeAndABindingChangedInTheMenusSurviveARestart)
{
    const std::string home = make_temp_folder();
    const std::string build = std::filesystem::path(program_path()).parent_path().string();
    std::filesystem::create_directories(home + "/Velmoor");
    std::ofstream(home + "/Velmoor/config") << "video_mode=Windowed\n";

    const std::string first = home + "/first.txt", second = home + "/second.txt";
    EXPECT_EQ(run_child(home, build, change_setup, first), 0);
    const std::string changed = read_whole_file(first);
    ASSERT_EQ(value_of(changed, "ok"), "1") << changed;
    const std::string config = read_whole_file(home + "/Velmoor/config");
    EXPECT_NE(config.find("throttle_key=(k)"), std::string::npos) << config;

    EXPECT_EQ(run_child(home, build, read_setup, second), 0);
    const std::string again = read_whole_file(second);
    EXPECT_EQ(value_of(again, "bike"), value_of(changed, "bike")) << again;
    EXPECT_EQ(SDL_strcasecmp(value_of(again, "throttle").c_str(), "q"), 0) << again;
    std::error_code e;
    std::filesystem::remove_all(home, e);
}

} // namespace
