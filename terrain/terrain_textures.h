// The terrain's own GL textures: the heights for the vertex program, the
// shadow amounts and the tile map, and deleting every GL object the record
// names when it is freed.
#pragma once
#include "terrain/terrain.h"

// One channel of 32-bit floats, (N - 1) x (N - 1) texels straight from the
// heights with a row length of N (the last row and column are not needed),
// linear filtering, clamped at the edges.
void create_height_texture(terrain* t);

// One channel of 8 bits, (N - 1) x (N - 1) from the shadow bytes with a row
// length of N, mipmapped.
void create_shadow_texture(terrain* t);

// One channel of 8 bits, 2^L x 2^L tile kinds, nearest filtering, no mipmaps.
void create_tile_map_texture(terrain* t);

// Deletes the framebuffer and every texture the record holds (pyramid levels
// and placeholders, tile atlas, treadmark atlases, heights, shadows, tile map).
void delete_terrain_gl_objects(terrain* t);

// Gives the spacing and 1 / (N - 1) to the terrain program, then makes the
// unlit program current again.
void hand_spacing_to_terrain_program(const terrain* t);
