// The robot lines: reading the stock track's expert lines file into the
// library and planning its laps (as a track load does), against reading the
// same file's bytes alone (counter ratio_to_floor: the first over the
// second); and one look-ahead score of a segment over a full library (45
// lines in every segment, all linked to their neighbours).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/vfs.h"
#include "race/line_library.h"
#include "race/line_planner.h"
#include "race/lines_file.h"
#include "race/timing_gates.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

namespace {

const std::string expert_lines = std::string(VELMOOR_STOCK_DATA_FOLDER) + "/tracks/stock/lines_expert";

// The stock course's timing gates, read as the track load reads them, which
// makes the library.
void stock_course()
{
    // Google Benchmark may call a benchmark function several times while it settles on an
    // iteration count, so this flag keeps the course set-up to one run per process.
    static bool read = false;
    if (read) return;
    read = true;
    // read_timing_gates takes a path, so the generated text goes through a temporary file, which
    // is closed before it is read and removed afterwards.
    const std::string path = (std::filesystem::temp_directory_path() / "velmoor-bench-gates").string();
    const std::string text = stock_track::timing_gates_text(stock_track::make_centreline());
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    read_timing_gates(path.c_str());
    std::filesystem::remove(path);
}

// Sums the sizes of reads of up to 1 MiB each. A file that does not open gives 0, which the
// planning benchmark takes as a missing lines file.
double read_bytes_alone()
{
    // Static, so that only the first call pays for allocating the buffer and later timings hold
    // just the reading.
    static std::vector<char> buffer(1 << 20);
    vfs_file* stream = vfs_open(expert_lines.c_str(), "rb");
    size_t total = 0;
    int32_t got;
    while (stream && (got = vfs_read(stream, buffer.data(), (int32_t)buffer.size())) > 0) total += (size_t)got;
    vfs_close(stream);
    return (double)total;
}

// Mean seconds per call of work; repeats must be above zero, as the total is divided by it.
double timed(void (*work)(), int repeats)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; i++) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void read_and_plan()
{
    // Emptying first gives each pass the same starting point, without the lines of the pass
    // before.
    empty_line_library();
    vfs_file* stream = vfs_open(expert_lines.c_str(), "rb");
    if (stream) read_line_library(stream);
    vfs_close(stream);
    analyze_robot_lines();
}

void BM_ReadStockExpertLinesAndPlan(benchmark::State& state)
{
    stock_course();
    if (!line_library_ready() || read_bytes_alone() == 0) {
        state.SkipWithError("no stock course or no expert lines file");
        return;
    }
    for (auto _ : state) read_and_plan();
    // Counts the slots that hold at least one point, as the last timed pass left them.
    int32_t lines = 0;
    for (int32_t s = 0; s < line_segment_count(); s++)
        for (int32_t k = 0; k < LINE_SLOTS; k++) lines += library_line(s, k)->count > 0;
    state.counters["lines"] = lines;
    state.counters["segments"] = line_segment_count();
    // Both figures are means per call, so the differing repeat counts do not skew the ratio: 6 ms
    // against 2 ms would give 3.
    const double floor = timed([] { benchmark::DoNotOptimize(read_bytes_alone()); }, 50);
    const double whole = timed(read_and_plan, 10);
    state.counters["ratio_to_floor"] = whole / floor;
}
BENCHMARK(BM_ReadStockExpertLinesAndPlan)->Unit(benchmark::kMillisecond);

void BM_ReadStockExpertLinesBytesAlone(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(read_bytes_alone());
}
BENCHMARK(BM_ReadStockExpertLinesBytesAlone)->Unit(benchmark::kMillisecond);

void BM_ScoreLinesAheadFullLibrary(benchmark::State& state)
{
    stock_course();
    const int32_t segments = line_segment_count();
    for (int32_t s = 0; s < segments; s++)
        for (int32_t k = 0; k < LINE_SLOTS; k++) {
            robot_line* l = library_line(s, k);
            reset_robot_line(l);
            l->points = (line_point*)xmalloc(3 * sizeof(line_point));
            // Segment s starts at 20 * s and its points lie 5 apart: s = 2, k = 3, i = 1 gives 45
            // and a third value of 0.15.
            for (int i = 0; i < 3; i++) l->points[i] = {20.0f * s + 5.0f * i, 0, 0.05f * k, 30, 0};
            l->count = 3;
            l->successes = 5 + k;
            // The remainder, 0 to 16, varies the times between slots: s = 1, k = 2 gives 4900 +
            // 169 = 5069 over 7 successes, about 724 each.
            l->segment_time_sum = 700 * (5 + k) + 13 * ((s * 7 + k * 3) % 17);
            l->id = ++line_library.id_counter;
        }
    int32_t segment = 0;
    float scores[LINE_SLOTS];
    for (auto _ : state) {
        score_lines_ahead(segment, 0, scores);
        benchmark::DoNotOptimize(scores);
        // Wraps round after the last segment, so the mean time covers the course and not one
        // segment.
        segment = (segment + 1) % segments;
    }
    state.counters["segments"] = segments;
    // Leaves none of these made-up lines to a benchmark that runs later in the process.
    empty_line_library();
}
BENCHMARK(BM_ScoreLinesAheadFullLibrary)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
