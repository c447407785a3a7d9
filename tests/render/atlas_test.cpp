// Atlas placements along the Morton order and the blit, turned rectangles
// included.
#include "render/atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The output of one pack_atlas call. positions[i] belongs to the i-th rectangle handed in,
// whatever order the packing took.
struct packed {
    std::vector<atlas_point> positions;
    atlas_extent size;
};

packed pack(const std::vector<atlas_extent>& sizes)
{
    // Positions and size start at -1, which no expected result contains, so an entry left
    // unwritten fails the comparison. The vector gets its full length here because pack_atlas
    // writes through a bare pointer.
    packed p{ std::vector<atlas_point>(sizes.size(), atlas_point{ -1, -1 }), { -1, -1 } };
    // EXPECT rather than ASSERT, since ASSERT needs a function returning void.
    EXPECT_EQ(pack_atlas(sizes.data(), p.positions.data(), &p.size, static_cast<int32_t>(sizes.size())), 1);
    return p;
}

std::vector<std::pair<int, int>> points(const packed& p)
{
    std::vector<std::pair<int, int>> out;
    for (atlas_point q : p.positions)
        out.emplace_back(q.x, q.y);
    return out;
}

TEST(Atlas, Placements)
{
    using P = std::vector<std::pair<int, int>>;
    // The expected places follow from index = block start in Morton order. A 64 x 64 square uses
    // indices 0 to 4095; the 128 x 128 one then starts at the next multiple of its own area, 16384
    // = 2^14. Bit 14 is bit 7 of x, hence (128, 0) and an atlas of 256 x 128.
    struct {
        std::vector<atlas_extent> sizes;
        P positions; // sorted: rectangles of one size may take them in any order
        int width, height;
    } cases[] = {
        { { { 64, 64 } }, P{ { 0, 0 } }, 64, 64 },
        { { { 64, 64 }, { 64, 64 }, { 64, 64 }, { 64, 64 } }, P{ { 0, 0 }, { 64, 0 }, { 0, 64 }, { 64, 64 } }, 128, 128 },
        // The smaller first; the larger at Morton index 16384.
        { { { 128, 128 }, { 64, 64 } }, P{ { 128, 0 }, { 0, 0 } }, 256, 128 },
        { { { 64, 64 }, { 128, 128 } }, P{ { 0, 0 }, { 128, 0 } }, 256, 128 },
        // Two halves share one block.
        { { { 32, 64 }, { 32, 64 } }, P{ { 0, 0 }, { 32, 0 } }, 64, 64 },
        // A wide one stands upright like a tall one.
        { { { 64, 32 }, { 32, 64 } }, P{ { 0, 0 }, { 32, 0 } }, 64, 64 },
        // Equal longer sides: the wider one (shorter side larger) first.
        { { { 16, 64 }, { 64, 64 } }, P{ { 64, 0 }, { 0, 0 } }, 128, 64 },
        { {}, P{}, 0, 0 },
    };
    for (auto& c : cases) {
        packed p = pack(c.sizes);
        P got = points(p), want = c.positions;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.sizes.size() << " rectangles";
        EXPECT_EQ(p.size.width, c.width);
        EXPECT_EQ(p.size.height, c.height);
    }
    // Different sizes: the order of the caller's records is kept.
    packed p = pack({ { 128, 128 }, { 64, 64 } });
    // Compared unsorted. The sorted comparison in the loop would also accept two positions swapped
    // between the rectangles.
    EXPECT_EQ(points(p), (P{ { 128, 0 }, { 0, 0 } }));
    p = pack({ { 16, 64 }, { 64, 64 } });
    EXPECT_EQ(points(p), (P{ { 64, 0 }, { 0, 0 } }));
}

