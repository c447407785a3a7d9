// The terrain's own GL textures: the heights for the vertex program, the
// shadow amounts and the tile map, and deleting every GL object the record
// names when it is freed.
#pragma once
#include "terrain/terrain.h"

// One channel of 32-bit floats, (N - 1) x (N - 1) texels straight from the
// heights with a row length of N (the last row and column are not needed),
// linear filtering, clamped at the edges.
void create_height_texture(terrain* t);

// The terrain program's slopes: with M = N - 1 and h the height texture's
// texels (clamped to 0 .. M - 1 like its filtering), the X texture holds
// h(i, j) - h(i - 1, j) in an (M + 1) x M texture and the Z texture
// h(i, j) - h(i, j - 1) in an M x (M + 1) one, linear filtering, clamped.
// Linear filtering makes a filtered difference at a texel edge equal the
// difference of the heights filtered half a texel either side, so one tap
// takes the place of two. Made whole when missing; otherwise the texels that
// depend on heights [x0, x1) x [z0, z1) are sent again.
void update_height_steps(terrain* t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);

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
