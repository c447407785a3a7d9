// One whole scene of the stock track per iteration, at 1024 x 768 from
// behind the starting gate with four riders on it, the GL work finished
// inside the timing. Counters: billboards drawn and model triangles.
#include <benchmark/benchmark.h>

#include "frontend/billboard_sort.h"
#include "frontend/scene_render.h"
#include "render/model_draw.h"
#include "tests/frontend/stock_scene.h"

namespace {

stock_scene* scene()
{
    static stock_scene* s = [] {
        stock_scene* made = new stock_scene;
        if (!made->open(1024, 768) || !made->load(4)) {
            delete made;
            return (stock_scene*)nullptr;
        }
        return made;
    }();
    return s;
}

void render_stock_scene(benchmark::State& state)
{
    stock_scene* s = scene();
    if (!s) {
        state.SkipWithError("the stock track did not load");
        return;
    }
    float position[3], orientation[9];
    s->start_camera(position, orientation);
    for (auto _ : state) {
        render_scene(position, orientation, 75.0f, -1);
        qzglFinish();
    }
    state.counters["billboards"] = billboards_drawn;
    state.counters["triangles"] = model_triangle_count;
}
BENCHMARK(render_stock_scene)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
