// The whole program racing on the stock track with 20 riders at 1024 x 768
// under the offscreen driver, and the two halves of its frame on their own.
//
// BM_program_stock_race_20_riders runs the real program in a forked child
// (the starting line in its config holds 19 robots and the player; the track
// has 16 starting positions, so four riders stand in a row behind). A thread
// in the child starts the race from the main menu as a player would (New
// Race, then Start), waits for the loaded race, lets it run a moment, counts
// the race tics and the video frames written to standard output over a fixed
// window of wall time, writes them to a file and asks the program to end as
// a terminal would. Counters: frames_per_second and tics_per_second. The
// frames are recorded (read back and written out), which is part of each
// frame's cost here. A second window then splits the frame: with every
// part's GL work finished at its end, the split_*_ms counters give the
// milliseconds of a frame spent on the race tics, the terrain, the models,
// the billboards and the overlays (that window runs slower than the first,
// which loses the overlap of drawing and rasterising).
//
// BM_program_stock_race_memory runs the same race without recording for a
// minute and samples the child's resident size every second from the race's
// start: peak_resident_mb, first_resident_mb and last_resident_mb, and the
// largest growth over the last half (late_growth_mb), which stays near 0
// when the resident size is flat; frames_per_second there is the frame rate
// without the recording's read-back, as the player of the program sees it.
//
// BM_race_tic_20_riders and BM_render_scene_20_riders load the same track and
// riders in this process: one race tic per iteration, and one whole scene
// with its GL work finished per iteration (model_triangles: the models'
// triangles of one frame). Their times split a frame between simulation and
// drawing.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "bike/race_shared.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "frontend/scene_render.h"
#include "race/bike_placement.h"
#include "race/race_tic.h"
#include "render/model_draw.h"
#include "tests/frontend/stock_scene.h"

namespace {

const int width = 1024, height = 768;
const int riders = 20;
const int human_gate = 19; // The player on gate 20, as the default line has it
// Tics per second the race runs at.
const double tic_rate = 128.0;
// How long the race runs before the count starts, and how long it counts.
const double settle_seconds = 2.0, window_seconds = 5.0;

std::string starting_line()
{
    return program_child::starting_line_config(riders, human_gate);
}

// The whole video frames in standard output so far.
long long frames_written(long long frame_bytes)
{
    struct stat st;
    return fstat(1, &st) == 0 ? (long long)st.st_size / frame_bytes : -1;
}

// In the child: waits for the race (all riders on it and its tics running),
// lets it settle, then samples tics and frames over the window, writes
// "<seconds> <tics> <frames> <riders>" to `report` and asks the program to
// end. It stops reading the race before asking, so it never reads what
// shutdown frees.
void sample_race(std::string report, long long frame_bytes)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    // --track loads the track behind the main menu: New Race, then Start.
    program_child::start_race_from_menus(give_up);
    while (!(SDL_WasInit(SDL_INIT_VIDEO) && track_folder[0] && program_child::riders_in_race() >= riders &&
             race.current_tic > 0 &&
             frames_written(frame_bytes) > 0)) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(getpid(), SIGTERM);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settle_seconds));
    const int on_track = program_child::riders_in_race();
    const auto begin = std::chrono::steady_clock::now();
    const int tic0 = race.current_tic;
    const long long frame0 = frames_written(frame_bytes);
    std::this_thread::sleep_for(std::chrono::duration<double>(window_seconds));
    const int tic1 = race.current_tic;
    const long long frame1 = frames_written(frame_bytes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    // A second window with every part of the frame finished on its own.
    frame_split.count = 0;
    frame_split.last = 0;
    frame_split.on = 1;
    std::this_thread::sleep_for(std::chrono::duration<double>(window_seconds));
    frame_split.on = 0;
    const long long frame2 = frames_written(frame_bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the frame in progress ends
    if (FILE* out = fopen(report.c_str(), "w")) {
        fprintf(out, "%f %d %lld %d %lld\n", seconds, tic1 - tic0, frame1 - frame0, on_track, frame2 - frame1);
        for (int32_t k = 0; k < frame_split.count && k < 32; k++)
            fprintf(out, "%s %f\n", frame_split.probes[k], frame_split.seconds[k]);
        fclose(out);
    }
    kill(getpid(), SIGTERM);
}

const int memory_seconds = 60;

// The frames the loop has timed since it started: every frame lands in one
// bucket of the frame-time histogram.
uint64_t frames_ended()
{
    uint64_t count = 0;
    for (uint32_t bin : frame_time_histogram) count += bin;
    return count;
}

// In the child: starts the race as sample_race does, then writes the
// resident size once a second for memory_seconds to `report`, one figure a
// line, and asks the program to end.
void sample_memory(std::string report)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    program_child::start_race_from_menus(give_up);
    while (!(SDL_WasInit(SDL_INIT_VIDEO) && track_folder[0] && program_child::riders_in_race() >= riders &&
             race.current_tic > 0)) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(getpid(), SIGTERM);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<double> sizes;
    const auto start = std::chrono::steady_clock::now();
    const uint64_t frames0 = frames_ended();
    for (int k = 1; k <= memory_seconds; k++) {
        std::this_thread::sleep_until(start + std::chrono::seconds(k));
        sizes.push_back(program_child::resident_mb());
    }
    const uint64_t frames = frames_ended() - frames0;
    if (FILE* out = fopen(report.c_str(), "w")) {
        fprintf(out, "%d %llu\n", race.current_tic, (unsigned long long)frames);
        for (double size : sizes) fprintf(out, "%f\n", size);
        fclose(out);
    }
    kill(getpid(), SIGTERM);
}

