// The editor's Raise brush on the stock terrain (L = 9, 1 ft spacing): one
// stroke step a tic with a 64 ft wide brush (32 ft radius) moving along the
// course, followed by the redraw it causes (the changed height blocks
// uploaded to the GL height texture on an offscreen window and the queue
// played), against the terrain's own round brush of the same radius at the
// same points with the same upload. Goal: the editor's within 1.2 times.
// Run each on its own (--benchmark_filter=Editor, then =Terrain): the GL
// driver's threads make whichever runs second in a process slower.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/small_gl_window.h"
#include "editor/brush_stroke.h"
#include "editor/editor_state.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "terrain/height_brushes.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_textures.h"
#include "tests/terrain/stock_terrain.h"

namespace {

const float radius = 32.0f;
const int32_t tics = 256;

struct brush_bench {
    stock_terrain stock;
    bool ready = false;

    brush_bench()
    {
        ready = open_small_gl_window("Velmoor editor brush benchmark");
        terrain* t = stock.t();
        if (ready)
            create_height_texture(t);
        editor_init(nullptr, t);
        editor.mode = mode_raise;
    }
    terrain* t() { return stock.t(); }
    void restore()
    {
        terrain* ground = t();
        memcpy(ground->heights, ground->loaded_heights, sizeof(float) * (size_t)ground->n * ground->n);
        memcpy(editor.base_heights, ground->heights, sizeof(float) * (size_t)ground->n * ground->n);
    }
    void redraw()
    {
        upload_height_blocks(t(), 1 << 30);
        qzglFlush();
        qzglFinish();
    }
};

brush_bench& bench()
{
    static brush_bench b;
    return b;
}

void BM_EditorRaiseStroke(benchmark::State& state)
{
    brush_bench& b = bench();
    if (!b.ready) {
        state.SkipWithError("no GL window");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        b.restore();
        state.ResumeTiming();
        float x0 = -1, z0 = 0;
        for (int32_t k = 0; k < tics; k++) {
            float x, z, tx, tz;
            b.stock.course_at(k * 0.5, &x, &z, &tx, &tz);
            brush_stroke(x0 < 0 ? x : x0, x0 < 0 ? z : z0, x, z, radius, 0.5f * radius, 1.0f);
            x0 = x;
            z0 = z;
            b.redraw();
        }
    }
    state.SetItemsProcessed(state.iterations() * tics);
}

void BM_TerrainBrushStroke(benchmark::State& state)
{
    brush_bench& b = bench();
    if (!b.ready) {
        state.SkipWithError("no GL window");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        b.restore();
        state.ResumeTiming();
        for (int32_t k = 0; k < tics; k++) {
            float x, z, tx, tz;
            b.stock.course_at(k * 0.5, &x, &z, &tx, &tz);
            terrain_brush_add(b.t(), x, z, radius, 1.0f / 128.0f);
            b.redraw();
        }
    }
    state.SetItemsProcessed(state.iterations() * tics);
}

BENCHMARK(BM_TerrainBrushStroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRaiseStroke)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
