// Cost of simulating riders tic by tic under the driving harness: contacts,
// rider-to-rider tests, the world step and the bike dynamics, per rider and
// tic, for riders spread over a field and for a pack. Next to it the bare
// world step of the same bodies, joints and contacts, timed in the same run;
// the ratio of the two is the figure to compare, the bare step the floor.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/rolling_field.h"
#include "bike/rider_controls.h"
#include "core/alloc.h"
#include "terrain/terrain_record.h"
#include "tests/bike/driving_harness.h"

namespace {

// A gently rolling field, 2048 ft square, one tile kind.
struct bench_field {
    terrain ground = {};
    bench_field()
    {
        make_rolling_field(&ground, 7, 8);
    }
    ~bench_field() { free_terrain(&ground); }
};

void cruise(rider_slot* slot, int)
{
    rider_set_clutch(slot, 1);
    rider_set_auto_shift(slot, 1);
    rider_set_throttle(slot, rider_speed(slot) < 40 ? 1.0f : 0.3f);
}

void ride(benchmark::State& state, int riders, int pack)
{
    bench_field field;
    driving_harness harness(&field.ground);
    for (int i = 0; i < riders; i++) {
        float x, z;
        if (pack) {
            x = 900 + 3.5f * (i % 8);
            z = 1900 + 9.0f * (i / 8); // a bike is a little over 7 ft long
        } else {
            x = 100 + 110.0f * (i % 16);
            z = 1900 + 40.0f * (i / 16);
        }
        harness.add_rider("kx250f(2007)", i, x, z, 0, cruise);
    }
    harness.run(2 * 128);
    harness.step_seconds = 0;
    auto start = std::chrono::steady_clock::now();
    long tics = 0;
    for (auto _ : state) {
        harness.tic();
        tics++;
    }
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double per_rider_tic = 1e6 / (double)(tics * riders);
    state.counters["us_per_rider_tic"] = total * per_rider_tic;
    state.counters["bare_step_us_per_rider_tic"] = harness.step_seconds * per_rider_tic;
    state.counters["ratio_to_bare_step"] = harness.step_seconds > 0 ? total / harness.step_seconds : 0;
}

void BM_riders_spread(benchmark::State& state)
{
    ride(state, (int)state.range(0), 0);
}
BENCHMARK(BM_riders_spread)->Arg(1)->Arg(20)->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond);

void BM_riders_in_a_pack(benchmark::State& state)
{
    ride(state, (int)state.range(0), 1);
}
BENCHMARK(BM_riders_in_a_pack)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
