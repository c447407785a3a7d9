/*
 * Decides which quadtree nodes are split around the viewer and answers culling and texture-level
 * queries for single nodes. mark_pyramid_coverage and select_lod_nodes only add bits to
 * t->node_bits, so either may run first, but clear_split_bits has to precede both. lod_node_culled
 * reads t->direction_signs, which must agree with the current viewer_direction.
 */
#include "terrain/lod_select.h"

#include <cmath>
#include <cstring>

#include "terrain/heightfield.h"
#include "terrain/lod_nodes.h"

void clear_split_bits(terrain* t)
{
    memset(t->node_bits, 0, (size_t)((lod_node_count(t->level) + 7) / 8));
}

static int32_t clamp_index(int32_t v, int32_t last)
{
    return v < 0 ? 0 : v > last ? last : v;
}

void mark_pyramid_coverage(terrain* t)
{
    const int32_t L = t->level;
    for (int32_t k = 0; k < t->pyramid_level_count; k++) {
        const pyramid_level& p = t->pyramid[k];
        // A side of 256 gives o = 6 and shift = 7: level L - 6 has nodes of 128 cells, half the
        // square's side.
        const int32_t o = (int32_t)std::floor(std::log2((double)p.side / 4.0));
        const int32_t shift = o + 1;
        int32_t l = L - o;
        if (l > L) l = L;
        if (l < 0) continue;
        int32_t row0 = p.z0 >> shift, row1 = (p.z0 + p.side - 1) >> shift;
        int32_t col0 = p.x0 >> shift, col1 = (p.x0 + p.side - 1) >> shift;
        for (; l >= 0; l--) {
            const int32_t last = (1 << l) - 1;
            row0 = clamp_index(row0, last);
            row1 = clamp_index(row1, last);
            col0 = clamp_index(col0, last);
            col1 = clamp_index(col1, last);
            for (int32_t i = row0; i <= row1; i++)
                for (int32_t j = col0; j <= col1; j++) lod_set_split(t, lod_node_index(l, i, j));
            // Widening before halving keeps every marked node's parent in range and can add a
            // neighbour: rows 4 to 7 become 1 to 4. At row 0, -1 / 2 truncates to 0.
            row0 = (row0 - 1) / 2;
            row1 = (row1 + 1) / 2;
            col0 = (col0 - 1) / 2;
            col1 = (col1 + 1) / 2;
        }
    }
}

void select_lod_nodes(terrain* t, int32_t l, int32_t j, int32_t i)
{
    const int32_t half = lod_node_cells(t, l) / 2;
    const float dx = (float)((2 * j + 1) * half) * t->spacing - t->viewer_position[0];
    const float dz = (float)((2 * i + 1) * half) * t->spacing - t->viewer_position[2];
    const int32_t index = lod_node_index(l, i, j);
    // Compared with a squared distance, so node_errors holds squared radii; height is ignored.
    // Failing here leaves the whole subtree untested.
    if (dx * dx + dz * dz >= t->node_errors[index]) return;
    lod_set_split(t, index);
    if (l == t->level) return;
    select_lod_nodes(t, l + 1, 2 * j, 2 * i);
    select_lod_nodes(t, l + 1, 2 * j + 1, 2 * i);
    select_lod_nodes(t, l + 1, 2 * j, 2 * i + 1);
    select_lod_nodes(t, l + 1, 2 * j + 1, 2 * i + 1);
}

int32_t viewer_direction_signs(const terrain* t)
{
    return (t->viewer_direction[0] >= 0.0f ? 1 : 0) | (t->viewer_direction[1] >= 0.0f ? 2 : 0) |
           (t->viewer_direction[2] >= 0.0f ? 4 : 0);
}

int lod_node_culled(const terrain* t, int32_t l, int32_t j, int32_t i)
{
    const int32_t half = lod_node_cells(t, l) / 2;
    const int32_t signs = t->direction_signs;
    // Picks the box corner farthest along the view direction: if that one is behind the viewer, so
    // are the others.
    const float x = (float)((signs & 1 ? 2 * j + 2 : 2 * j) * half) * t->spacing;
    const float y = signs & 2 ? t->max_height : t->min_height;
    const float z = (float)((signs & 4 ? 2 * i + 2 : 2 * i) * half) * t->spacing;
    const float* p = t->viewer_position;
    const float* d = t->viewer_direction;
    return (x - p[0]) * d[0] + (y - p[1]) * d[1] + (z - p[2]) * d[2] < 0.0f;
}

int32_t node_pyramid_level(const terrain* t, int32_t l, int32_t j, int32_t i)
{
    if (t->pyramid_level_count <= 1) return 0;
    const int32_t s = lod_node_cells(t, l);
    const int32_t x0 = j * s, x1 = (j + 1) * s, z0 = i * s, z1 = (i + 1) * s;
    for (int32_t k = 0; k < t->pyramid_level_count; k++) {
        const pyramid_level& p = t->pyramid[k];
        // The first match wins, so the pyramid must be ordered finest first.
        if (p.x0 <= x0 && p.x0 + p.side >= x1 && p.z0 <= z0 && p.z0 + p.side >= z1) return k;
    }
    return t->pyramid_level_count - 1;
}
