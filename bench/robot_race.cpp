// A race of robots on the stock track with the stock expert lines, from the
// gate drop on: simulated seconds per second of this thread's CPU time, and
// the auto pilot's share of the race tic.
//
// BM_robot_race/N races N robots (20, 40); one iteration is one second of
// race (128 tics), timed from 2 s after the gate drop, once the robots have
// left the gate. The counter sim_per_cpu_second is the figure to hold against
// the goal of 10 with 40 robots. For the share, every robot's auto pilot step
// is run once more after each tic and timed on its own (the second run
// rewrites the same controls and may move a robot on by one more line
// point): autopilot_share is that time over the race tic's.
#include <benchmark/benchmark.h>

#include <ode/ode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "bench/stock_race.h"
#include "bike/race_shared.h"
#include "core/file_index.h"
#include "core/search_roots.h"
#include "race/auto_pilot.h"
#include "race/race_grid.h"
#include "race/race_tic.h"
#include "race/track_list.h"
#include "race/track_load.h"

namespace {

// The stock track with `riders` expert robots on the grid, loaded afresh.
bool start_race(int riders)
{
    static stock_race::home_folder home("robot-race");
    stock_race::seed_value = 2024;
    return stock_race::load("Velmoor robot race benchmark", riders, 2, 0) && stock_race::riders_loaded() == riders;
}

double thread_seconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

void BM_robot_race(benchmark::State& state)
{
    const int riders = (int)state.range(0);
    if (!start_race(riders)) {
        state.SkipWithError("the stock race did not start with every robot");
        return;
    }
    while (race.current_tic < race.gate_drop_tic + 256) simulate_tic();
    double race_seconds = 0, pilot_seconds = 0;
    for (auto _ : state) {
        for (int t = 0; t < 128; t++) {
            const double start = thread_seconds();
            simulate_tic();
            const double middle = thread_seconds();
            for (int s = 0; s < RIDER_SLOTS; s++)
                if (race.riders[s] && race.slot_kinds[s] == SLOT_ROBOT) auto_pilot_tic(race.riders[s]);
            pilot_seconds += thread_seconds() - middle;
            race_seconds += middle - start;
        }
    }
    state.counters["sim_per_cpu_second"] = (double)state.iterations() / race_seconds;
    state.counters["autopilot_share"] = pilot_seconds / race_seconds;
}

BENCHMARK(BM_robot_race)->Arg(20)->Arg(40)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
