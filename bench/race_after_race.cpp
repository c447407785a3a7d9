// The resident size of one program run racing race after race. The program
// runs in a forked child with --warp on a one-lap race of robots, started
// from the menus as a player starts it; the warp restarts the race each time
// its leader finishes. A thread in the child notes, at the same moment of
// each race (12 s in, before the gate drops), the resident size, the bytes
// the C heap has handed out (mallinfo2), the blocks live in the checked
// allocator (QZ_CHECK_ALLOC=1 only) and the ground triangles and patches the
// last whole frame drew, and writes them to a file once the last race has
// been sampled.
//
// Args 0 (stock track) and 1 (practice field) race as the program races
// offline unless told otherwise: without erosion, the ground the same in
// every race. Args 2 and 3 race the same tracks with the wheels wearing ruts
// at full strength (--erode 1); the reset of a kept track keeps them, so the
// ground grows rougher race after race and may be drawn in more, smaller
// patches. Against 0 and 1 they show what the ruts add. In two runs of each,
// the eroding runs grew no more than the others, and the ground's triangles
// at the sample moved with the view more than with the ruts: the median of
// races 191-200 stood from 14 % below to 48 % above that of races 6-15,
// with ruts or without.
//
// What the software GL driver holds in the C heap for the terrain's draw
// calls differs by tens of MB between the same moment of two races, and the
// resident size follows that heap's high-water mark. One race's figure is
// therefore a noisy reading; the figure to judge growth by is the median of
// races 6-15 against the median of races 191-200 of the same run,
// growth_mb_median, which stays under a few MB when nothing grows from race
// to race.
//
// The frame loop also takes a reading of its own at the same tic of each race
// (its tic hook, between two frames): it first waits until the GL work issued
// so far is done, so no frame is in flight. In the races six runs printed
// (every tenth), the thread's reading and this one agreed within 0.5 MB: the
// thread falls between two frames too, and the noise is not the moment of the
// frame. What moves there is the driver's: llvmpipe bins a frame's triangles
// into scenes made of 64 KiB blocks and frees a scene's blocks only when it
// takes that scene up again, so the blocks of the last scenes, most of them
// the terrain's triangles, stay in the heap while nothing is drawn. Under
// heaptrack, the live blocks of two such readings differed in those blocks
// alone, apart from the bike models seen for the first time; how many scenes
// hold the terrain differs from one reading to the next (steps of 10-15 MB).
// Args 4 and 5 race with LP_NUM_THREADS=0, the driver rasterizing each scene
// on the program's own thread as it is flushed: there, on the practice field,
// the quiet heap follows the ground triangles drawn in the frame before
// (about 2.8 MB per 10,000) within a few MB, so a view that draws more ground
// in the later races reads as growth, and quiet_heap_growth_mb_beyond_ground
// takes that part out; on the stock track it still moves between two levels
// about 30 MB apart.
//
// Counters, per track (stock and field): resident_mb_median_6_15,
// resident_mb_median_191_200 and growth_mb_median; the raw single-race
// readings resident_mb_race_10, resident_mb_race_200 and their difference
// growth_mb_10_to_200; heap_mb_median_6_15 and heap_mb_median_191_200 and the
// raw heap_mb_race_N (bytes in use in the C heap: ours, ODE's, Duktape's and
// the GL driver's), heap_free_mb_race_N (bytes the C heap holds free, which
// the resident size still counts unless they are given back), and
// checked_mb_race_N and live_blocks_race_N (what our own checked allocator
// has live; 0 without QZ_CHECK_ALLOC=1), and ground_triangles_median_6_15,
// ground_triangles_median_191_200 and the same for ground_patches (what the
// ground's level-of-detail selection drew in the frame). The frame loop's
// own readings: quiet_resident_mb_median_6_15,
// quiet_resident_mb_median_191_200 and quiet_growth_mb_median,
// quiet_heap_mb_median_6_15 and quiet_heap_mb_median_191_200, the raw
// quiet_resident_mb_race_N, quiet_heap_mb_race_N, quiet_heap_free_mb_race_N
// and quiet_growth_mb_10_to_200; quiet_heap_growth_mb_beyond_ground (the
// median of races 191-200 against that of races 6-15 of the quiet heap less
// what the ground drawn explains, by a line through every race's pair) and
// that line's slope, quiet_heap_mb_per_10k_ground_triangles; and
// gl_names_race_N (the textures, buffers, vertex arrays and framebuffers the
// GL layer has made and not deleted). Standard error has the figures every
// 10 races.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_child.h"
#include "core/alloc.h"
#include "frontend/main_loop.h"
#include "frontend/program.h"
#include "render/gl_direct.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"

