/*
 * Keeps a terrain's decals in one ordered list and indexes them by an 8 by 8 grid of buckets, each
 * holding the ascending list positions of the decals whose bounding box touches it. Edits update
 * the list, the buckets and a mask of changed buckets; rebuild_changed_buckets later turns the
 * marked buckets into vertex buffers and texture groups, so several edits share one upload. Decals
 * appended since the last rebuild also get a buffer of their own. Because buckets store positions,
 * inserting or deleting before the end also needs decal_shift_indices. While decals are hidden,
 * the list still changes but no decal enters a bucket.
 */
#include "terrain/decals.h"

#include <cmath>
#include <cstring>

#include "core/array.h"
#include "core/console.h"
#include "render/gl_direct.h"
#include "render/gl_dispatch.h"

namespace {

// The working area of a large upload: one chunk of quads.
uint8_t quad_chunk[decal_upload_chunk * decal_quad_bytes];

void out_of_range()
{
    console_print("Out of range decal index");
}

bool decals_hidden(const terrain* t)
{
    return t->decals_hidden != 0;
}

// floor(v) clamped to 0 .. 7; NaN goes to 0.
int32_t bucket_cell(float v)
{
    float f = std::floor(v);
    if (!(f > 0.0f)) return 0;
    if (f > (float)(decal_bucket_side - 1)) return decal_bucket_side - 1;
    return (int32_t)f;
}

// Half the width and depth of the axis-aligned box around the rotated rectangle. With size 2,
// aspect 3 and angle 0, half is 1 and half_across is 3, so hx is 3 and hz is 1; a quarter turn
// swaps them.
void half_extents(const decal& d, float* hx, float* hz)
{
    const float half = d.size * 0.5f, half_across = d.aspect * d.size * 0.5f;
    *hx = std::fabs(d.sin_angle * half) + std::fabs(d.cos_angle * half_across);
    *hz = std::fabs(d.cos_angle * half) + std::fabs(d.sin_angle * half_across);
}

int32_t* ints(const growable_array* a)
{
    return (int32_t*)a->items;
}

// An element size of 0 marks an array not yet initialised, so repeated calls leave existing
// contents alone.
void ensure_array(growable_array* a, int32_t element_size, int32_t capacity)
{
    if (a->element_size == 0) array_init(a, element_size, capacity);
}

// Inserts i after the entries not greater than it. Appended decals carry the
// highest index, so the search starts from the end.
void bucket_insert(growable_array* bucket, int32_t i)
{
    ensure_array(bucket, sizeof(int32_t), 16);
    // Adds one slot for the shift below to fill; when that fails, the decal is simply not listed
    // in this bucket. The items pointer is fetched afterwards because growing may move the
    // storage.
    if (!array_append(bucket, nullptr)) return;
    int32_t* items = ints(bucket);
    int32_t k = bucket->count - 1;
    while (k > 0 && items[k - 1] > i) {
        items[k] = items[k - 1];
        k--;
    }
    items[k] = i;
}

// Closes the gap so the rest stays ascending; an index that is not in the bucket changes nothing.
void bucket_remove(growable_array* bucket, int32_t i)
{
    int32_t* items = ints(bucket);
    for (int32_t k = 0; k < bucket->count; k++) {
        if (items[k] == i) {
            memmove(items + k, items + k + 1, (size_t)(bucket->count - k - 1) * sizeof(int32_t));
            bucket->count--;
            return;
        }
    }
}

// Converts a box edge to height elements, truncating toward zero; positions
// far outside the field are limited first so the conversion stays defined.
int32_t element_of(float v, float spacing)
{
    float e = v / spacing;
    if (!(e > -1.0e9f)) return -1000000000;
    if (e > 1.0e9f) return 1000000000;
    return (int32_t)e;
}

// The union of two ascending lists, without repeats.
void merge_into(growable_array* out, const growable_array* a, const growable_array* b)
{
    // Emptied before the inputs are read, so `out` must be neither `a` nor `b`. Equal heads
    // advance both lists: {1, 4} and {2, 4} give {1, 2, 4}.
    out->count = 0;
    const int32_t* x = ints(a);
    const int32_t* y = ints(b);
    int32_t i = 0, j = 0;
    while (i < a->count || j < b->count) {
        int32_t v;
        if (j >= b->count || (i < a->count && x[i] < y[j]))
            v = x[i++];
        else if (i >= a->count || y[j] < x[i])
            v = y[j++];
        else
            v = x[i++], j++;
        array_append(out, &v);
    }
}

} // namespace

