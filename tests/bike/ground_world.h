// A terrain record in memory for the ground contact tests, wired into the
// race state, with one tile kind everywhere unless a test paints others.
#pragma once
#include <cstring>
#include <functional>

#include "bike/race_shared.h"
#include "core/alloc.h"
#include "terrain/tile_map.h"
#include "tests/terrain/terrain_fixture.h"

struct ground_world : test_terrain {
    ground_world(const std::function<float(int32_t, int32_t)>& height, int32_t level = 3, float spacing = 4)
        : test_terrain(level, spacing, height)
    {
        int32_t side = tile_map_side(t);
        t->tile_map = (uint8_t*)xmalloc((uint32_t)(side * side));
        memset(t->tile_map, 0, (size_t)(side * side));
        t->tile_kind_count = 2;
        for (int kind = 0; kind < 2; kind++) {
            for (int i = 0; i < 8; i++) {
                t->tiles.friction[kind][i] = 1;
                t->tiles.friction_speed[kind][i] = 1048576;
                t->tiles.rolling_speed[kind][i] = 0;
            }
        }
        race.ground = t;
    }
    ~ground_world() { race.ground = nullptr; }
};