namespace {

// A small window: the llvmpipe frames would cost more than the races.
const int width = 160, height = 120;
// Two robots keep a race near 7 s on a busy machine (200 races of 20 take
// hours); they leave treadmarks enough to reach the limit in about ten races.
const int robots = 2;
const int races = 200;
// 12 s into a race: the gate drops 13 to 15 s in.
const int32_t sample_tic = 1536;
// Args 0 and 1 race without erosion, 2 and 3 the same tracks with it, 4
// and 5 the same tracks without it and with the GL driver rasterizing on the
// program's own thread.
const char* const tracks[] = {"tracks/stock", "tracks/field", "tracks/stock",
                              "tracks/field", "tracks/stock", "tracks/field"};

struct race_sample {
    double resident_mb, heap_mb, heap_free_mb, live_mb;
    int32_t live_blocks;
    double ground_triangles, ground_patches;
    // The frame loop's own reading of the same moment (quiet_sample).
    double quiet_resident_mb, quiet_heap_mb, quiet_heap_free_mb;
    int32_t gl_names;
};

// The median of one field of races first..last (1-based, both included).
double median_of(const std::vector<race_sample>& samples, int first, int last, double race_sample::*field)
{
    std::vector<double> values;
    for (int r = first; r <= last; r++) values.push_back(samples[r - 1].*field);
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The quiet heap readings less what the ground drawn in the frame before
// explains (a least-squares line through every race's pair), and the
// line's slope in MB per 10,000 ground triangles: what is left is what
// grows or shrinks whatever the view.
std::vector<race_sample> beyond_ground(std::vector<race_sample> samples, double* slope_per_10k)
{
    double mean_t = 0, mean_h = 0;
    for (const race_sample& s : samples) mean_t += s.ground_triangles, mean_h += s.quiet_heap_mb;
    mean_t /= (double)samples.size();
    mean_h /= (double)samples.size();
    double covariance = 0, variance = 0;
    for (const race_sample& s : samples) {
        covariance += (s.ground_triangles - mean_t) * (s.quiet_heap_mb - mean_h);
        variance += (s.ground_triangles - mean_t) * (s.ground_triangles - mean_t);
    }
    const double slope = variance > 0 ? covariance / variance : 0;
    for (race_sample& s : samples) s.quiet_heap_mb -= mean_h + slope * (s.ground_triangles - mean_t);
    *slope_per_10k = slope * 10000;
    return samples;
}

race_sample sample_now()
{
    const struct mallinfo2 heap = mallinfo2();
    const int32_t blocks = allocation_live_count();
    double live = 0;
    for (int32_t i = 0; i < blocks; i++) live += allocation_entry_at(i).size;
    const double mb = 1024.0 * 1024.0;
    return {program_child::resident_mb(), (double)(heap.uordblks + heap.hblkhd) / mb, (double)heap.fordblks / mb,
            live / mb, blocks, 0, 0, 0, 0, 0, 0};
}

// What the frame loop itself notes at the sample moment of each race, with
// no frame in flight: the GL work issued so far finished first.
struct quiet_sample {
    double resident_mb, heap_mb, heap_free_mb;
    int32_t gl_names;
};
quiet_sample quiet_samples[races];
std::atomic<int> quiet_count;

// The frame loop's tic hook in the child (main thread, between frames): at
// sample_tic of every race after the first, waits for the GL work, then
// notes the resident size, the C heap and the GL names the layer holds.
void note_quiet_sample(double)
{
    static int32_t last_tic = -1;
    static bool new_race = false;
    if (!(track_folder[0] && program_child::riders_in_race() > 0))
        return;
    const int32_t tic = race.current_tic;
    if (last_tic >= 0 && tic < last_tic) new_race = true;
    last_tic = tic;
    const int n = quiet_count.load(std::memory_order_relaxed);
    if (!new_race || tic < sample_tic || n >= races)
        return;
    new_race = false;
    qzglFinish();
    const struct mallinfo2 heap = mallinfo2();
    const double mb = 1024.0 * 1024.0;
    quiet_samples[n] = {program_child::resident_mb(), (double)(heap.uordblks + heap.hblkhd) / mb,
                        (double)heap.fordblks / mb,
                        gl_names_made.textures + gl_names_made.buffers + gl_names_made.vertex_arrays +
                            gl_names_made.framebuffers};
    quiet_count.store(n + 1, std::memory_order_release);
}

// The ground triangles and patches of the last whole frame drawn. The frame
// loop zeroes the counts and adds to them while it draws the ground, so a
// single reading may fall in the middle; the largest of readings over 200 ms
// (several frames, the riders still behind the gate) is a whole frame's.
void note_ground_drawn(race_sample* s)
{
    for (int k = 0; k < 200; k++) {
        s->ground_triangles = std::max(s->ground_triangles, (double)track_terrain.ground_polygons);
        s->ground_patches = std::max(s->ground_patches, (double)terrain_nodes_drawn);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// In the child: starts the race, then, in every race after the first (the
// warp resets the race tic to 0), takes a sample at the same moment of it:
// sample_tic tics in, riders still behind the gate, the ground redrawn. So
// sample N holds what race N left behind. Writes one line per race to
// `report` and asks the program to end.
void sample_races(std::string report)
{
    using clock = std::chrono::steady_clock;
    program_child::start_race_from_menus(clock::now() + std::chrono::seconds(180));
    std::vector<race_sample> samples;
    int32_t last_tic = -1;
    bool new_race = false;
    auto give_up = clock::now() + std::chrono::seconds(180);
    while ((int)samples.size() < races && clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!(track_folder[0] && program_child::riders_in_race() > 0))
            continue;
        const int32_t tic = race.current_tic;
        if (last_tic >= 0 && tic < last_tic) new_race = true;
        if (new_race && tic >= sample_tic) {
            samples.push_back(sample_now());
            note_ground_drawn(&samples.back());
            new_race = false;
            give_up = clock::now() + std::chrono::seconds(180);
        }
        last_tic = tic;
    }
    // The frame loop notes the last race's quiet sample at the same tic.
    while (quiet_count.load(std::memory_order_acquire) < (int)samples.size() && clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int quiet = std::min(quiet_count.load(std::memory_order_acquire), (int)samples.size());
    if (FILE* out = fopen(report.c_str(), "w")) {
        for (int r = 0; r < quiet; r++) {
            const race_sample& s = samples[r];
            const quiet_sample& q = quiet_samples[r];
            fprintf(out, "%f %f %f %f %d %f %f %f %f %f %d\n", s.resident_mb, s.heap_mb, s.heap_free_mb, s.live_mb,
                    s.live_blocks, s.ground_triangles, s.ground_patches, q.resident_mb, q.heap_mb, q.heap_free_mb,
                    q.gl_names);
        }
        fclose(out);
    }
    kill(getpid(), SIGTERM);
}

void BM_program_race_after_race_memory(benchmark::State& state)
{
    const char* track = tracks[state.range(0)];
    std::string config = program_child::starting_line_config(robots, -1) + "laps=1\nminutes=0\n";
    const std::string home = program_child::program_home(state, "races", config);
    if (home.empty())
        return;
    const std::string report = home + "/races.txt", err = home + "/stderr.txt";
    std::vector<race_sample> samples;
    int exit_code = -1;
    std::vector<std::string> args = {"--width", std::to_string(width), "--height", std::to_string(height),
                                     "--warp",  "--track", track};
    const bool eroding = state.range(0) == 2 || state.range(0) == 3, driver_thread = state.range(0) >= 4;
    if (eroding) args.insert(args.end(), {"--erode", "1"});
    for (auto _ : state) {
        exit_code = program_child::run_forked_program(
            home, "/dev/null", err, args, [=] { sample_races(report); },
            [=] {
                if (driver_thread) setenv("LP_NUM_THREADS", "0", 1);
                loop_tic_hook = note_quiet_sample;
            });
        std::ifstream in(report);
        race_sample s;
        while (in >> s.resident_mb >> s.heap_mb >> s.heap_free_mb >> s.live_mb >> s.live_blocks >> s.ground_triangles >>
               s.ground_patches >> s.quiet_resident_mb >> s.quiet_heap_mb >> s.quiet_heap_free_mb >> s.gl_names)
            samples.push_back(s);
    }
    std::error_code e;
    std::filesystem::remove_all(home, e);
    if (exit_code != 0 || (int)samples.size() < races) {
        state.SkipWithError("the program did not race 200 races or did not end cleanly");
        return;
    }
    const race_sample &tenth = samples[9], &last = samples[races - 1];
    // NAME_median_6_15 and NAME_median_191_200 of one field; gives the
    // later less the earlier.
    auto report_medians = [&](const std::string& name, double race_sample::*field) {
        const double early = median_of(samples, 6, 15, field), late = median_of(samples, races - 9, races, field);
        state.counters[name + "_median_6_15"] = early;
        state.counters[name + "_median_191_200"] = late;
        return late - early;
    };
    // NAME_race_10 and NAME_race_200 of one field; gives the later less the
    // earlier.
    auto report_ends = [&](const std::string& name, double race_sample::*field) {
        state.counters[name + "_race_10"] = tenth.*field;
        state.counters[name + "_race_200"] = last.*field;
        return last.*field - tenth.*field;
    };
    state.counters["growth_mb_median"] = report_medians("resident_mb", &race_sample::resident_mb);
    report_medians("heap_mb", &race_sample::heap_mb);
    report_medians("ground_triangles", &race_sample::ground_triangles);
    report_medians("ground_patches", &race_sample::ground_patches);
    state.counters["growth_mb_10_to_200"] = report_ends("resident_mb", &race_sample::resident_mb);
    report_ends("heap_mb", &race_sample::heap_mb);
    report_ends("heap_free_mb", &race_sample::heap_free_mb);
    report_ends("checked_mb", &race_sample::live_mb);
    state.counters["live_blocks_race_10"] = tenth.live_blocks;
    state.counters["live_blocks_race_200"] = last.live_blocks;
    state.counters["quiet_growth_mb_median"] = report_medians("quiet_resident_mb", &race_sample::quiet_resident_mb);
    report_medians("quiet_heap_mb", &race_sample::quiet_heap_mb);
    state.counters["quiet_growth_mb_10_to_200"] = report_ends("quiet_resident_mb", &race_sample::quiet_resident_mb);
    report_ends("quiet_heap_mb", &race_sample::quiet_heap_mb);
    report_ends("quiet_heap_free_mb", &race_sample::quiet_heap_free_mb);
    double slope = 0;
    const std::vector<race_sample> residuals = beyond_ground(samples, &slope);
    state.counters["quiet_heap_mb_per_10k_ground_triangles"] = slope;
    state.counters["quiet_heap_growth_mb_beyond_ground"] =
        median_of(residuals, races - 9, races, &race_sample::quiet_heap_mb) -
        median_of(residuals, 6, 15, &race_sample::quiet_heap_mb);
    state.counters["gl_names_race_10"] = tenth.gl_names;
    state.counters["gl_names_race_200"] = last.gl_names;
    for (int k = 9; k < races; k += 10)
        fprintf(stderr,
                "%s%s race %d: resident %.1f MB, heap %.1f MB in use and %.1f MB free, checked %.1f MB in %d blocks, "
                "ground %.0f triangles in %.0f patches; quiet: resident %.1f MB, heap %.1f MB in use and %.1f MB free, "
                "%d GL names\n",
                track, eroding ? " (eroding)" : driver_thread ? " (one GL thread)" : "", k + 1, samples[k].resident_mb,
                samples[k].heap_mb, samples[k].heap_free_mb, samples[k].live_mb, samples[k].live_blocks,
                samples[k].ground_triangles, samples[k].ground_patches, samples[k].quiet_resident_mb,
                samples[k].quiet_heap_mb, samples[k].quiet_heap_free_mb, samples[k].gl_names);
}
BENCHMARK(BM_program_race_after_race_memory)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
