// Cost of one tyre or sphere test against one ground triangle: the torus test
// runs for both triangles of every cell under each wheel every tic.
#include <benchmark/benchmark.h>

#include "bike/contact_geometry.h"

namespace {

const float R = 0.8333333f, r = 0.3333333f;
const float axle[3] = {1, 0, 0.1f};
const float cell[9] = {0, 0, 0, 0, 0.1f, 1, 1, 0.05f, 0};

void BM_TorusFace(benchmark::State& state)
{
    const float c[3] = {0.3f, R + r - 0.05f, 0.3f};
    float point[3], normal[3];
    for (auto _ : state) benchmark::DoNotOptimize(torus_triangle_contact(point, normal, c, axle, R, r, cell));
}
BENCHMARK(BM_TorusFace);

void BM_TorusEdgeSearch(benchmark::State& state)
{
    const float c[3] = {1.4f, R + 0.2f, 0.5f}; // beside the cell: edges and corners
    float point[3], normal[3];
    for (auto _ : state) benchmark::DoNotOptimize(torus_triangle_contact(point, normal, c, axle, R, r, cell));
}
BENCHMARK(BM_TorusEdgeSearch);

void BM_Disc(benchmark::State& state)
{
    const float c[3] = {0.3f, R - 0.05f, 0.3f};
    float point[3], normal[3];
    for (auto _ : state) benchmark::DoNotOptimize(disc_triangle_contact(point, normal, c, axle, R, r, cell));
}
BENCHMARK(BM_Disc);

void BM_Sphere(benchmark::State& state)
{
    const float p[3] = {1.3f, 0.4f, 0.5f};
    float point[3], normal[3];
    for (auto _ : state) benchmark::DoNotOptimize(sphere_triangle_contact(point, normal, p, 0.5f, cell));
}
BENCHMARK(BM_Sphere);

} // namespace

BENCHMARK_MAIN();
