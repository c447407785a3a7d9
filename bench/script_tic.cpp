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

#include "bench/stock_race.h"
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

bool start_race(int riders)
{
    static stock_race::home_folder home("script");
    if (!stock_race::load("Velmoor script benchmark", riders, 0, 0)) return false;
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
