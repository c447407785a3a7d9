// The fixed scene of the drawing benchmarks, for comparing pictures between
// builds: the stock track at 1024 x 768 with 20 riders on their grid
// places, seen from behind the starting gate and from above the track
// looking back over it. Each iteration draws the scene and finishes it;
// with VELMOOR_SCENE_PPM set, the last frame of each view is written there
// (the view's number before the extension) as a binary PPM, rows top first.
// With VELMOOR_SCENE_REFERENCE naming frames written that way by another
// build, each view's last frame is compared with its reference:
// reference_max_level_difference is the largest difference of one channel
// at any pixel, reference_differing_bytes how many channel values differ
// (both -1 without a readable reference of the same size). Compare only
// frames that drew the same terrain patches.
// Besides frames per second, process_cpu_ms_per_frame counts the CPU time
// of every thread of the process (the driver's rasterising threads too) per
// frame, which other work on a shared machine disturbs far less than the
// frame rate; model_triangles counts the riders' triangles of one frame at
// the levels of detail drawn.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bike/race_shared.h"
#include "frontend/scene_render.h"
#include "race/bike_placement.h"
#include "render/model_draw.h"
#include "terrain/terrain_draw.h"
#include "tests/frontend/stock_scene.h"

namespace {

const int width = 1024, height = 768, riders = 20;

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

double process_cpu_seconds()
{
    rusage use;
    getrusage(RUSAGE_SELF, &use);
    return (double)use.ru_utime.tv_sec + (double)use.ru_stime.tv_sec +
           1e-6 * (double)(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

// The path of a view's frame: the view's number before the extension.
std::string frame_path(const char* name, int view)
{
    std::string path = name;
    const size_t dot = path.rfind('.');
    path.insert(dot == std::string::npos ? path.size() : dot, std::to_string(view));
    return path;
}

void compare_frame(const stock_scene* s, int view, benchmark::State& state)
{
    const char* name = getenv("VELMOOR_SCENE_REFERENCE");
    if (!name) return;
    long most = -1, differing = -1;
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::string reference;
    if (FILE* in = fopen(frame_path(name, view).c_str(), "rb")) {
        char buffer[65536];
        for (size_t got; (got = fread(buffer, 1, sizeof buffer, in)) > 0;) reference.append(buffer, got);
        fclose(in);
    }
    const size_t bytes = (size_t)width * height * 3;
    if (reference.size() == header.size() + bytes && reference.compare(0, header.size(), header) == 0) {
        const std::string rgb = s->read_pixels();
        most = differing = 0;
        for (int row = 0; row < height; row++)
            for (int k = 0; k < width * 3; k++) {
                // The reference's rows run top first, the read-back's bottom first.
                const int a = (uint8_t)rgb[(size_t)(height - 1 - row) * width * 3 + k];
                const int b = (uint8_t)reference[header.size() + (size_t)row * width * 3 + k];
                const long d = a > b ? a - b : b - a;
                most = d > most ? d : most;
                differing += d != 0;
            }
    }
    state.counters["reference_max_level_difference"] = (double)most;
    state.counters["reference_differing_bytes"] = (double)differing;
}

void write_frame(const stock_scene* s, int view)
{
    const char* name = getenv("VELMOOR_SCENE_PPM");
    if (!name) return;
    const std::string path = frame_path(name, view);
    const std::string rgb = s->read_pixels();
    if (FILE* out = fopen(path.c_str(), "wb")) {
        fprintf(out, "P6\n%d %d\n255\n", width, height);
        for (int row = height - 1; row >= 0; row--) fwrite(rgb.data() + (size_t)row * width * 3, 1, (size_t)width * 3, out);
        fclose(out);
    }
}

void BM_scene_frame(benchmark::State& state)
{
    stock_scene* s = scene();
    if (!s) {
        state.SkipWithError("the stock track did not load");
        return;
    }
    const int view = (int)state.range(0);
    float position[3], orientation[9];
    if (view == 0)
        s->start_camera(position, orientation);
    else
        s->start_camera(position, orientation, -60, 40, -120); // ahead of the gate, high, looking back
    // The first frames render the ground textures and upload the models.
    for (int warm = 0; warm < 40; warm++) {
        render_scene(position, orientation, 75.0f, -1);
        qzglFinish();
    }
    const double cpu0 = process_cpu_seconds();
    for (auto _ : state) {
        render_scene(position, orientation, 75.0f, -1);
        qzglFinish();
    }
    state.counters["terrain_patches"] = terrain_nodes_drawn;
    state.counters["terrain_triangles"] = track_terrain.ground_polygons;
    state.counters["model_triangles"] = model_triangle_count;
    state.counters["process_cpu_ms_per_frame"] = (process_cpu_seconds() - cpu0) * 1000 / (double)state.iterations();
    write_frame(s, view);
    compare_frame(s, view, state);
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_scene_frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
