/*
 * Holds decoded erosion points in one global ring and digs them into the terrain a few at a time.
 * enqueue_erosion_message appends a record's points; erosion_queue_process takes them from the
 * head, oldest first, and hands each to apply_erode_entry, which digs at the point and raises the
 * ground at a target nearby. A point that waits for the viewer holds up all behind it, which keeps
 * the order. Decoding uses track_terrain's extent, so the terrain passed for processing has to
 * have the same one.
 */
#include "terrain/erode_queue.h"

#include <cmath>

#include "core/console.h"
#include "terrain/height_brushes.h"
#include "terrain/height_queries.h"
#include "terrain/tile_info.h"
#include "terrain/tile_map.h"

erode_queue erosion_queue = {{}, 0, 0, erode_hold_none, 0};

namespace {

// A full ring drops the new entry and keeps the older ones. erosion_queue_reset leaves
// full_reported set, so the message is not repeated after a reset.
void push_entry(const erode_entry& entry)
{
    erode_queue& q = erosion_queue;
    if (q.count >= erode_queue_slots) {
        if (!q.full_reported) {
            console_print("Erode queue full!");
            q.full_reported = 1;
        }
        return;
    }
    // The free slot follows from head and count: with head at 131070 and 3 entries held, the next
    // goes into slot 131073 % 131072 = 1.
    q.entries[(q.head + q.count) % erode_queue_slots] = entry;
    q.count++;
}

float clamp_float(float v, float lo, float hi)
{
    if (!(v > lo)) return lo;
    return v < hi ? v : hi;
}

float loaded_element(const terrain* t, int32_t c, int32_t r)
{
    int32_t last = t->n - 1;
    c = c < 0 ? 0 : c > last ? last : c;
    r = r < 0 ? 0 : r > last ? last : r;
    return t->loaded_heights[r * t->n + c];
}

// The height as loaded, on the same triangles as the current surface.
float loaded_height(const terrain* t, float x, float z)
{
    terrain_triangle tri = terrain_triangle_at(t, x, z);
    float h0 = loaded_element(t, tri.c0, tri.r0);
    float hx = loaded_element(t, tri.c0 + tri.dc, tri.r0);
    float hz = loaded_element(t, tri.c0, tri.r0 + tri.dr);
    return h0 + tri.wx * (hx - h0) + tri.wz * (hz - h0);
}

// The outer and inner dig factors for a source already dug `dug` feet below
// its loaded height: the limits' second and third values interpolated at the
// depth's fractional place among the limit depths.
void limit_factors(const erosion_params* e, float dug, float* outer, float* inner)
{
    int32_t m = e->limit_count;
    if (m < 1) m = 1;
    if (m > erosion_limit_slots) m = erosion_limit_slots;
    double index = 0.0;
    // Depths 0, 2, 4 with dug = 3 give index 1.5, halfway between the second and third rows. A
    // source shallower than the first depth uses row 0, one at or past the last depth the last
    // row. The loop stops at the first depth beyond dug, so the divisor is above zero.
    if (m > 1 && dug >= e->limit_depth[0]) {
        index = m - 1;
        for (int32_t i = 0; i + 1 < m; i++) {
            if (e->limit_depth[i + 1] > dug) {
                index = i + (double)(dug - e->limit_depth[i]) / (double)(e->limit_depth[i + 1] - e->limit_depth[i]);
                break;
            }
        }
    }
    int32_t k = (int32_t)index;
    int32_t next = k + 1 < m ? k + 1 : m - 1;
    double f = index - k;
    *outer = (float)(e->limit_second[k] + f * (e->limit_second[next] - e->limit_second[k]));
    *inner = (float)(e->limit_third[k] + f * (e->limit_third[next] - e->limit_third[k]));
}

} // namespace

const erosion_params* erosion_params_at(const terrain* t, float x, float z)
{
    static const erosion_params defaults = default_erosion_params();
    if (!t->tile_map) return &defaults;
    int32_t kind = tile_kind_at(t, x, z);
    if (kind >= t->tile_kind_count) return &defaults;
    return &t->tiles.erosion[kind];
}

