// The tile atlas: every tile kind's ground texture in one 256 x 256 RGB
// texture of c x c cells, which the terrain drawing reads by kind.
#pragma once
#include "terrain/terrain.h"

const int32_t tile_atlas_side = 256;

// Cells per side: 1 for at most one kind, else the smallest power of two of
// at least 2 with c * c >= count.
int32_t tile_atlas_columns(int32_t kind_count);

// Bytes of the atlas with room for all its mipmaps.
uint32_t tile_atlas_bytes();

// The level of an RGB pyramid of w x h pixels (level 0 first) that a cell of
// d pixels samples: levels are taken while both sides are above d and
// neither is odd. Gives the level's offset in bytes and its size.
uint32_t atlas_source_level(int32_t w, int32_t h, int32_t d, int32_t* level_w, int32_t* level_h);

// Fills cell `kind` of the atlas (level 0 of `atlas`) from an RGB pyramid,
// sampling the nearest pixel.
void paint_atlas_cell(uint8_t* atlas, int32_t kind_count, int32_t kind, const uint8_t* pyramid, int32_t w,
                      int32_t h);

// Builds the atlas from one texture name per kind (NULL or unreadable leaves
// the cell white) and stores its texture in the record.
void build_tile_atlas(terrain* t, char* const* texture_names);
