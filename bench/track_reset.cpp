// A whole track reset of the stock track: cold (the track is read, the
// terrain built and the digest taken) and kept (the same track again, which
// reads nothing), each against the floor of opening and reading the track's
// files alone. The counter ratio_to_floor is the reset time over the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/small_gl_window.h"
#include "bike/race_shared.h"
#include "core/file_index.h"
#include "core/search_roots.h"
#include "core/vfs.h"
#include "race/track_list.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

namespace {

struct stock_home {
    std::string home;
    std::vector<std::string> names;

    stock_home()
    {
        home = (std::filesystem::temp_directory_path() / "velmoor-bench-track-reset").string();
        std::filesystem::remove_all(home);
        const std::string folder = home + "/Velmoor/" + stock_track::folder_name;
        stock_track::write_track(folder, stock_track::folder_name);
        stock_track::write_text(folder + "/desc", stock_track::desc_text());
        stock_track::write_text(folder + "/cameras", stock_track::cameras_text());
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back("@" + std::string(stock_track::folder_name) + "/" + entry.path().filename().string());
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("QZ_HOME", (home + "/none").c_str(), 1);
        free_search_roots();
        file_index_free();
        scan_tracks();
    }
    ~stock_home() { std::filesystem::remove_all(home); }
};

stock_home& stock()
{
    static stock_home h;
    return h;
}

size_t read_files_alone()
{
    static std::vector<char> buffer(1 << 20);
    size_t total = 0;
    for (const std::string& name : stock().names) {
        vfs_file* stream = vfs_open(name.c_str(), "rb");
        if (!stream) continue;
        int32_t got;
        while ((got = vfs_read(stream, buffer.data(), (int32_t)buffer.size())) > 0) total += (size_t)got;
        vfs_close(stream);
    }
    return total;
}

double seconds_of(void (*work)(), int repeats)
{
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < repeats; k++) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

int32_t grid[RIDER_SLOTS] = {2};

void reset_cold()
{
    track_load_state.track_reload_pending = 1;
    reset_and_load_track(grid, 0, 0, 0, 3, 0);
}

void reset_kept()
{
    reset_and_load_track(grid, 0, 0, 0, 3, 0);
}

void BM_ReadStockTrackFilesAlone(benchmark::State& state)
{
    stock();
    for (auto _ : state) benchmark::DoNotOptimize(read_files_alone());
}
BENCHMARK(BM_ReadStockTrackFilesAlone)->Unit(benchmark::kMillisecond);

template <void (*reset)()>
void BM_ResetStockTrack(benchmark::State& state)
{
    static bool gl_ready = open_small_gl_window("Velmoor track reset benchmark");
    if (!gl_ready) {
        state.SkipWithError("no GL context");
        return;
    }
    stock();
    race.tic_length = 1.0 / 128;
    reset_cold(); // the first upload also starts the driver's texture machinery
    for (auto _ : state) reset();
    double floor = seconds_of([] { read_files_alone(); }, 3);
    double time = seconds_of(reset, 3);
    state.counters["ratio_to_floor"] = time / floor;
}
BENCHMARK(BM_ResetStockTrack<reset_cold>)->Name("BM_ResetStockTrackCold")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResetStockTrack<reset_kept>)->Name("BM_ResetStockTrackKept")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
