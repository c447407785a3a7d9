// Demo seeking and recording against the work they stand beside.
//
// BM_seek_back_60s builds a 10-minute demo of 20 riders (a state block every
// 16 tics with 4 frames per rider, as the recorder writes them), reads it to
// its end, then per iteration walks back 60 s along the chain of block
// lengths and reads the histories full again; it reports the time of that
// against reading the same 60 s forward block by block ("ratio"). A forward
// seek also runs the race tics over the span, which only adds to the forward
// side.
//
// BM_recording_share races 20 robots on the stock track and times the race
// tic and, apart, the demo writer's work for the same tics (sampling every 4
// tics, a block every 16, flushed); "share" is the writer's time over the
// tic's.
#include <benchmark/benchmark.h>

#include <ode/ode.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/stock_race.h"
#include "bike/race_shared.h"
#include "bike/state_history.h"
#include "core/file_index.h"
#include "core/search_roots.h"
#include "race/demo_file.h"
#include "race/demo_playback.h"
#include "race/demo_record.h"
#include "race/race_grid.h"
#include "race/race_state.h"
#include "race/race_tic.h"
#include "race/track_list.h"
#include "race/track_load.h"

namespace {

const int32_t riders = 20;
const int32_t minute_tics = 60 * 128;

void put32(std::string& s, int32_t v)
{
    for (int i = 0; i < 4; i++) s += (char)((uint32_t)v >> (8 * i));
}

std::string ten_minute_demo()
{
    std::string bytes = "QZ06 20 0 3 1800\ntracks/stock\n";
    for (int r = 0; r < riders; r++) bytes += "rm125||||\n" + std::to_string(r) + "\nRider\n\n";
    int32_t previous = 0;
    for (int32_t tic = 0; tic <= 10 * minute_tics; tic += 16) {
        std::string payload;
        for (int r = 0; r < riders; r++)
            for (int32_t t = tic - 12; t <= tic; t += 4) {
                payload += (char)r;
                put32(payload, t);
                payload += std::string(RIDER_FRAME_BYTES, (char)(t + r));
            }
        const int32_t length = (int32_t)payload.size();
        put32(bytes, length ^ previous);
        put32(bytes, tic);
        bytes += (char)1;
        bytes += payload;
        previous = length;
    }
    return bytes;
}

double seconds_of(void (*work)())
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void read_forward_minute()
{
    const int32_t end = race.current_tic + minute_tics;
    while (race.current_tic < end) {
        read_demo_tic();
        race.current_tic++;
    }
}

void BM_seek_back_60s(benchmark::State& state)
{
    const std::string path = "/tmp/velmoor-bench-demo-" + std::to_string(getpid()) + ".qzdemo";
    {
        FILE* f = fopen(path.c_str(), "wb");
        const std::string bytes = ten_minute_demo();
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    reset_race_status();
    race.tic_length = 1.0 / 128;
    race.current_tic = 0;
    demo.playback_file = path.c_str();
    if (!open_demo_playback()) {
        state.SkipWithError("the demo did not open");
        return;
    }
    for (int32_t r = 0; r < riders; r++) map_demo_rider(r, r);
    const int32_t target = 9 * minute_tics;
    read_demo_tic(); // the first block starts the clock at its tic
    race.current_tic = target;
    // One call reads up to 128 blocks: catch up first.
    while (demo.next_block_tic < target && !demo.read_stopped) read_demo_tic();
    race.current_tic = target;
    double back = 0, forward = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        // From 60 s later, back to the target with the histories full again.
        state.PauseTiming();
        forward += seconds_of(read_forward_minute);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        reposition_demo_playback(target);
        demo.next_block_tic = target;
        race.current_tic = target;
        clear_state_histories();
        read_demo_tic();
        back += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runs++;
    }
    state.counters["back_ms"] = 1000 * back / (double)runs;
    state.counters["forward_read_ms"] = 1000 * forward / (double)runs;
    state.counters["ratio"] = back / forward;
    forget_demo_playback();
    demo.playback_file = nullptr;
    clear_state_histories();
    std::filesystem::remove(path);
}
BENCHMARK(BM_seek_back_60s)->Unit(benchmark::kMillisecond);

void BM_recording_share(benchmark::State& state)
{
    static stock_race::home_folder home("demo");
    if (!stock_race::load("Velmoor demo benchmark", riders, 0, 1)) {
        state.SkipWithError("no GL window");
        return;
    }
    if (!demo_recording()) {
        state.SkipWithError("not recording");
        return;
    }
    double tic = 0, writer = 0;
    int64_t tics = 0;
    for (auto _ : state) {
        // The race tic with the writer held off, then the writer's work for
        // that tic on its own, as the tic would have run it.
        demo.recording = 0;
        auto a = std::chrono::steady_clock::now();
        simulate_tic();
        auto b = std::chrono::steady_clock::now();
        demo.recording = 1;
        write_demo_tic(0);
        auto c = std::chrono::steady_clock::now();
        tic += std::chrono::duration<double>(b - a).count();
        writer += std::chrono::duration<double>(c - b).count();
        tics++;
    }
    state.counters["tic_us"] = 1e6 * tic / (double)tics;
    state.counters["writer_us"] = 1e6 * writer / (double)tics;
    state.counters["share"] = writer / tic;
    finish_demo_recording();
}
BENCHMARK(BM_recording_share)->Iterations(2048)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
