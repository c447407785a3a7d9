/*
 * Packs one ground image per tile kind into a square grid of equal cells and uploads the grid as a
 * single mipmapped texture. build_tile_atlas reads each image as a pyramid, copies a level close
 * to the cell's size into level 0 and leaves the mipmaps to the upload. The kind count fixes the
 * cell size for both the painting and the mipmap limit, so both must be given the same one.
 */
#include "terrain/tile_atlas.h"

#include <cstring>

#include "core/alloc.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/image_pyramid.h"
#include "render/image_readers.h"
#include "render/texture_upload.h"

namespace {

// Box-filtered levels, clamped, and sampled nearest-mipmap-nearest no finer
// than the level where a cell is one texel, so neighbouring cells never mix.
texture_id upload_tile_atlas(uint8_t* atlas, int32_t kind_count)
{
    build_rgb_mips(atlas, tile_atlas_side, tile_atlas_side);
    texture_id id = upload_texture_plain(atlas, tile_atlas_side, tile_atlas_side, 3);
    int32_t top_level = 0;
    // Counts the halvings from a cell's side to one texel: 10 kinds give 4 columns, cells of 64
    // and a top level of 6.
    for (int32_t d = tile_atlas_side / tile_atlas_columns(kind_count); d > 1; d /= 2) top_level++;
    qzglBindTexture(GL_TEXTURE_2D, id);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, top_level);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

} // namespace

int32_t tile_atlas_columns(int32_t kind_count)
{
    if (kind_count <= 1) return 1;
    int32_t c = 2;
    while (c * c < kind_count) c *= 2;
    return c;
}

uint32_t tile_atlas_bytes()
{
    uint32_t pixels = 0;
    for (int32_t side = tile_atlas_side; side >= 1; side /= 2) pixels += (uint32_t)(side * side);
    return 3 * pixels;
}

uint32_t atlas_source_level(int32_t w, int32_t h, int32_t d, int32_t* level_w, int32_t* level_h)
{
    uint32_t offset = 0;
    while (w > d && h > d && !(w & 1) && !(h & 1)) {
        // For a cell of 64, a 512 x 512 image passes over its 512, 256 and 128 levels, 1032192
        // bytes, and ends at 64 x 64.
        offset += (uint32_t)(3 * w * h);
        w /= 2;
        h /= 2;
    }
    *level_w = w;
    *level_h = h;
    return offset;
}

void paint_atlas_cell(uint8_t* atlas, int32_t kind_count, int32_t kind, const uint8_t* pyramid, int32_t w,
                      int32_t h)
{
    const int32_t c = tile_atlas_columns(kind_count);
    const int32_t d = tile_atlas_side / c;
    int32_t lw, lh;
    const uint8_t* level = pyramid + atlas_source_level(w, h, d, &lw, &lh);
    const int32_t x0 = (kind % c) * d, y0 = (kind / c) * d;
    for (int32_t y = 0; y < d; y++) {
        // A level smaller than the cell is stretched by repeating its rows, a larger one loses
        // some.
        const int32_t sy = (y * lh) / d;
        for (int32_t x = 0; x < d; x++) {
            const int32_t sx = (x * lw) / d;
            memcpy(atlas + 3 * ((y0 + y) * tile_atlas_side + x0 + x), level + 3 * (sy * lw + sx), 3);
        }
    }
}

void build_tile_atlas(terrain* t, char* const* texture_names)
{
    uint32_t bytes = tile_atlas_bytes();
    uint8_t* atlas = (uint8_t*)xmalloc(bytes);
    memset(atlas, 255, bytes);
    for (int32_t kind = 0; kind < t->tile_kind_count; kind++) {
        if (!texture_names[kind]) continue;
        uint8_t* pixels;
        int32_t w, h;
        if (!load_image_rgb(texture_names[kind], &pixels, &w, &h)) continue;
        paint_atlas_cell(atlas, t->tile_kind_count, kind, pixels, w, h);
        checked_free(pixels);
    }
    t->tile_atlas = upload_tile_atlas(atlas, t->tile_kind_count);
    checked_free(atlas);
}
