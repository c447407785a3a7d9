/*
 * Checks and sets up the geometry of a square height grid, allocates its arrays and turns heights
 * into 16-bit samples. The geometry has to be set before the allocation, which takes its sizes
 * from level and n. Current and loaded heights share one block, the loaded copy in its upper half.
 */
#include "terrain/heightfield.h"

#include <cmath>
#include <cstring>

#include "core/alloc.h"
#include "terrain/terrain_inputs.h"

int heightfield_parameters_valid(int32_t level, float spacing, float min_height, float max_height)
{
    if (level < lowest_level || level > highest_level) return 0;
    if (!std::isfinite(spacing) || !(spacing > 0.0f)) return 0;
    if (!std::isfinite(min_height) || !std::isfinite(max_height)) return 0;
    return max_height >= min_height;
}

uint16_t height_to_sample(float height, float min_height, float max_height)
{
    if (max_height == min_height) return 0;
    float inverse_range = 1.0f / (max_height - min_height);
    float fraction = (height - min_height) * inverse_range;
    // With a range of 0 to 100, height 50 gives 0.5 * 65535 + 0.5 = 32768.
    double value = (double)fraction * 65535.0 + 0.5;
    // The negated test also sends NaN to 0, before it can reach the cast.
    if (!(value >= 0.0)) return 0;
    if (value >= 65535.0) return 65535;
    return (uint16_t)value;
}

void set_heightfield_geometry(terrain* t, int32_t level, float spacing, float min_height, float max_height)
{
    t->level = level;
    t->n = (1 << (level + 1)) + 1;
    memset(&t->lod_work, 0, sizeof t->lod_work);
    t->lod_work.level_copy = level;
    t->lod_work.level = level;
    // Differs from the change count of 1 set below, so compute_lod_errors finds a pass due instead
    // of returning at once.
    t->lod_work.completed = 0;
    t->height_change_count = 1;
    t->decals_hidden = 0;
    t->extent = (float)(t->n - 1) * spacing;
    t->spacing = spacing;
    t->inverse_spacing = 1.0f / spacing;
    t->double_spacing = 2.0f * spacing;
    t->detail_tolerance = render_options.terrain_detail_tolerance;
    t->max_height = max_height;
    t->min_height = min_height;
}

int64_t lod_node_count(int32_t level)
{
    // 4^(L+1) leaves remainder 1 when divided by 3, so truncation does the subtraction: level 1
    // gives 16 / 3 = 5.
    return ((int64_t)1 << (2 * (level + 1))) / 3;
}

void allocate_heights(terrain* t)
{
    int64_t nodes = lod_node_count(t->level);
    uint32_t bit_bytes = (uint32_t)((nodes + 7) / 8);
    t->node_bits = (uint8_t*)xmalloc(bit_bytes);
    memset(t->node_bits, 0, bit_bytes);
    uint64_t elements = (uint64_t)t->n * (uint64_t)t->n;
    // At level 11, n is 4097 and the block takes 134283272 bytes, which still fits 32 bits.
    t->heights = (float*)xmalloc((uint32_t)(2 * elements * sizeof(float)));
    t->loaded_heights = t->heights + elements;
}

void keep_loaded_heights(terrain* t)
{
    memcpy(t->loaded_heights, t->heights, (size_t)t->n * (size_t)t->n * sizeof(float));
}

void height_range(const terrain* t, float* min_height, float* max_height)
{
    const int64_t count = (int64_t)t->n * t->n;
    float low = t->heights[0], high = t->heights[0];
    for (int64_t k = 1; k < count; k++) {
        float h = t->heights[k];
        if (h < low) low = h;
        if (h > high) high = h;
    }
    *min_height = low;
    *max_height = high;
}
