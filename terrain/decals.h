// The terrain's decals and their spatial index. The terrain's square is cut
// into 8 x 8 buckets; each holds the ascending indices of the decals whose
// bounding box touches it, a vertex buffer of their quads and their runs of
// one colour texture, so rendering a piece of ground touches only the decals
// of its buckets. Decals appended since the last rebuild (treadmarks) are
// also kept as the recent list, which the ground texture pyramid draws on top
// of what it already holds instead of re-rendering.
//
// Changes mark buckets and pyramid levels at once; buffers and groups are
// rebuilt only by rebuild_changed_buckets, when the pyramid is idle.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

// A run of decals sharing one colour texture (16 bytes).
struct decal_group {
    int32_t count;
    int32_t colour, normal, specular;
};
static_assert(sizeof(decal_group) == 16);

const int32_t decal_quad_vertices = 6;
const int32_t decal_vertex_bytes = 20;        // x, y, z, u, v
const int32_t decal_quad_bytes = decal_quad_vertices * decal_vertex_bytes;
const int32_t decal_upload_chunk = 1024;      // decals written per piece of a large upload
const int32_t decal_position_attribute = 0;
const int32_t decal_texcoord_attribute = 8;

inline int32_t decal_count(const terrain* t)
{
    return t->decals.decals.count;
}
inline decal* decal_at(const terrain* t, int32_t i)
{
    return (decal*)t->decals.decals.items + i;
}

// The bucket cells a decal's bounding box covers, each clamped to 0 .. 7.
struct decal_cells {
    int32_t column0, column1, row0, row1;
};
decal_cells decal_bucket_range(const terrain* t, const decal& d);

// The store's arrays (room for 16 decals) and the vertex arrays and buffers
// of the 64 buckets and the recent decals: the terrain loader's step.
void create_decal_buffers(terrain* t);
// One vertex array with its buffer in the decal quad layout.
void create_decal_buffers(uint32_t* vertex_array, uint32_t* buffer);
// Deletes the GL objects that create_decal_buffers made.
void free_decal_buffers(terrain* t);

// Insert at 0 .. count (count appends), delete and replace at 0 .. count - 1;
// an index out of range prints "Out of range decal index" and changes
// nothing. Bucket entries of other decals are not renumbered: around a
// change in the middle the caller calls decal_shift_indices.
void decal_insert(terrain* t, const decal& d, int32_t i);
void decal_delete(terrain* t, int32_t i);
void decal_replace(terrain* t, const decal& d, int32_t i);
// Adds delta to every bucket index >= from.
void decal_shift_indices(terrain* t, int32_t from, int32_t delta);

// Puts decal i into, or takes it out of, every bucket its box touches, and
// marks the pyramid levels under it dirty.
void decal_to_buckets(terrain* t, int32_t i);
void decal_from_buckets(terrain* t, int32_t i);
void mark_pyramid_under_decal(terrain* t, int32_t i);

// Re-indexes every decal (none while hidden), marks every bucket changed and
// drops the recent list.
void rebuild_decal_buckets(terrain* t);

// The ascending decal indices of the buckets the rectangle (feet) covers,
// each once; valid until the next call.
const growable_array* decals_in_area(terrain* t, float x0, float z0, float x1, float z1);

// Uploads and groups every changed bucket, turns dirty pyramid levels into
// pending re-renders, and builds the recent list from the recent count.
void rebuild_changed_buckets(terrain* t);

// The quads of n decals of the list from `first`, 120 bytes each.
void write_decal_quads(const terrain* t, uint8_t* out, const growable_array* list, int32_t first, int32_t n);
// The list's quads as the buffer's static data, in pieces of 1024 decals.
void upload_decal_quads(const terrain* t, const growable_array* list, uint32_t buffer);
// The list in runs of one colour texture; a run takes its first decal's maps.
void group_decals_by_texture(const terrain* t, const growable_array* list, growable_array* groups);
