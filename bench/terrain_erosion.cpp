// Erosion and decals on the stock track (L = 9, 1 ft spacing):
// - a full erode queue (131,072 entries along the course) applied frame by
//   frame, in entries per second, against the floor of the same entries'
//   three brushes called directly;
// - the rebuild of one bucket holding 100,000 treadmarks (quads written and
//   handed to GL, runs grouped), with GL calls that do nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/gl_dispatch.h"
#include "terrain/decal_entries.h"
#include "terrain/decals.h"
#include "terrain/erode_queue.h"
#include "terrain/height_brushes.h"
#include "terrain/height_queries.h"
#include "tests/terrain/stock_terrain.h"

namespace {

stock_terrain& stock()
{
    static stock_terrain s;
    return s;
}

// Points of the racing line lap after lap, pushed back against travel.
const std::vector<erode_entry>& course_entries()
{
    static std::vector<erode_entry> entries;
    if (entries.empty()) {
        const stock_terrain& s = stock();
        for (int32_t k = 0; k < erode_queue_slots; k++) {
            float x, z, tx, tz;
            s.course_at(k * 1.0 + (k / 4096) * 0.37, &x, &z, &tx, &tz);
            entries.push_back(erode_entry{x, z, 0.8f * tx, 0.8f * tz, 1 + k % 15});
        }
    }
    return entries;
}

void restore_heights(terrain* t)
{
    memcpy(t->heights, t->loaded_heights, sizeof(float) * (size_t)t->n * t->n);
}

const float rate = 24.0f;

void BM_ErodeQueueFull(benchmark::State& state)
{
    terrain* t = stock().t();
    const std::vector<erode_entry>& entries = course_entries();
    for (auto _ : state) {
        state.PauseTiming();
        restore_heights(t);
        erosion_queue_reset();
        memcpy(erosion_queue.entries, entries.data(), sizeof(erode_entry) * entries.size());
        erosion_queue.count = erode_queue_slots;
        state.ResumeTiming();
        while (erosion_queue.count) erosion_queue_process(t, nullptr, rate, 0);
    }
    state.SetItemsProcessed(state.iterations() * erode_queue_slots);
}

// The same entries' three brush strokes with their arguments worked out
// beforehand: what applying cannot go below.
void BM_ErodeBrushesFloor(benchmark::State& state)
{
    terrain* t = stock().t();
    restore_heights(t);
    struct strokes {
        float x, z, radius, amount, inner_radius, inner_amount, tx, tz, volume_guess;
    };
    std::vector<strokes> all;
    const float a = rate / 2048.0f;
    for (const erode_entry& e : course_entries()) {
        const erosion_params* p = erosion_params_at(t, e.x, e.z);
        float length = std::sqrt(e.direction_x * e.direction_x + e.direction_z * e.direction_z);
        float d = std::fmin(std::fmax((length - 0.125f) * 8.0f / 7.0f, 0.0f), 1.0f) * p->displacement;
        all.push_back(strokes{e.x, e.z, p->radius, -(float)e.samples * p->depth * a, p->inner_radius,
                              -a * p->inner_depth, e.x - e.direction_x / length * d, e.z - e.direction_z / length * d,
                              0});
    }
    for (auto _ : state) {
        state.PauseTiming();
        restore_heights(t);
        state.ResumeTiming();
        for (const strokes& s : all) {
            float dug = terrain_brush_add(t, s.x, s.z, s.radius, s.amount);
            dug += terrain_brush_add(t, s.x, s.z, s.inner_radius, s.inner_amount);
            terrain_brush_volume(t, s.tx, s.tz, s.radius, -dug);
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)all.size());
}

void gl_names(GLsizei n, GLuint* out)
{
    static GLuint next = 1;
    for (GLsizei k = 0; k < n; k++) out[k] = next++;
}
void gl_bind_buffer(GLenum, GLuint) {}
void gl_bind_vertex_array(GLuint) {}
void gl_attribute_pointer(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) {}
void gl_enable_attribute(GLuint) {}
void gl_delete(GLsizei, const GLuint*) {}
void gl_buffer_data(GLenum, GLsizeiptr, const void* data, GLenum)
{
    benchmark::DoNotOptimize(data);
}
void gl_buffer_sub_data(GLenum, GLintptr, GLsizeiptr, const void* data)
{
    benchmark::DoNotOptimize(data);
}

void BM_TreadmarkBucketRebuild(benchmark::State& state)
{
    gl.GenBuffers = gl_names;
    gl.GenVertexArrays = gl_names;
    gl.BindBuffer = gl_bind_buffer;
    gl.BindVertexArray = gl_bind_vertex_array;
    gl.VertexAttribPointer = gl_attribute_pointer;
    gl.EnableVertexAttribArray = gl_enable_attribute;
    gl.DeleteBuffers = gl_delete;
    gl.DeleteVertexArrays = gl_delete;
    gl.BufferData = gl_buffer_data;
    gl.BufferSubData = gl_buffer_sub_data;

    test_terrain field(9, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    terrain* t = field.t;
    create_decal_buffers(t);
    // Marks along a wandering line inside one 128-foot bucket, one atlas.
    for (int32_t k = 0; k < 100000; k++) {
        float along = (float)(k % 1000) * 0.1f, lap = (float)(k / 1000);
        decal d = make_decal(7, 8, 9, 14.0f + along, 14.0f + 0.9f * lap + 3.0f * std::sin(along * 0.2f), along,
                             1.5f, 0.35f);
        decal_insert(t, d, decal_count(t));
    }
    rebuild_changed_buckets(t);
    for (auto _ : state) {
        t->decals.changed_buckets = 1; // bucket 0 holds every mark
        t->decals.recent_count = -1;
        rebuild_changed_buckets(t);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    benchmark::DoNotOptimize(t->decals.bucket_groups[0].count);
}

BENCHMARK(BM_ErodeQueueFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErodeBrushesFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreadmarkBucketRebuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
