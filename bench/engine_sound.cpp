// Engine synthesis for a full grid of 40 bikes: one second of audio each,
// made as the frame loop makes it (a hundred frames of 441 samples), with
// the pipe comb and the four waveform readers, half of them four-strokes.
// "realtime_ratio" is the time taken over the one second of audio it makes:
// below 1 the synthesis keeps up, and its size is the share of a core used.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bike/engine_sound.h"
#include "bike/rider_slot.h"

namespace {

const int bikes = 40;

void BM_EngineSynthesisFortyBikes(benchmark::State& state)
{
    std::unique_ptr<engine_sound[]> sounds(new engine_sound[bikes]);
    rider_slot slots[2] = {};
    slots[0].bike = 1; // a four-stroke 250
    slots[1].bike = 0; // a two-stroke 125
    for (int i = 0; i < bikes; i++) setup_engine_sound(&sounds[i], &slots[i % 2], nullptr);
    double seconds = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 100; frame++) {
            for (int i = 0; i < bikes; i++) {
                // Every bike at its own rpm, climbing through the gears' range.
                float rpm = 3000 + 250.0f * i + 60.0f * frame;
                float torque = (i % 5) - 1.5f;
                synthesise_engine_sound(&sounds[i], rpm, torque, 441);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runs++;
        benchmark::DoNotOptimize(sounds[bikes - 1].ring[100]);
    }
    state.counters["realtime_ratio"] = seconds / (double)runs; // per second of audio
    state.SetItemsProcessed(state.iterations() * bikes * 44100);
    free_engine_sound_data();
}
BENCHMARK(BM_EngineSynthesisFortyBikes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
