// Benchmarks that race on the stock track share one set-up: the build's game
// data (the stock track, bikes, riders, shapes and lines) behind an empty
// home folder of the benchmark's own, a small GL window for the textures, the
// ODE world, and a fresh load with a grid of robots and a fixed race seed, so
// that each run rides the same race.
#pragma once
#include <ode/ode.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/small_gl_window.h"
#include "bike/race_shared.h"
#include "core/file_index.h"
#include "core/search_roots.h"
#include "race/race_grid.h"
#include "race/track_list.h"
#include "race/track_load.h"

namespace stock_race {

inline time_t seed_value = 12345;

inline time_t seed_clock(time_t* out)
{
    if (out) *out = seed_value;
    return seed_value;
}

// Points the search folders at the build's data and an empty home folder
// named after the benchmark, and chooses the stock track; the folder goes
// with it.
struct home_folder {
    std::string home;

    explicit home_folder(const char* tag)
    {
        home = (std::filesystem::temp_directory_path() / ("velmoor-bench-" + std::string(tag) + "-" +
                                                          std::to_string(getpid())))
                   .string();
        std::filesystem::create_directories(home);
        // The build's game data, in "data" one folder above this program's.
        const std::string data =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "data").string();
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("QZ_HOME", data.c_str(), 1);
        free_search_roots();
        file_index_free();
        file_index_build();
        scan_tracks();
        for (int32_t k = 0; k < track_list.count; k++)
            if (strcmp(track_list.folders[k], "tracks/stock") == 0) track_list.chosen_track = k;
    }
    ~home_folder() { std::filesystem::remove_all(home); }
};

// The ODE world the race tic steps, made once per process.
inline void make_world()
{
    if (race.world) return;
    dInitODE2(0);
    race.world = dWorldCreate();
    dWorldSetGravity(race.world, 0, -32, 0);
    race.contact_group = dJointGroupCreate(0);
}

// Loads the stock track afresh with `riders` robots of the lines' `skill`,
// recording a demo when `record` is set; false without a GL window. The
// caller keeps the home folder alive across its runs.
inline bool load(const char* window_title, int riders, int skill, int record)
{
    static bool gl_ready = open_small_gl_window(window_title);
    if (!gl_ready) return false;
    make_world();
    race.tic_length = 1.0 / 128;
    reset_seed_clock = seed_clock;
    static int32_t grid[RIDER_SLOTS];
    for (int k = 0; k < RIDER_SLOTS; k++) grid[k] = k < riders ? GRID_ROBOT : GRID_EMPTY;
    track_load_state.track_reload_pending = 1;
    reset_and_load_track(grid, 0, record, 0, 3, skill);
    return true;
}

// Riders that came onto the track.
inline int riders_loaded()
{
    int count = 0;
    for (int s = 0; s < RIDER_SLOTS; s++) count += race.riders[s] != nullptr;
    return count;
}

} // namespace stock_race
