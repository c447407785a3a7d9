/*
 * Sorts the rectangles with a heap sort on an index table, then places them in that order, either
 * beside the previous one in the current square block or in a new block further along the Morton
 * curve. Smaller blocks come first, and the curve position is rounded up whenever the block size
 * grows. The blit must get the same sizes and the positions and atlas size that packing gave.
 */
#include "render/atlas.h"

#include <cstring>

namespace {

int32_t sort_order[atlas_max_rectangles];

int32_t longer_side(const atlas_extent& e)
{
    return e.width > e.height ? e.width : e.height;
}

int32_t shorter_side(const atlas_extent& e)
{
    return e.width > e.height ? e.height : e.width;
}

// The sort key: longer side increasing, then shorter side decreasing.
bool greater(const atlas_extent* sizes, int32_t a, int32_t b)
{
    // Among equal longer sides the broader rectangle sorts first: 64x32 comes before 64x16.
    const int32_t la = longer_side(sizes[a]), lb = longer_side(sizes[b]);
    return la > lb || (la == lb && shorter_side(sizes[a]) < shorter_side(sizes[b]));
}

void sift_down(const atlas_extent* sizes, int32_t i, int32_t end)
{
    // Moves entry i down until no child is greater; end is the heap's last index, itself included.
    for (;;) {
        int32_t child = 2 * i + 1;
        if (child > end)
            return;
        if (child + 1 <= end && greater(sizes, sort_order[child + 1], sort_order[child]))
            child++;
        if (!greater(sizes, sort_order[child], sort_order[i]))
            return;
        int32_t t = sort_order[i];
        sort_order[i] = sort_order[child];
        sort_order[child] = t;
        i = child;
    }
}

// The even-numbered bits of the Morton index give x, the odd ones y.
int32_t morton_x(uint32_t f)
{
    int32_t x = 0;
    for (int bit = 0; bit < 16; bit++)
        x |= static_cast<int32_t>((f >> (2 * bit)) & 1u) << bit;
    return x;
}

int32_t morton_y(uint32_t f)
{
    return morton_x(f >> 1);
}

bool acceptable_side(int32_t side)
{
    // Zero needs its own test, since 0 & -1 is 0 and would pass as a power of two.
    return side > 0 && side <= 16384 && (side & (side - 1)) == 0;
}

} // namespace

int pack_atlas(const atlas_extent* sizes, atlas_point* positions, atlas_extent* atlas_size, int32_t count)
{
    if (count > atlas_max_rectangles || count < 0)
        return 0;
    for (int32_t i = 0; i < count; i++)
        if (!acceptable_side(sizes[i].width) || !acceptable_side(sizes[i].height))
            return 0;

    for (int32_t i = 0; i < count; i++)
        sort_order[i] = i;
    // Builds a heap with the greatest entry on top; the next loop swaps that entry to the end and
    // shrinks the heap, leaving ascending order.
    for (int32_t i = count / 2 - 1; i >= 0; i--)
        sift_down(sizes, i, count - 1);
    for (int32_t end = count - 1; end >= 1; end--) {
        int32_t t = sort_order[0];
        sort_order[0] = sort_order[end];
        sort_order[end] = t;
        sift_down(sizes, 0, end - 1);
    }

    // Placement runs on a copy so that a layout past the atlas's reach
    // leaves the caller's records as they were.
    atlas_point placed[atlas_max_rectangles];
    uint64_t f = 0, area = 0;
    int32_t block = 0, offset = 0, width = 0, height = 0;
    for (int32_t n = 0; n < count; n++) {
        const int32_t index = sort_order[n];
        const int32_t u = shorter_side(sizes[index]), v = longer_side(sizes[index]);
        // Rectangles of equal longer side share a block as strips: in a 64 block, widths 32, 16
        // and 16 get offsets 0, 32 and 48, and the next one opens a new block.
        if (v == block && offset + u <= block) {
            placed[index] = { morton_x(static_cast<uint32_t>(f)) + offset, morton_y(static_cast<uint32_t>(f)) };
            offset += u;
            continue;
        }
        const uint64_t square = static_cast<uint64_t>(v) * static_cast<uint64_t>(v);
        // Steps past the last block and rounds up to a multiple of the new block's area. After a
        // 32 block at 0, a 64 block gets (0 + 1024 + 4095) & ~4095 = 4096, which is x 64, y 0.
        f = (f + area + square - 1) & ~(square - 1);
        if (f + square > (1ull << 32))
            return 0;
        const int32_t x = morton_x(static_cast<uint32_t>(f)), y = morton_y(static_cast<uint32_t>(f));
        placed[index] = { x, y };
        if (x + v > width)
            width = x + v;
        if (y + v > height)
            height = y + v;
        block = v;
        area = square;
        offset = u;
    }
    for (int32_t i = 0; i < count; i++)
        positions[i] = placed[i];
    atlas_size->width = width;
    atlas_size->height = height;
    return 1;
}

void blit_atlas(const atlas_extent* sizes, const atlas_point* positions, atlas_extent atlas_size, int32_t count,
                uint8_t* atlas_pixels, const uint8_t* const* images)
{
    const size_t atlas_row = static_cast<size_t>(atlas_size.width) * 4;
    for (int32_t i = 0; i < count; i++) {
        const int32_t w = sizes[i].width, h = sizes[i].height;
        const int32_t x = positions[i].x, y = positions[i].y;
        const uint8_t* image = images[i];
        // This test must agree with the packer, which reserves the shorter side along x; squares
        // are copied unturned.
        if (h >= w) {
            for (int32_t j = 0; j < h; j++)
                memcpy(atlas_pixels + (y + j) * atlas_row + static_cast<size_t>(x) * 4,
                       image + static_cast<size_t>(j) * w * 4, static_cast<size_t>(w) * 4);
            continue;
        }
        // Turned clockwise: the image's top row becomes the rightmost column.
        for (int32_t j = 0; j < w; j++)
            for (int32_t k = 0; k < h; k++)
                memcpy(atlas_pixels + (y + j) * atlas_row + static_cast<size_t>(x + k) * 4,
                       image + (static_cast<size_t>(h - 1 - k) * w + j) * 4, 4);
    }
}