TEST(Atlas, RefusalsLeaveTheOutputsAlone)
{
    // One more than the 256 rectangles that the last call of this test packs.
    std::vector<atlas_extent> many(257, atlas_extent{ 8, 8 });
    std::vector<atlas_point> positions(257, atlas_point{ -5, -5 });
    atlas_extent size{ -7, -7 };
    EXPECT_EQ(pack_atlas(many.data(), positions.data(), &size, 257), 0);
    EXPECT_EQ(size.width, -7);
    EXPECT_EQ(positions[0].x, -5);
    EXPECT_EQ(positions[256].y, -5);
    // Sides that are not powers of two would make overlapping blocks.
    atlas_extent odd[2] = { { 48, 48 }, { 64, 64 } };
    EXPECT_EQ(pack_atlas(odd, positions.data(), &size, 2), 0);
    EXPECT_EQ(size.width, -7);
    // The same input with one rectangle fewer succeeds: 256 squares of 8 x 8 are 16 by 16 blocks,
    // filling 128 x 128 exactly.
    EXPECT_EQ(pack_atlas(many.data(), positions.data(), &size, 256), 1);
    EXPECT_EQ(size.width, 128);
    EXPECT_EQ(size.height, 128);
}

TEST(Atlas, NoTwoRectanglesOverlap)
{
    std::vector<atlas_extent> sizes;
    // Widths cycle through 4 to 32 and heights through 4 to 64, giving 20 different shapes, each
    // twice. Some are wide, such as 32 x 8 at i = 3.
    for (int i = 0; i < 40; i++)
        sizes.push_back({ 4 << (i % 4), 4 << ((i * 7) % 5) });
    packed p = pack(sizes);
    // One entry per atlas pixel: the index of the rectangle covering it, or -1 while free.
    std::vector<int> owner(static_cast<size_t>(p.size.width) * p.size.height, -1);
    for (size_t i = 0; i < sizes.size(); i++) {
        // Rectangles are stored upright, so the shorter side runs across: 32 x 8 covers 8 columns
        // and 32 rows.
        int u = std::min(sizes[i].width, sizes[i].height), v = std::max(sizes[i].width, sizes[i].height);
        for (int y = 0; y < v; y++)
            for (int x = 0; x < u; x++) {
                int ax = p.positions[i].x + x, ay = p.positions[i].y + y;
                // The bounds are asserted before owner is indexed, because ASSERT leaves the test
                // and a pixel past the edge would hit a wrong element.
                ASSERT_LT(ax, p.size.width);
                ASSERT_LT(ay, p.size.height);
                int& o = owner[static_cast<size_t>(ay) * p.size.width + ax];
                ASSERT_EQ(o, -1) << "rectangles " << o << " and " << i << " overlap";
                o = static_cast<int>(i);
            }
    }
}

uint32_t tag(int image, int x, int y)
{
    // Unique for coordinates below 4096: tag(1, 5, 60) is 0x0103c005.
    return static_cast<uint32_t>(image << 24 | y << 12 | x);
}

TEST(Atlas, BlitCopiesUprightAndTurnsWideImages)
{
    std::vector<atlas_extent> sizes = { { 32, 64 }, { 64, 32 } };
    packed p = pack(sizes);
    // The buffer and the row stride in at() are fixed at 64, so another width must stop the test.
    ASSERT_EQ(p.size.width, 64);
    std::vector<std::vector<uint32_t>> images(2);
    for (int i = 0; i < 2; i++)
        for (int y = 0; y < sizes[i].height; y++)
            for (int x = 0; x < sizes[i].width; x++)
                images[i].push_back(tag(i + 1, x, y));
    // A filler no tag can equal, as the tags' top byte is 1 or 2.
    std::vector<uint32_t> atlas(64 * 64, 0xdeadbeef);
    const uint8_t* sources[2] = { reinterpret_cast<const uint8_t*>(images[0].data()),
                                  reinterpret_cast<const uint8_t*>(images[1].data()) };
    blit_atlas(sizes.data(), p.positions.data(), p.size, 2, reinterpret_cast<uint8_t*>(atlas.data()), sources);
    auto at = [&](int x, int y) { return atlas[static_cast<size_t>(y) * 64 + x]; };
    atlas_point upright = p.positions[0], turned = p.positions[1];
    EXPECT_EQ(at(upright.x + 5, upright.y + 60), tag(1, 5, 60));
    // The wide image's top row is the block's rightmost column, top to bottom.
    for (int j = 0; j < 64; j++)
        ASSERT_EQ(at(turned.x + 31, turned.y + j), tag(2, j, 0));
    // Its bottom row is the leftmost column.
    EXPECT_EQ(at(turned.x, turned.y + 10), tag(2, 10, 31));
    for (uint32_t v : atlas)
        ASSERT_NE(v, 0xdeadbeefu) << "the two images fill the 64 x 64 block";
}

} // namespace
