// Packs up to 256 rectangular images into one atlas and copies them there.
// Square blocks are filled along a Morton (bit-interleaved) order, so blocks
// of one size tile the plane without gaps and larger blocks stay aligned to
// their own size. Each rectangle stands upright in the atlas (its shorter
// side along x); one wider than tall is stored turned by 90 degrees.
// The packer keeps its sort order in one static table: not reentrant.
#pragma once
#include <cstdint>

const int32_t atlas_max_rectangles = 256;

struct atlas_extent {
    int32_t width, height;
};

struct atlas_point {
    int32_t x, y;
};

// Places `count` rectangles and gives the atlas size, which covers whole
// blocks. Returns 1; returns 0 and writes nothing for more than 256
// rectangles, for a side that is not a power of two (blocks of such sides
// would not stay aligned and could overlap) or one above 16384, and for
// layouts past the atlas's 65536 x 65536 reach.
int pack_atlas(const atlas_extent* sizes, atlas_point* positions, atlas_extent* atlas_size, int32_t count);

// Copies every 4-byte-per-pixel image to its position in the atlas of
// `atlas_size`; pixels no image covers keep what the caller put there.
void blit_atlas(const atlas_extent* sizes, const atlas_point* positions, atlas_extent atlas_size, int32_t count,
                uint8_t* atlas_pixels, const uint8_t* const* images);
