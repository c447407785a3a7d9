// Benchmarks that run the whole program in a forked child share these: the
// build's game-data folder, a fresh home folder with a config of the
// benchmark's own, the forked run itself, a key typed on the program's window
// once a given menu item is selected, the riders on the track and the
// resident size of the process.
#pragma once
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bike/race_shared.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "terrain/terrain_inputs.h"
#include "tests/support/headless_child.h"

namespace program_child {

// The build's game-data folder: "data" in the build folder, one above this
// program's.
inline std::string game_data_folder()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "data").string();
}

// A starting line for the config: `riders` gates filled, the player on
// `human_gate` (-1: nobody) and robots on the others, every gate named so
// that the defaults of the later gates leave nobody standing there.
inline std::string starting_line_config(int riders, int human_gate)
{
    std::string text = "video_mode=Windowed\n";
    char line[32];
    for (int g = 0; g < 40; g++) {
        snprintf(line, sizeof line, "slot%02d=%s\n", g, g == human_gate ? "Human" : g < riders ? "Robot" : "Empty");
        text += line;
    }
    return text;
}

// A fresh home for a forked program run, its config holding `config`; ""
// (the benchmark skipped) when it cannot be made, or when this process has
// opened SDL already, which the child must not inherit.
inline std::string program_home(benchmark::State& state, const char* tag, const std::string& config)
{
    if (SDL_WasInit(0)) {
        state.SkipWithError("run this benchmark before the in-process ones");
        return "";
    }
    std::string name = "/tmp/velmoor-bench-" + std::string(tag) + "-XXXXXX";
    if (!mkdtemp(name.data())) {
        state.SkipWithError("no temporary folder");
        return "";
    }
    std::filesystem::create_directories(name + "/Velmoor");
    std::ofstream(name + "/Velmoor/config") << config;
    return name;
}

// Runs the program in a forked child, headless, with `home` as its home and
// the build's game data, its standard output into `out_path` and its errors
// into `err_path`, `watcher` started on a thread of its own before the
// program; `args` follow the program's name. `before_program`, when given,
// runs in the child on the program's own thread before the watcher starts
// (a benchmark sets a hook of the frame loop there). Gives the child's exit
// code (-1 when it did not exit).
inline int run_forked_program(const std::string& home, const std::string& out_path, const std::string& err_path,
                              std::vector<std::string> args, const std::function<void()>& watcher,
                              const std::function<void()>& before_program = nullptr)
{
    const std::string data = game_data_folder();
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        enter_headless_program_child(home, data, out_path, err_path);
        if (before_program) before_program();
        std::thread(watcher).detach();
        args.insert(args.begin(), "velmoor");
        std::vector<char*> argv;
        for (std::string& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        _exit(program_main((int)args.size(), argv.data()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int riders_in_race()
{
    int count = 0;
    for (int s = 0; s < RIDER_SLOTS; s++) count += race.riders[s] != nullptr;
    return count;
}

// In the child: types a key on the program's window once the open screen and
// its selected item are as given.
inline void type_on_screen(int screen, int item, SDL_Scancode key, std::chrono::steady_clock::time_point give_up)
{
    while (!(SDL_WasInit(SDL_INIT_VIDEO) && track_folder[0] && menu_screen == screen && menu_item == item) &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // In a later frame than the one that changed the screen, which takes no
    // more keys.
    const double frame = running_time;
    while (running_time == frame && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

// In the child, with the track loaded behind the main menu (--track): New
// Race, then Start, as a player starts a race.
inline void start_race_from_menus(std::chrono::steady_clock::time_point give_up)
{
    type_on_screen(screen_main, 0, SDL_SCANCODE_RETURN, give_up);
    type_on_screen(screen_new_race, 0, SDL_SCANCODE_DOWN, give_up);
    type_on_screen(screen_new_race, 1, SDL_SCANCODE_RETURN, give_up);
}

// Resident size of this process in MB, from /proc/self/statm.
inline double resident_mb()
{
    long pages_total = 0, pages_resident = 0;
    if (FILE* in = fopen("/proc/self/statm", "r")) {
        if (fscanf(in, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
        fclose(in);
    }
    return (double)pages_resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

} // namespace program_child
