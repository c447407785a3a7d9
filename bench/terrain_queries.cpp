// Height and normal queries over a track-sized field (L = 9, 1 ft spacing,
// 1025 x 1025 elements): contacts, erosion, objects and scripts call them
// many times per tic. Points are random over the field and a margin outside.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "terrain/heightfield.h"
#include "terrain/height_queries.h"
#include "terrain/terrain_record.h"

namespace {

struct bench_field {
    terrain* t = new terrain();
    std::vector<float> points;

    bench_field()
    {
        reset_terrain_record(t);
        set_heightfield_geometry(t, 9, 1.0f, 0.0f, 40.0f);
        allocate_heights(t);
        for (int32_t r = 0; r < t->n; r++)
            for (int32_t c = 0; c < t->n; c++)
                t->heights[r * t->n + c] = 20.0f + 8.0f * std::sin(c * 0.05f) * std::cos(r * 0.031f);
        std::mt19937 random(9);
        std::uniform_real_distribution<float> position(-16.0f, t->extent + 16.0f);
        points.resize(2 * 4096);
        for (float& p : points) p = position(random);
    }
};

bench_field& field()
{
    static bench_field f;
    return f;
}

void BM_TerrainHeight(benchmark::State& state)
{
    bench_field& f = field();
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(terrain_height(f.t, f.points[k], f.points[k + 1]));
        k = (k + 2) & (f.points.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainHeight);

void BM_TerrainNormal(benchmark::State& state)
{
    bench_field& f = field();
    size_t k = 0;
    float normal[3];
    for (auto _ : state) {
        terrain_normal_at(f.t, f.points[k], f.points[k + 1], normal);
        benchmark::DoNotOptimize(normal);
        k = (k + 2) & (f.points.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainNormal);

} // namespace

BENCHMARK_MAIN();
