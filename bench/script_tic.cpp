// The stock track's script against the race tic it runs in.
//
// BM_stock_script_tic/20 times the script's tic handler alone (what
// script_tic costs: the call into the engine, the prelude's entry point and
// the stock script's board colours and statue move) with 20 robots on the
// grid; BM_stock_race_tic/20 times the whole race tic, the handler
// included. The handler's share of the race tic is the first over the
// second; the goal is under 5 %. Both run in one process on the same race
// and are timed in this thread's CPU time.
#include <benchmark/benchmark.h>

#include <ode/ode.h>

#include <cstdio>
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
#include "race/race_tic.h"
#include "race/track_list.h"
#include "race/track_load.h"
#include "script/script_host.h"
#include "terrain/terrain_inputs.h"

namespace {

time_t fixed_seed_clock(time_t* out)
{
    if (out) *out = 12345;
    return 12345;
}

// The build's game data with an empty home folder of our own.
struct stock_home {
    std::string home;

    stock_home()
    {
        home = (std::filesystem::temp_directory_path() / ("velmoor-bench-script-" + std::to_string(getpid())))
                   .string();
        std::filesystem::create_directories(home);
        const std::string build =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("QZ_HOME", build.c_str(), 1);
        free_search_roots();
        file_index_free();
        file_index_build();
        scan_tracks();
        for (int32_t k = 0; k < track_list.count; k++)
            if (strcmp(track_list.folders[k], "tracks/stock") == 0) chosen_track = k;
    }
    ~stock_home() { std::filesystem::remove_all(home); }
};

bool start_race(int riders)
{
    static stock_home home;
    static bool gl_ready = open_small_gl_window("Velmoor script benchmark");
    (void)home;
    if (!gl_ready) return false;
    if (!race.world) {
        dInitODE2(0);
        race.world = dWorldCreate();
        dWorldSetGravity(race.world, 0, -32, 0);
        race.contact_group = dJointGroupCreate(0);
    }
    race.tic_length = 1.0 / 128;
    reset_seed_clock = fixed_seed_clock;
    static int32_t grid[RIDER_SLOTS];
    for (int k = 0; k < RIDER_SLOTS; k++) grid[k] = k < riders ? GRID_ROBOT : GRID_EMPTY;
    track_reload_pending = 1;
    reset_and_load_track(grid, 0, 0, 0, 3, 0);
    if (!script_current) fprintf(stderr, "The stock track's script did not load\n");
    return script_current != nullptr;
}

void BM_stock_script_tic(benchmark::State& state)
{
    if (!start_race((int)state.range(0))) {
        state.SkipWithError("no race with the stock script");
        return;
    }
    for (auto _ : state) {
        script_tic();
        race.current_tic++;
    }
}
BENCHMARK(BM_stock_script_tic)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_stock_race_tic(benchmark::State& state)
{
    if (!start_race((int)state.range(0))) {
        state.SkipWithError("no race with the stock script");
        return;
    }
    for (auto _ : state) simulate_tic();
    dJointGroupEmpty(race.contact_group);
}
BENCHMARK(BM_stock_race_tic)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
