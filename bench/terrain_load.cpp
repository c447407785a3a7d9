// Loading the stock track's terrain (L = 9, 1025 x 1025 heights, its shadow
// map, tile kinds, tile map and decals, each file gzip-compressed as in the
// game data) against the floor: opening, reading and inflating the same
// files without building anything. The counter ratio_to_floor is the load
// time over the floor. The error pass of the load is also timed alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>
#include <zlib.h>

#include "bench/small_gl_window.h"
#include "core/vfs.h"
#include "terrain/lod_nodes.h"
#include "terrain/terrain_load.h"
#include "terrain/terrain_record.h"
#include "tools/stock_track.h"

namespace {

const char* const track_files[] = {"terrain.hf", "shadows.pgm", "tileinfo", "tilemap", "decals"};

struct stock_folder {
    std::string path;

    stock_folder()
    {
        path = (std::filesystem::temp_directory_path() / "velmoor-bench-stock-track").string();
        std::filesystem::remove_all(path);
        stock_track::write_track(path, "stock");
        for (const char* name : track_files) {
            std::string plain = path + "/" + name;
            std::vector<char> bytes(std::filesystem::file_size(plain));
            FILE* in = fopen(plain.c_str(), "rb");
            size_t got = fread(bytes.data(), 1, bytes.size(), in);
            fclose(in);
            gzFile out = gzopen((plain + ".gz").c_str(), "wb6");
            gzwrite(out, bytes.data(), (unsigned)got);
            gzclose(out);
            std::filesystem::remove(plain);
        }
    }
    ~stock_folder() { std::filesystem::remove_all(path); }
};

stock_folder& folder()
{
    static stock_folder f;
    return f;
}

size_t read_files_alone()
{
    static std::vector<char> buffer(1 << 20);
    size_t total = 0;
    for (const char* name : track_files) {
        vfs_file* stream = vfs_open((folder().path + "/" + name).c_str(), "rb");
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

terrain bench_terrain;

void load_once()
{
    load_terrain(&bench_terrain, folder().path.c_str());
    free_terrain(&bench_terrain);
}

void BM_ReadStockTrackFiles(benchmark::State& state)
{
    folder();
    for (auto _ : state) benchmark::DoNotOptimize(read_files_alone());
}
BENCHMARK(BM_ReadStockTrackFiles)->Unit(benchmark::kMillisecond);

void BM_LoadStockTrack(benchmark::State& state)
{
    if (!small_gl_window_or_skip(state, "Velmoor terrain benchmark"))
        return;
    folder();
    load_once(); // the first upload also starts the driver's texture machinery
    for (auto _ : state) load_once();
    double floor = seconds_of([] { read_files_alone(); }, 5);
    double load = seconds_of(load_once, 5);
    state.counters["ratio_to_floor"] = load / floor;
}
BENCHMARK(BM_LoadStockTrack)->Unit(benchmark::kMillisecond);

// The loader's error pass over the stock heights alone (every level's
// deviations and radii, the same pass the load runs), wall time; the
// process's CPU time with its helper threads is the counter cpu_ms.
void BM_StockErrorPass(benchmark::State& state)
{
    if (!small_gl_window_or_skip(state, "Velmoor terrain benchmark"))
        return;
    folder();
    load_terrain(&bench_terrain, folder().path.c_str());
    timespec start, end;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    for (auto _ : state) {
        bench_terrain.lod_work.completed = 0;
        compute_lod_errors(&bench_terrain, lod_unlimited_budget);
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    state.counters["cpu_ms"] = ((double)(end.tv_sec - start.tv_sec) * 1e3 + (double)(end.tv_nsec - start.tv_nsec) * 1e-6) /
                               (double)state.iterations();
    free_terrain(&bench_terrain);
}
BENCHMARK(BM_StockErrorPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
