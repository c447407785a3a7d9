// The 16 patch meshes of the mesh drawing path: one grid of (2^(v+1) + 1)^2
// vertices in 0..1 shared by all, and per stitching mask a triangle and a
// line index buffer. A stitched edge drops the midpoints of its blocks, so it
// meets a neighbour drawn one level coarser without cracks. Mask bits: 0 top
// (low z), 1 left (low x), 2 bottom, 3 right.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

const int32_t patch_masks = 16;
const int32_t patch_max_level = 4;
const int32_t patch_max_side = (2 << patch_max_level) + 1;       // 33
const int32_t patch_max_triangles = 8 << (2 * patch_max_level);  // 2048

struct patch_mesh {
    uint32_t triangle_array, triangle_indices;
    uint32_t line_array, line_indices;
    int32_t triangles;
};

struct patch_mesh_set {
    uint32_t vertex_buffer;
    patch_mesh meshes[patch_masks];
};
extern patch_mesh_set patch_meshes;

// The triangles of the patch of level v with a stitching mask, as vertex
// indices c + r (2^(v+1) + 1), three per triangle; returns the count.
int32_t patch_triangles(int32_t v, int32_t mask, uint32_t* indices);

// Builds the 16 meshes for the terrain's patch level (never above L) and the
// fan path's stream buffer; the terrain loader calls it after the heights.
void build_patch_meshes(terrain* t);
// Deletes what build_patch_meshes made.
void free_patch_meshes();