// With an extent of 800, a decal at x = 150 with hx = 60 spans 90 to 210, which scales to 0.9 and
// 2.1, so it covers columns 0 to 2. Clamping puts decals beyond the field into the edge buckets.
decal_cells decal_bucket_range(const terrain* t, const decal& d)
{
    float hx, hz;
    half_extents(d, &hx, &hz);
    const float e = t->extent;
    return decal_cells{bucket_cell((d.x - hx) * 8.0f / e), bucket_cell((d.x + hx) * 8.0f / e),
                       bucket_cell((d.z - hz) * 8.0f / e), bucket_cell((d.z + hz) * 8.0f / e)};
}

void create_decal_buffers(uint32_t* vertex_array, uint32_t* buffer)
{
    // Without a GL layer (tools, headless loads) the decals are kept and
    // indexed all the same, only never uploaded.
    *vertex_array = *buffer = 0;
    if (!gl.GenVertexArrays) return;
    qzglGenVertexArrays(1, vertex_array);
    qzglGenBuffers(1, buffer);
    qzglBindVertexArray(*vertex_array);
    // The buffer has to be bound before the attribute pointers are set, since each pointer call
    // records the current buffer in the vertex array. A vertex is three position floats followed,
    // at byte 12, by two texture coordinates.
    qzglBindBuffer(GL_ARRAY_BUFFER, *buffer);
    qzglVertexAttribPointer(decal_position_attribute, 3, GL_FLOAT, GL_FALSE, decal_vertex_bytes, (const void*)0);
    qzglEnableVertexAttribArray(decal_position_attribute);
    qzglVertexAttribPointer(decal_texcoord_attribute, 2, GL_FLOAT, GL_FALSE, decal_vertex_bytes, (const void*)12);
    qzglEnableVertexAttribArray(decal_texcoord_attribute);
    qzglBindVertexArray(0);
    qzglBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Lists are initialised only once, but GL objects are made anew on each call, so
// free_decal_buffers must come before a repeat. No bucket is marked changed here; new buffers stay
// empty until their buckets are marked and rebuilt.
void create_decal_buffers(terrain* t)
{
    decal_store& s = t->decals;
    ensure_array(&s.decals, sizeof(decal), 16);
    for (int b = 0; b < decal_buckets; b++) {
        ensure_array(&s.buckets[b], sizeof(int32_t), 16);
        ensure_array(&s.bucket_groups[b], sizeof(decal_group), 16);
        create_decal_buffers(&s.bucket_vertex_arrays[b], &s.bucket_buffers[b]);
    }
    ensure_array(&s.recent, sizeof(int32_t), 16);
    ensure_array(&s.recent_groups, sizeof(decal_group), 16);
    ensure_array(&s.scratch[0], sizeof(int32_t), 16);
    ensure_array(&s.scratch[1], sizeof(int32_t), 16);
    create_decal_buffers(&s.recent_vertex_array, &s.recent_buffer);
}

// Releases only the GL objects; the decal list and buckets stay. Zeroed names make a second call
// harmless and let upload_decal_quads skip the missing buffers.
void free_decal_buffers(terrain* t)
{
    decal_store& s = t->decals;
    for (int b = 0; b < decal_buckets; b++) {
        if (s.bucket_vertex_arrays[b]) qzglDeleteVertexArrays(1, &s.bucket_vertex_arrays[b]);
        if (s.bucket_buffers[b]) qzglDeleteBuffers(1, &s.bucket_buffers[b]);
        s.bucket_vertex_arrays[b] = s.bucket_buffers[b] = 0;
    }
    if (s.recent_vertex_array) qzglDeleteVertexArrays(1, &s.recent_vertex_array);
    if (s.recent_buffer) qzglDeleteBuffers(1, &s.recent_buffer);
    s.recent_vertex_array = s.recent_buffer = 0;
}

// Sets bit 0 on each pyramid level whose square touches the decal's box, edges included, with both
// measured in height elements. The work slot is left out.
void mark_pyramid_under_decal(terrain* t, int32_t i)
{
    const decal& d = *decal_at(t, i);
    float hx, hz;
    half_extents(d, &hx, &hz);
    const int32_t x0 = element_of(d.x - hx, t->spacing), x1 = element_of(d.x + hx, t->spacing);
    const int32_t z0 = element_of(d.z - hz, t->spacing), z1 = element_of(d.z + hz, t->spacing);
    for (int32_t l = 0; l < t->pyramid_level_count && l < pyramid_work_slot; l++) {
        pyramid_level& level = t->pyramid[l];
        if (level.x0 <= x1 && x0 <= level.x0 + level.side && level.z0 <= z1 && z0 <= level.z0 + level.side)
            level.flags |= 1;
    }
}

void decal_to_buckets(terrain* t, int32_t i)
{
    if (decals_hidden(t)) return;
    mark_pyramid_under_decal(t, i);
    decal_cells cells = decal_bucket_range(t, *decal_at(t, i));
    for (int32_t r = cells.row0; r <= cells.row1; r++) {
        for (int32_t c = cells.column0; c <= cells.column1; c++) {
            // Row 2, column 3 is bucket 2 * 8 + 3 = 19. The mask needs a 64-bit one, as bucket
            // numbers go beyond 31.
            int32_t b = r * decal_bucket_side + c;
            bucket_insert(&t->decals.buckets[b], i);
            t->decals.changed_buckets |= (uint64_t)1 << b;
        }
    }
}

// Finds the cells from the record as it stands, so it must run before that record is overwritten
// or moved; otherwise entries could remain in buckets the new shape doesn't touch.
void decal_from_buckets(terrain* t, int32_t i)
{
    mark_pyramid_under_decal(t, i);
    decal_cells cells = decal_bucket_range(t, *decal_at(t, i));
    for (int32_t r = cells.row0; r <= cells.row1; r++) {
        for (int32_t c = cells.column0; c <= cells.column1; c++) {
            int32_t b = r * decal_bucket_side + c;
            bucket_remove(&t->decals.buckets[b], i);
            t->decals.changed_buckets |= (uint64_t)1 << b;
        }
    }
}

void decal_insert(terrain* t, const decal& given, int32_t i)
{
    const decal d = given; // the caller's record may live in the list, which can move
    growable_array* list = &t->decals.decals;
    ensure_array(list, sizeof(decal), 16);
    const int32_t count = list->count;
    if (i < 0 || i > count) {
        out_of_range();
        return;
    }
    // A list that cannot grow keeps what it has: the new decal is dropped.
    if (!array_append(list, &d)) return;
    // recent_count is the number of decals appended since the last rebuild. An edit elsewhere sets
    // it to -1, which later appends leave alone until the rebuild resets it.
    if (i == count) {
        if (!decals_hidden(t) && t->decals.recent_count != -1) t->decals.recent_count++;
    } else {
        decal* items = decal_at(t, 0);
        // Bucket entries of the decals moved up here are not renumbered. decal_shift_indices(t, i,
        // 1) has to run before the insertion, or it would also shift the new entry i.
        memmove(items + i + 1, items + i, (size_t)(count - i) * sizeof(decal));
        items[i] = d;
        if (!decals_hidden(t)) t->decals.recent_count = -1;
    }
    decal_to_buckets(t, i);
}

void decal_delete(terrain* t, int32_t i)
{
    growable_array* list = &t->decals.decals;
    if (i < 0 || i >= list->count) {
        out_of_range();
        return;
    }
    if (!decals_hidden(t)) {
        t->decals.recent_count = -1;
        // Must precede the memmove, while position i still holds the decal being removed.
        decal_from_buckets(t, i);
    }
    decal* items = decal_at(t, 0);
    memmove(items + i, items + i + 1, (size_t)(list->count - i - 1) * sizeof(decal));
    list->count--;
}

void decal_replace(terrain* t, const decal& given, int32_t i)
{
    const decal d = given;
    if (i < 0 || i >= t->decals.decals.count) {
        out_of_range();
        return;
    }
    // The old shape leaves its buckets before the new one enters, so buckets touched by either are
    // marked. Position i is kept, and no other entry needs renumbering.
    if (!decals_hidden(t)) {
        t->decals.recent_count = -1;
        decal_from_buckets(t, i);
    }
    *decal_at(t, i) = d;
    decal_to_buckets(t, i);
}

// Buckets are not marked changed, because renumbered entries still refer to the same decals and
// their uploaded quads stay valid.
void decal_shift_indices(terrain* t, int32_t from, int32_t delta)
{
    for (int b = 0; b < decal_buckets; b++) {
        growable_array* bucket = &t->decals.buckets[b];
        int32_t* items = ints(bucket);
        for (int32_t k = 0; k < bucket->count; k++)
            if (items[k] >= from) items[k] += delta;
    }
}

void rebuild_decal_buckets(terrain* t)
{
    for (int b = 0; b < decal_buckets; b++) {
        ensure_array(&t->decals.buckets[b], sizeof(int32_t), 16);
        t->decals.buckets[b].count = 0;
    }
    if (!decals_hidden(t))
        for (int32_t i = 0; i < decal_count(t); i++) decal_to_buckets(t, i);
    // Marks all 64 buckets, so those left empty also get their groups cleared.
    t->decals.changed_buckets = ~(uint64_t)0;
    t->decals.recent_count = -1;
}

// Works by whole buckets, so the result can include decals outside the area. The returned list
// belongs to the store, being either a live bucket or a scratch list that a later call may
// overwrite.
const growable_array* decals_in_area(terrain* t, float x0, float z0, float x1, float z1)
{
    const float e = t->extent;
    const int32_t c0 = bucket_cell(x0 * 8.0f / e), c1 = bucket_cell(x1 * 8.0f / e);
    const int32_t r0 = bucket_cell(z0 * 8.0f / e), r1 = bucket_cell(z1 * 8.0f / e);
    decal_store& s = t->decals;
    if (c0 == c1 && r0 == r1) return &s.buckets[r0 * decal_bucket_side + c0];
    ensure_array(&s.scratch[0], sizeof(int32_t), 16);
    ensure_array(&s.scratch[1], sizeof(int32_t), 16);
    // Bucket after bucket merged alternately from one scratch list into the other.
    int current = 0;
    s.scratch[0].count = 0;
    for (int32_t r = r0; r <= r1; r++) {
        for (int32_t c = c0; c <= c1; c++) {
            merge_into(&s.scratch[1 - current], &s.scratch[current], &s.buckets[r * decal_bucket_side + c]);
            current = 1 - current;
        }
    }
    return &s.scratch[current];
}

void write_decal_quads(const terrain* t, uint8_t* out, const growable_array* list, int32_t first, int32_t n)
{
    const int32_t* indices = ints(list);
    float* v = (float*)out;
    for (int32_t k = first; k < first + n; k++) {
        const decal& d = *decal_at(t, indices[k]);
        const float half = d.size * 0.5f, half_across = d.aspect * d.size * 0.5f;
        // u runs across the decal and v along it, both turned by its angle. At (10, 20) with size
        // 2, aspect 3 and angle 0, u is (3, 0) and v is (0, 1), so corner 0 is (7, 19) and corner
        // 2 is (13, 21).
        const float ux = d.cos_angle * half_across, uz = -d.sin_angle * half_across;
        const float vx = d.sin_angle * half, vz = d.cos_angle * half;
        const float corner[4][2] = {{d.x - ux - vx, d.z - uz - vz},
                                    {d.x + ux - vx, d.z + uz - vz},
                                    {d.x + ux + vx, d.z + uz + vz},
                                    {d.x - ux + vx, d.z - uz + vz}};
        const int order[decal_quad_vertices] = {0, 1, 3, 3, 1, 2};
        for (int p : order) {
            *v++ = corner[p][0];
            *v++ = -1.0f;
            *v++ = corner[p][1];
            *v++ = d.corners[p][0];
            *v++ = d.corners[p][1];
        }
    }
}

void upload_decal_quads(const terrain* t, const growable_array* list, uint32_t buffer)
{
    const int32_t n = list->count;
    // An empty list leaves the old buffer contents in place; the emptied group list is what shows
    // that nothing remains.
    if (n == 0 || buffer == 0) return;
    qzglBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (n > decal_upload_chunk) {
        // Reserves the full size first, then fills it part by part, so the fixed working area is
        // enough for a list of any length.
        qzglBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * decal_quad_bytes, nullptr, GL_STATIC_DRAW);
        for (int32_t first = 0; first < n; first += decal_upload_chunk) {
            int32_t part = n - first < decal_upload_chunk ? n - first : decal_upload_chunk;
            write_decal_quads(t, quad_chunk, list, first, part);
            qzglBufferSubData(GL_ARRAY_BUFFER, (GLintptr)first * decal_quad_bytes, (GLsizeiptr)part * decal_quad_bytes,
                              quad_chunk);
        }
    } else {
        write_decal_quads(t, quad_chunk, list, 0, n);
        qzglBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)n * decal_quad_bytes, quad_chunk, GL_STATIC_DRAW);
    }
    qzglBindBuffer(GL_ARRAY_BUFFER, 0);
}