void enqueue_erosion_message(const uint8_t* record, int32_t length)
{
    erode_entry entries[erosion_batch_points];
    int32_t count = decode_erosion_record(record, length, track_terrain.extent, entries);
    for (int32_t k = 0; k < count; k++) push_entry(entries[k]);
}

void erosion_queue_reset()
{
    erosion_queue.head = 0;
    erosion_queue.count = 0;
    erosion_queue.hold_deadline = erode_hold_none;
}

void apply_erode_entry(terrain* t, const erode_entry& entry, float a)
{
    const float x = entry.x, z = entry.z;
    const erosion_params* e = erosion_params_at(t, x, z);
    float length = std::sqrt(entry.direction_x * entry.direction_x + entry.direction_z * entry.direction_z);
    float d = clamp_float((length - 0.125f) * (8.0f / 7.0f), 0.0f, 1.0f) * e->displacement;
    // A direction that decoded to zero has nowhere to push: the material is
    // put back where it was dug.
    float tx = x, tz = z;
    if (length > 0.0f) {
        tx = x - entry.direction_x / length * d;
        tz = z - entry.direction_z / length * d;
    }
    float hs = terrain_height(t, x, z);
    float ht = terrain_height(t, tx, tz);
    float dh = ht - hs;
    // A zero d puts the target on the source, so dh is 0, passes this test and skips the division
    // by d below.
    if (dh > e->max_slope * d || dh < e->min_slope * d) return;

    float rate = a;
    if (dh < 0.0f) rate = (float)((double)a * (1.0 + (double)e->downhill_scale * (double)(hs - ht) / (double)d));

    float outer = e->limit_second[0], inner = e->limit_third[0];
    if (e->limit_count > 1) limit_factors(e, loaded_height(t, x, z) - hs, &outer, &inner);

    // The heights above had to be read first, as these brushes change them. Only the outer dig
    // scales with the sample count. The negated sum of what both calls return goes to the target.
    float dug = terrain_brush_add(t, x, z, e->radius, -(float)entry.samples * e->depth * rate * outer);
    dug += terrain_brush_add(t, x, z, e->inner_radius, -rate * e->inner_depth * inner);
    terrain_brush_volume(t, tx, tz, e->radius, -dug);
}

void erosion_queue_process(terrain* t, const float* viewer, float rate, int32_t tic)
{
    erode_queue& q = erosion_queue;
    const float a = clamp_float(rate, 0.0f, erosion_strength_highest) / 2048.0f;
    if (tic > q.hold_deadline || q.count > erode_busy_entries) {
        q.hold_deadline = erode_hold_none;
        viewer = nullptr;
    }
    int32_t n = q.count;
    // With 10000 entries queued this is 1808 / 64 + 10000 / 512 + 4 = 28 + 19 + 4 = 51.
    int32_t budget = (n > erode_busy_entries ? n - erode_busy_entries : 0) / 64 + n / 512 + 4;
    while (budget > 0 && q.count > 0) {
        const erode_entry& entry = q.entries[q.head];
        if (viewer) {
            float dx = entry.x - viewer[0], dz = entry.z - viewer[2];
            if (dx * dx + dz * dz < erode_viewer_distance_squared) {
                int32_t until = tic + erode_hold_tics;
                // The earlier deadline wins, so repeated calls cannot postpone it: a hold begun at
                // tic 1000 stays at 1256, and at tic 1257 the viewer is ignored for the whole
                // call.
                if (until < q.hold_deadline) q.hold_deadline = until;
                return;
            }
        }
        erode_entry taken = entry;
        q.head = (q.head + 1) % erode_queue_slots;
        q.count--;
        apply_erode_entry(t, taken, a);
        // Progress ends the hold, so the next near point gets a full wait of its own.
        q.hold_deadline = erode_hold_none;
        budget--;
    }
}
