// A terrain with level-of-detail arrays, rough enough that the error radii
// differ from node to node.
#pragma once
#include <cmath>
#include <cstdint>

#include "terrain/lod_nodes.h"
#include "tests/terrain/terrain_fixture.h"

inline float rough_height(int32_t c, int32_t r)
{
    uint32_t h = (uint32_t)c * 73856093u ^ (uint32_t)r * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 20.0f * std::sin(c * 0.05f) * std::cos(r * 0.07f) + (float)(h % 1000) * 0.002f;
}

struct lod_terrain : test_terrain {
    explicit lod_terrain(int32_t level, float spacing = 2.0f) : test_terrain(level, spacing, rough_height)
    {
        t->detail_tolerance = 0.125f / 50.0f;
        allocate_lod_errors(t);
    }
};