void BM_program_stock_race_20_riders(benchmark::State& state)
{
    const std::string home = program_child::program_home(state, "race", starting_line());
    if (home.empty())
        return;
    const std::string report = home + "/counts.txt", video = home + "/video.ppm", err = home + "/stderr.txt";
    const long long frame_bytes =
        (long long)("P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n").size() +
        (long long)width * height * 3;

    double seconds = 0, tics = 0, frames = 0, split_frames = 0;
    std::vector<std::pair<std::string, double>> split;
    int on_track = 0, exit_code = -1;
    for (auto _ : state) {
        exit_code = program_child::run_forked_program(home, video, err,
                                                      {"--width", std::to_string(width), "--height",
                                                       std::to_string(height), "--record-video", "--track",
                                                       "tracks/stock"},
                                                      [=] { sample_race(report, frame_bytes); });
        std::ifstream in(report);
        in >> seconds >> tics >> frames >> on_track >> split_frames;
        std::string probe;
        double spent;
        while (in >> probe >> spent) split.push_back({probe, spent});
    }
    std::error_code e;
    std::filesystem::remove_all(home, e);
    if (exit_code != 0 || seconds <= 0) {
        state.SkipWithError("the program did not race or did not end cleanly");
        return;
    }
    state.counters["frames_per_second"] = frames / seconds;
    state.counters["tics_per_second"] = tics / seconds;
    // Below 1 the race runs slower than real time.
    state.counters["real_time_share"] = tics / seconds / tic_rate;
    state.counters["riders"] = on_track;
    // Milliseconds of a frame in each part, from the probes of the frame
    // loop and the scene: the race tics, the ground (its texture pyramid
    // and its drawing), the models (riders, statues, ghosts), the
    // billboards, and the overlays with the frame's recording (everything
    // drawn after the scene).
    const struct {
        const char* name;
        const char* probes[3];
    } parts[] = {
        {"split_simulation_ms", {"tic"}},
        {"split_terrain_ms", {"rendertex", "drawterrain"}},
        {"split_models_ms", {"drawbikes", "drawstatues", "drawghosts"}},
        {"split_billboards_ms", {"drawbillboards"}},
        {"split_overlays_ms", {"draw"}},
    };
    double total = 0;
    for (const auto& entry : split) total += entry.second;
    for (const auto& part : parts) {
        double spent = 0;
        for (const char* probe : part.probes)
            for (const auto& entry : split)
                if (probe && entry.first == probe) spent += entry.second;
        if (split_frames > 0) state.counters[part.name] = spent * 1000 / split_frames;
    }
    if (split_frames > 0) state.counters["split_frame_ms"] = total * 1000 / split_frames;
}
BENCHMARK(BM_program_stock_race_20_riders)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_program_stock_race_memory(benchmark::State& state)
{
    const std::string home = program_child::program_home(state, "memory", starting_line());
    if (home.empty())
        return;
    const std::string report = home + "/sizes.txt", err = home + "/stderr.txt";
    std::vector<double> sizes;
    int tics = 0, exit_code = -1;
    double frames = 0;
    for (auto _ : state) {
        exit_code = program_child::run_forked_program(
            home, "/dev/null", err,
            {"--width", std::to_string(width), "--height", std::to_string(height), "--track", "tracks/stock"},
            [=] { sample_memory(report); });
        std::ifstream in(report);
        in >> tics >> frames;
        double size;
        while (in >> size) sizes.push_back(size);
    }
    std::error_code e;
    std::filesystem::remove_all(home, e);
    if (exit_code != 0 || sizes.size() < (size_t)memory_seconds) {
        state.SkipWithError("the program did not race a minute or did not end cleanly");
        return;
    }
    double peak = 0, late_low = sizes[sizes.size() / 2], late_growth = 0;
    for (double size : sizes) peak = size > peak ? size : peak;
    for (size_t k = sizes.size() / 2; k < sizes.size(); k++) {
        late_low = sizes[k] < late_low ? sizes[k] : late_low;
        late_growth = sizes[k] - late_low > late_growth ? sizes[k] - late_low : late_growth;
    }
    state.counters["peak_resident_mb"] = peak;
    state.counters["first_resident_mb"] = sizes.front();
    state.counters["last_resident_mb"] = sizes.back();
    state.counters["late_growth_mb"] = late_growth;
    state.counters["race_tics"] = tics;
    // Without the recording's read-back: the frame rate the player sees.
    state.counters["frames_per_second"] = frames / memory_seconds;
    for (size_t k = 4; k < sizes.size(); k += 5) fprintf(stderr, "resident at %zu s: %.0f MB\n", k + 1, sizes[k]);
}
BENCHMARK(BM_program_stock_race_memory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The stock track with 20 riders on the places the program gives them: 16
// on the starting positions and the rest in the row behind.
stock_scene* scene()
{
    static stock_scene* s = [] {
        stock_scene* made = new stock_scene;
        if (!made->open(width, height) || !made->load(0)) {
            delete made;
            return (stock_scene*)nullptr;
        }
        static const char* const bikes[] = {"kx250f(2007)", "crf250(2007)", "yz250f(2007)", "rmz250(2007)"};
        for (int32_t k = 0; k < riders; k++) {
            char number[12];
            snprintf(number, sizeof number, "%d", k + 1);
            rider_slot* slot = create_rider(bikes[k % 4], k, 1, number, nullptr, nullptr, nullptr, nullptr);
            if (!slot) {
                delete made;
                return (stock_scene*)nullptr;
            }
            race.riders[k] = slot;
            race.slot_kinds[k] = SLOT_ROBOT;
            set_down_rider(slot, race.ground,
                           grid_place_of(k, start_gates, race_status.start_gate_count, race.ground->extent));
            rider_show(slot);
            made->riders++;
        }
        return made;
    }();
    return s;
}

void BM_race_tic_20_riders(benchmark::State& state)
{
    if (!scene()) {
        state.SkipWithError("the stock track did not load");
        return;
    }
    for (auto _ : state) simulate_tic();
    state.counters["riders"] = scene()->riders;
    state.counters["tics_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_race_tic_20_riders)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_render_scene_20_riders(benchmark::State& state)
{
    stock_scene* s = scene();
    if (!s) {
        state.SkipWithError("the stock track did not load");
        return;
    }
    float position[3], orientation[9];
    s->start_camera(position, orientation);
    // The first frames upload textures and models; time the steady ones.
    for (int warm = 0; warm < 3; warm++) {
        render_scene(position, orientation, 75.0f, -1);
        qzglFinish();
    }
    for (auto _ : state) {
        render_scene(position, orientation, 75.0f, -1);
        qzglFinish();
    }
    state.counters["riders"] = s->riders;
    state.counters["model_triangles"] = model_triangle_count;
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_render_scene_20_riders)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
