// A gently rolling terrain record for the riding benchmarks: low bumps in a
// fixed pattern, one tile kind with plain grip everywhere.
#pragma once
#include <cstring>

#include "core/alloc.h"
#include "terrain/heightfield.h"
#include "terrain/terrain_record.h"

inline void make_rolling_field(terrain* ground, int32_t level, float spacing)
{
    reset_terrain_record(ground);
    set_heightfield_geometry(ground, level, spacing, 0, 0);
    allocate_heights(ground);
    for (int32_t r = 0; r < ground->n; r++)
        for (int32_t c = 0; c < ground->n; c++)
            ground->heights[r * ground->n + c] = (float)((c * 7 + r * 13) % 5) * 0.05f;
    int32_t side = 1 << ground->level;
    ground->tile_map = (uint8_t*)xmalloc((uint32_t)(side * side));
    memset(ground->tile_map, 0, (size_t)(side * side));
    for (int i = 0; i < 8; i++) ground->tiles.friction_speed[0][i] = 1048576;
    ground->tiles.friction[0][0] = 1;
}
