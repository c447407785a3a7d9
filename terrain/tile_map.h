// The tile map: one tile kind per 2 x 2 cells, 2^L x 2^L bytes, rows by z.
#pragma once
#include "terrain/terrain.h"

// Tiles per side: 2^L.
inline int32_t tile_map_side(const terrain* t)
{
    return 1 << t->level;
}

// The tile map entry under (x, z): tz * 2^L + tx with tx = floor(x / (2 *
// spacing)) and tz likewise, each clamped to 0 .. 2^L - 1. Any position is
// accepted.
int32_t tile_index_at(const terrain* t, float x, float z);

// The tile kind under (x, z).
inline int32_t tile_kind_at(const terrain* t, float x, float z)
{
    return t->tile_map[tile_index_at(t, x, z)];
}

// Limits every byte to the last kind; with no kinds every byte becomes 255.
void clamp_tile_map(uint8_t* map, int32_t count, int32_t kind_count);
