#include "terrain/tile_map.h"

#include <cmath>

// The position is limited in floating point, so that NaN and huge values
// never reach the conversion to an integer.
static int32_t tile_coordinate(float p, float inverse_tile, int32_t side)
{
    float u = std::floor(p * inverse_tile);
    if (!(u >= 0.0f)) return 0;
    if (u > (float)(side - 1)) return side - 1;
    return (int32_t)u;
}

int32_t tile_index_at(const terrain* t, float x, float z)
{
    const int32_t side = tile_map_side(t);
    const float inverse_tile = 1.0f / t->double_spacing;
    return tile_coordinate(z, inverse_tile, side) * side + tile_coordinate(x, inverse_tile, side);
}

void clamp_tile_map(uint8_t* map, int32_t count, int32_t kind_count)
{
    const int32_t last = kind_count - 1;
    for (int32_t k = 0; k < count; k++) {
        if ((int32_t)map[k] > last) map[k] = (uint8_t)last;
    }
}
