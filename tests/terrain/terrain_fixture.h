// A terrain record built in memory for the tests: level, spacing and every
// height from a function of the element's column and row.
#pragma once
#include <cstring>
#include <functional>

#include "core/alloc.h"
#include "terrain/heightfield.h"
#include "terrain/terrain.h"
#include "terrain/terrain_record.h"

struct test_terrain {
    // Each field has its own record, so a test may hold several.
    terrain* t = new terrain();

    test_terrain(int32_t level, float spacing, const std::function<float(int32_t, int32_t)>& height)
    {
        reset_terrain_record(t);
        set_heightfield_geometry(t, level, spacing, 0.0f, 0.0f);
        allocate_heights(t);
        for (int32_t r = 0; r < t->n; r++)
            for (int32_t c = 0; c < t->n; c++) t->heights[r * t->n + c] = height(c, r);
        keep_loaded_heights(t);
        height_range(t, &t->min_height, &t->max_height);
        int32_t b = height_blocks_per_side(t);
        uint32_t bytes = (uint32_t)((b * b + 7) / 8);
        t->dirty_blocks = (uint8_t*)xmalloc(bytes);
        memset(t->dirty_blocks, 0, bytes);
    }
    ~test_terrain()
    {
        free_terrain(t);
        delete t;
    }
    test_terrain(const test_terrain&) = delete;
    test_terrain& operator=(const test_terrain&) = delete;

    float& at(int32_t c, int32_t r) { return t->heights[r * t->n + c]; }
};
