// A whole track reset of the stock track: cold (the track is read, the
// terrain built and the digest taken) and kept (the same track again, which
// reads nothing), each against the floor of opening, reading and inflating
// the track's files alone. The stock track is written plain, so the
// benchmark stores each of its files gzip-compressed (level 6, name.gz, as
// the game data ships them) and both the reset and the floor read them
// through the same inflating streams. The counter ratio_to_floor is the
// reset time over the floor; floor_ms is the floor itself. The same in the
// process's CPU time (the GL driver's threads included), which a busy
// machine disturbs less: cpu_ratio_to_floor, floor_cpu_ms, reset_cpu_ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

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

// Replaces the file by its gzip-compressed copy, the name followed by .gz.
void compress_in_place(const std::string& plain)
{
    std::vector<char> bytes(std::filesystem::file_size(plain));
    FILE* in = fopen(plain.c_str(), "rb");
    if (!in) return;
    const size_t got = fread(bytes.data(), 1, bytes.size(), in);
    fclose(in);
    gzFile out = gzopen((plain + ".gz").c_str(), "wb6");
    if (!out) return;
    if (got > 0) gzwrite(out, bytes.data(), (unsigned)got);
    gzclose(out);
    std::filesystem::remove(plain);
}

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
        std::vector<std::string> plain;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) plain.push_back(entry.path().string());
        for (const std::string& path : plain) {
            names.push_back("@" + std::string(stock_track::folder_name) + "/" +
                            std::filesystem::path(path).filename().string());
            compress_in_place(path);
        }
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

struct spent {
    double wall, cpu;
};

double process_cpu_seconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// Wall time and the process's CPU time (the driver's threads too) per run.
spent seconds_of(void (*work)(), int repeats)
{
    auto start = std::chrono::steady_clock::now();
    const double cpu = process_cpu_seconds();
    for (int k = 0; k < repeats; k++) work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats,
            (process_cpu_seconds() - cpu) / repeats};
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
    if (!small_gl_window_or_skip(state, "Velmoor track reset benchmark"))
        return;
    stock();
    race.tic_length = 1.0 / 128;
    reset_cold(); // the first upload also starts the driver's texture machinery
    for (auto _ : state) reset();
    // Floor and reset taken in turns, so that a change of the machine's load
    // falls on both.
    spent floor = {0, 0}, time = {0, 0};
    for (int round = 0; round < 3; round++) {
        const spent f = seconds_of([] { read_files_alone(); }, 3), r = seconds_of(reset, 1);
        floor = {floor.wall + f.wall / 3, floor.cpu + f.cpu / 3};
        time = {time.wall + r.wall / 3, time.cpu + r.cpu / 3};
    }
    state.counters["ratio_to_floor"] = time.wall / floor.wall;
    state.counters["cpu_ratio_to_floor"] = time.cpu / floor.cpu;
    state.counters["floor_ms"] = floor.wall * 1000;
    state.counters["floor_cpu_ms"] = floor.cpu * 1000;
    state.counters["reset_cpu_ms"] = time.cpu * 1000;
}
BENCHMARK(BM_ResetStockTrack<reset_cold>)->Name("BM_ResetStockTrackCold")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResetStockTrack<reset_kept>)->Name("BM_ResetStockTrackKept")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
