// Drawing the stock track at 1024 x 768 on the offscreen driver from a fixed
// camera path through both paths, against the floor of a frame that only
// clears and swaps; and the full level-of-detail error pass of an L = 10
// field, as the loader runs it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/display.h"
#include "render/gl_init.h"
#include "render/vertex_batch.h"
#include "tests/terrain/stock_scene.h"

namespace {

const int width = 1024, height = 768;
// Stays 0 when the floor benchmark was filtered out or skipped; BM_draw_stock_track then leaves
// out its frame_over_floor counter.
double floor_seconds;  // one clear-and-swap frame, measured first

// One display, GL context and scene shared by the drawing benchmarks. An early return from the
// constructor leaves ready false, and the benchmarks then report an error and draw nothing.
struct bench_window {
    display* d = nullptr;
    stock_scene::scene scene;
    bool ready = false;

    bench_window()
    {
        // The last argument 0 keeps a value already in the environment, so another driver can be
        // chosen from outside. Both variables have to be set before the display is opened.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        request_gl_version(3, 1, 1);
        d = open_gl_display("Velmoor terrain benchmark", width, height, 32, 0, 24, 0, 0);
        if (!d || !qzglInit(d)) return;
        // Empties the queue of earlier GL errors, so that none of them is taken for a failure of a
        // later step.
        while (qzglGetError() != GL_NO_ERROR) {
        }
        if (!qzglCreatePrograms()) return;
        const float none[3] = {0, 0, 0};
        // Uniforms belong to a program, so the fog is cleared in each one while that program is in
        // use.
        for (int32_t slot : {slot_unlit, slot_terrain}) {
            qzglUseProgram(slot);
            qzglSetFogColor(none);
            qzglSetFogDensity(0);
        }
        render_options.ground_tile_resolution = 1024;
        render_options.ground_texture_levels = 5;
        render_options.ground_mipmaps = 1;
        ground_texture_update_rate = 16;
        scene.build();
        ready = true;
    }
};

bench_window& window()
{
    // Built on the first call, so a run that filters out the drawing benchmarks opens no window.
    static bench_window w;
    return w;
}

// A lap of the camera around the middle of the field, 40 ft up.
void camera_at(const terrain* t, int64_t frame, float eye[3], float* yaw)
{
    // A lap takes 600 frames: frame 150 gives a quarter turn, which puts the eye 300 ft from the
    // middle along z. The position follows from the frame number alone, so both paths are timed
    // over the same views.
    const double a = (double)(frame % 600) / 600.0 * 6.283185307179586;
    eye[0] = (float)(t->extent * 0.5 + 300.0 * std::cos(a));
    eye[1] = 40.0f;
    eye[2] = (float)(t->extent * 0.5 + 300.0 * std::sin(a));
    *yaw = (float)(a + 3.141592653589793);
}

// Ends the current frame and opens the next. The caller therefore needs a begin_frame before its
// loop and an end_frame after it.
void frame_end(display* d)
{
    qzglFlush();
    end_frame(d);
    begin_frame(d);
}

void BM_clear_and_swap_floor(benchmark::State& state)
{
    bench_window& w = window();
    if (!w.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    begin_frame(w.d);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        qzglClearColor(0.55f, 0.7f, 0.9f, 1.0f);
        qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Waits until GL has carried out the frame; without it the loop would time little more
        // than the handing over of commands.
        qzglFinish();
        frame_end(w.d);
    }
    floor_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                    (double)state.iterations();
    end_frame(w.d);
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
// The fps counter is a rate over the measured time, and UseRealTime makes that wall time, so
// waiting for the driver counts.
BENCHMARK(BM_clear_and_swap_floor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_draw_stock_track(benchmark::State& state)
{
    bench_window& w = window();
    if (!w.ready) {
        state.SkipWithError("no GL context");
        return;
    }
    use_patch_meshes = (int32_t)state.range(0);
    terrain* t = w.scene.t;
    // The radii belong to the path: the program picks it once at start.
    t->height_change_count++;
    compute_lod_errors(t, lod_unlimited_budget);
    begin_frame(w.d);
    int64_t frame = 0;
    float eye[3], yaw;
    // Settle the pyramid around the path's start first.
    camera_at(t, 0, eye, &yaw);
    for (int k = 0; k < 40; k++) stock_scene::draw_frame(t, eye, yaw, 0.25f, width, height);
    double polygons = 0, nodes = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        camera_at(t, frame++, eye, &yaw);
        stock_scene::draw_frame(t, eye, yaw, 0.25f, width, height);
        qzglFinish();
        frame_end(w.d);
        polygons += t->ground_polygons;
        nodes += terrain_nodes_drawn;
    }
    const double n = (double)state.iterations();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
    end_frame(w.d);
    // The switch is global, so the value 1 is put back for whatever runs next.
    use_patch_meshes = 1;
    // With a floor of 2 ms and a drawn frame of 5 ms this gives 2.5.
    if (floor_seconds > 0) state.counters["frame_over_floor"] = seconds / floor_seconds;
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["ground_polygons"] = polygons / n;
    state.counters["drawn_nodes"] = nodes / n;
}
BENCHMARK(BM_draw_stock_track)->Arg(1)->Arg(0)->ArgNames({"patch_meshes"})->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_full_lod_error_pass_level_10(benchmark::State& state)
{
    terrain* t = new terrain();
    reset_terrain_record(t);
    set_heightfield_geometry(t, 10, 1.0f, 0.0f, 60.0f);
    allocate_heights(t);
    // Smooth waves of 12 around 30 plus a step of 0 to 0.2 that changes from one element to the
    // next, so the heights lie between 18 and 42.2 and are nowhere quite smooth.
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++)
            t->heights[r * t->n + c] = 30.0f + 12.0f * std::sin(c * 0.021f) * std::cos(r * 0.017f) + (float)((c * 7 + r * 13) % 5) * 0.05f;
    allocate_lod_errors(t);
    t->detail_tolerance = 0.125f / 50.0f;
    use_patch_meshes = (int32_t)state.range(0);
    for (auto _ : state) {
        t->height_change_count++;
        compute_lod_errors(t, lod_unlimited_budget);
        benchmark::DoNotOptimize(t->node_errors[0]);
    }
    use_patch_meshes = 1;
    free_terrain(t);
    delete t;
}
BENCHMARK(BM_full_lod_error_pass_level_10)->Arg(1)->Arg(0)->ArgNames({"patch_meshes"})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
