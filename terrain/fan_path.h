// The fan drawing path (--disable-tmesh): each drawn node is a triangle fan
// around its centre built on the CPU, with an edge midpoint wherever the
// neighbour across that edge is split, so fans meet without cracks. The fans
// of a frame stream through one 16384-vertex buffer in batches that share the
// textures of one pyramid level.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

const int32_t fan_store_vertices = 16384;
const int32_t fan_buffer_bytes = fan_store_vertices * 8;
const int32_t fan_max_batches = 5464;

struct fan_batch {
    int32_t first;                 // first vertex in the store
    float texture_offset[2];
    float texture_scale;
    texture_id colour, normal, specular;
};

struct fan_state {
    float vertices[fan_store_vertices][2];  // x, z in feet
    int32_t vertex_count;
    uint32_t vertex_array, buffer;
    fan_batch batches[fan_max_batches];
    int32_t batch_count;
    float centre[2];
    float fan[9][2];
    int32_t fan_count;
};
extern fan_state fans;

// The stream buffer and its vertex array (attribute 0: two floats).
void create_fan_buffer();
void free_fan_buffer();

// Draws node (l, j, i) and, where its children are split, them: fan sectors
// over the quadrants of the unsplit children, farthest quadrant first.
void draw_fan_node(terrain* t, int32_t l, int32_t j, int32_t i);
// The fan of `count` directions from `first` (0 the low-z edge midpoint, 1
// the low-x low-z corner, and on around), keeping corners and the midpoints
// of edges whose neighbour is split or outside the grid.
void emit_node_fan(terrain* t, int32_t l, int32_t j, int32_t i, int32_t first, int32_t count);
void emit_fan_quadrant(terrain* t, int32_t l, int32_t j, int32_t i, int32_t first);
void begin_fan_batch(terrain* t, int32_t l, int32_t j, int32_t i);
void emit_fan_triangle(float cx, float cz, float ax, float az, float bx, float bz);
// Uploads and draws the stored vertices batch by batch, then orphans the
// buffer; the last batch carries on at vertex 0 with its textures.
void flush_fan_batches();
