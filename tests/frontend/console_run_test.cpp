// The console in the running program: the Chat key opens it over the title
// screen, typed commands run (a toggle, a clamped setting, the file list),
// chat is answered offline, and a screenshot of the console is kept beside
// the test program for a person to look at.
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/console.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "frontend/screenshot.h"
#include "frontend/settings.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

const int width = 480, height = 360;

SDL_Window* program_window()
{
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; id++) window = SDL_GetWindowFromID(id);
    return window;
}

void type_key(SDL_Scancode key)
{
    SDL_Window* window = program_window();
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

void type_text(const char* text)
{
    SDL_Window* window = program_window();
    if (!window)
        return;
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.timestamp = SDL_GetTicks();
    event.text.windowID = SDL_GetWindowID(window);
    snprintf(event.text.text, sizeof event.text.text, "%s", text);
    SDL_PushEvent(&event);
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

// Whether one of the newest `back` console lines is `text`.
bool said_lately(const char* text, int back = 40)
{
    for (int k = 1; k <= back; k++)
        if (strcmp(console_line_back(k), text) == 0)
            return true;
    return false;
}

void next_frame()
{
    const double frame = running_time;
    wait_until([&] { return running_time != frame; }, 30.0);
}

void play_console(std::string report)
{
    FILE* out = fopen(report.c_str(), "w");
    bool ok = wait_until([] { return SDL_WasInit(SDL_INIT_VIDEO) && menu_screen == screen_main && running_time > 2.5; });
    // Esc closes the main menu; the Chat key opens the console.
    next_frame();
    type_key(SDL_SCANCODE_ESCAPE);
    ok = ok && wait_until([] { return menu_screen == screen_none; });
    next_frame();
    type_key(SDL_SCANCODE_T);
    ok = ok && wait_until([] { return menu_screen == screen_console; });
    fprintf(out, "console_open %d\n", ok);
    const struct {
        const char* line;
        const char* answer;
    } lines[] = {
        {"/listfiles zzzz", nullptr},
        {"/togglefps", "FPS display ON"},
        {"/mapscale 100", "Map scale set to 8.000000"},
        {"/log e2.5", "Logging 0x1, spacing 2.500000"},
        {"hello there", "Not connected to server"},
        {"/TOGGLEFPS", nullptr},
        {"/togglespy", "Spy mode ON"},
    };
    for (const auto& l : lines) {
        next_frame();
        type_text(l.line);
        next_frame();
        type_key(SDL_SCANCODE_RETURN);
        // An unknown command is not taken: it stays in the input, which
        // Esc-less typing would then extend, so the line is cleared by hand.
        bool answered;
        if (l.answer)
            answered = wait_until([&] { return said_lately(l.answer); }, 30.0);
        else if (strstr(l.line, "listfiles"))
            answered = wait_until([] { return strstr(console_line_back(1), "zzzz") != nullptr; }, 30.0);
        else {
            next_frame();
            next_frame();
            answered = strcmp(console_line.text, l.line) == 0;
            for (size_t i = 0; i < strlen(l.line); i++) {
                next_frame();
                type_key(SDL_SCANCODE_BACKSPACE);
            }
            answered = wait_until([] { return console_line.text[0] == 0; }, 30.0) && answered;
        }
        fprintf(out, "answered %d %s\n", answered, l.line);
        ok = ok && answered;
    }
    fprintf(out, "draw_fps %d\nmap_scale %g\n", draw_fps, map_scale);
    next_frame();
    request_screenshot();
    ok = ok && wait_until([] { return !screenshot_requested(); }, 30.0);
    fprintf(out, "ok %d\n", ok);
    fclose(out);
    kill(getpid(), SIGTERM);
}

TEST(ConsoleRun, TypedCommandsRunInTheProgram)
{
    program_run run;
    const std::string build = std::filesystem::path(program_path()).parent_path().string();
    const std::string report = run.home + "/console.txt";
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
        std::thread(play_console, report).detach();
        std::vector<std::string> storage = {"velmoor", "--nosound", "--width", std::to_string(width), "--height",
                                            std::to_string(height)};
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        _exit(program_main((int)storage.size(), argv.data()));
    }
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 300.0)) << read_whole_file(report);
    const std::string text = read_whole_file(report);
    EXPECT_NE(text.find("ok 1"), std::string::npos) << text << run.log();
    EXPECT_NE(text.find("draw_fps 1"), std::string::npos) << text;
    EXPECT_NE(text.find("map_scale 8"), std::string::npos) << text;
    // The settings the commands changed are kept in the configuration.
    const std::string config = read_whole_file(run.home + "/Velmoor/config");
    EXPECT_NE(config.find("map_scale=8.000000"), std::string::npos) << config;
    std::error_code e;
    std::filesystem::copy_file(run.home + "/Velmoor/screenshot001.png", build + "/console_run_screenshot.png",
                               std::filesystem::copy_options::overwrite_existing, e);
}

} // namespace