void group_decals_by_texture(const terrain* t, const growable_array* list, growable_array* groups)
{
    ensure_array(groups, sizeof(decal_group), 16);
    groups->count = 0;
    const int32_t* indices = ints(list);
    decal_group current = {0, 0, 0, 0};
    for (int32_t k = 0; k < list->count; k++) {
        const decal& d = *decal_at(t, indices[k]);
        // Only neighbours are joined, which keeps list order: colours A, A, B, A give runs of 2, 1
        // and 1. The count test stops a first decal with colour 0 from matching the empty starting
        // group. Normal and specular maps come from the run's first decal.
        if (current.count > 0 && (texture_id)current.colour == d.colour) {
            current.count++;
            continue;
        }
        if (current.count > 0) array_append(groups, &current);
        current = decal_group{1, (int32_t)d.colour, (int32_t)d.normal, (int32_t)d.specular};
    }
    if (current.count > 0) array_append(groups, &current);
}

void rebuild_changed_buckets(terrain* t)
{
    decal_store& s = t->decals;
    for (int b = 0; b < decal_buckets; b++) {
        if (!(s.changed_buckets & ((uint64_t)1 << b))) continue;
        s.changed_buckets &= ~((uint64_t)1 << b);
        ensure_array(&s.buckets[b], sizeof(int32_t), 16);
        upload_decal_quads(t, &s.buckets[b], s.bucket_buffers[b]);
        group_decals_by_texture(t, &s.buckets[b], &s.bucket_groups[b]);
    }
    // Moves this round's marks up one bit, leaving bit 0 clear for the edits that follow.
    for (int32_t l = 0; l < t->pyramid_level_count && l < pyramid_work_slot; l++) t->pyramid[l].flags <<= 1;

    ensure_array(&s.recent, sizeof(int32_t), 16);
    s.recent.count = 0;
    const int32_t n = s.recent_count;
    if (n > 0) {
        const int32_t count = decal_count(t);
        // Recent decals are the tail of the list: with 10 decals and 3 recent, positions 7, 8 and
        // 9. They are in their buckets as well.
        for (int32_t i = count - n < 0 ? 0 : count - n; i < count; i++) array_append(&s.recent, &i);
        upload_decal_quads(t, &s.recent, s.recent_buffer);
        group_decals_by_texture(t, &s.recent, &s.recent_groups);
    } else {
        ensure_array(&s.recent_groups, sizeof(decal_group), 16);
        s.recent_groups.count = 0;
    }
    // Also ends the -1 state, so appends are counted again from here.
    s.recent_count = 0;
}
