#include "terrain/height_queries.h"

#include <algorithm>

void terrain_normal_at(const terrain* t, float x, float z, float* normal)
{
    terrain_triangle tri = terrain_triangle_at(t, x, z);
    float h0 = terrain_element(t, tri.c0, tri.r0);
    float h1 = terrain_element(t, tri.c0 + tri.dc, tri.r0) - h0;
    float h2 = terrain_element(t, tri.c0, tri.r0 + tri.dr) - h0;
    // The legs run one spacing along x and z even where the clamped indices
    // read the same edge element, so the normal never collapses to zero.
    float dx = (float)tri.dc * t->spacing;
    float dz = (float)tri.dr * t->spacing;
    // (dx, h1, 0) x (0, h2, dz), turned to point up.
    float nx = h1 * dz;
    float ny = -(dx * dz);
    float nz = dx * h2;
    if (ny < 0.0f) {
        nx = -nx, ny = -ny, nz = -nz;
    }
    normal[0] = nx;
    normal[1] = ny;
    normal[2] = nz;
}

float terrain_average_height(const terrain* t, float x, float z)
{
    const float s = t->spacing;
    const float inv = t->inverse_spacing;
    // Far outside the field only the edge elements are read; limiting the
    // position there keeps the element range small and the conversions sound.
    const float margin = 10.0f + 64.0f * s;
    auto limit = [&](float p) {
        if (!(p >= -margin)) return -margin;
        if (!(p <= t->extent + margin)) return t->extent + margin;
        return p;
    };
    x = limit(x);
    z = limit(z);
    int32_t c0 = (int32_t)std::floor((x - 10.0f) * inv);
    int32_t c1 = (int32_t)std::ceil((x + 10.0f) * inv);
    int32_t r0 = (int32_t)std::floor((z - 10.0f) * inv);
    int32_t r1 = (int32_t)std::ceil((z + 10.0f) * inv);
    const float rim = (s + 10.0f) * (s + 10.0f);
    float weights = 0.0f, sum = 0.0f;
    for (int32_t r = r0; r <= r1; r++) {
        for (int32_t c = c0; c <= c1; c++) {
            float dx = (float)c * s - x;
            float dz = (float)r * s - z;
            float d2 = dx * dx + dz * dz;
            float w;
            if (d2 < 100.0f) {
                w = 1.0f;
            } else if (d2 < rim) {
                w = (float)((s + 10.0f - std::sqrt((double)d2)) / s);
            } else {
                continue;
            }
            weights += w;
            sum += w * terrain_element(t, c, r);
        }
    }
    if (weights != 0.0f) return sum / weights;
    return terrain_element(t, c0, r0);
}

static int32_t clamp_block(int64_t block, int32_t blocks)
{
    return (int32_t)std::clamp<int64_t>(block, 0, blocks - 1);
}

void terrain_mark_heights_dirty(terrain* t, int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    if (!t->dirty_blocks) return;
    const int32_t b = height_blocks_per_side(t);
    // Division truncates toward zero; anything left of block 0 lands in it.
    int32_t bx0 = clamp_block((int64_t)x0 / height_block_side, b);
    int32_t bz0 = clamp_block((int64_t)z0 / height_block_side, b);
    int32_t bx1 = clamp_block(((int64_t)x1 + 127) / height_block_side, b);
    int32_t bz1 = clamp_block(((int64_t)z1 + 127) / height_block_side, b);
    if (bz0 > bz1 || bx0 > bx1) return;
    for (int32_t bz = bz0; bz <= bz1; bz++) {
        for (int32_t bx = bx0; bx <= bx1; bx++) {
            int32_t k = bz * b + bx;
            t->dirty_blocks[k >> 3] |= (uint8_t)(1u << (k & 7));
        }
    }
}

int terrain_height_block_dirty(const terrain* t, int32_t bx, int32_t bz)
{
    const int32_t b = height_blocks_per_side(t);
    if (!t->dirty_blocks || bx < 0 || bz < 0 || bx >= b || bz >= b) return 0;
    int32_t k = bz * b + bx;
    return (t->dirty_blocks[k >> 3] >> (k & 7)) & 1;
}
