// Mip levels: sizes, the box rule with odd sides, alpha weighting and the
// custom mip chains that images carry themselves.
#include "core/alloc.h"
#include "core/console.h"
#include "render/image_pyramid.h"
#include "tests/render/image_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each side halves rounding down but stays at least 1, so 3 x 5 gives 15, 2 and 1 pixels. An image
// with a zero side still counts as one pixel, hence 3 bytes for 0 x 7.
TEST(ImagePyramid, SizeSumsEveryLevelDownToOnePixel)
{
    struct {
        int w, h, n;
        uint64_t bytes;
    } cases[] = {
        // 256x64, 128x32, 64x16, 32x8, 16x4, 8x2, 4x1, 2x1, 1x1.
        { 256, 64, 3, 3 * 21847 },
        { 1, 1, 4, 4 },
        { 0, 7, 3, 3 },
        { 3, 5, 3, 3 * (15 + 2 + 1) },
        { 2, 2, 4, 4 * 5 },
    };
    for (auto c : cases)
        EXPECT_EQ(image_pyramid_size(c.w, c.h, c.n), c.bytes) << c.w << "x" << c.h;
}

TEST(ImagePyramid, HeaderSizesAreCappedBeforeAnyAllocation)
{
    // The limit of 16384 on a side is inclusive. Passing it is not enough, because the total size
    // is checked as well: 4096 x 4096 x 4 is 64 MiB at level 0, about 85 MiB with its lower
    // levels, and is accepted.
    EXPECT_TRUE(image_size_acceptable(16384, 1, 4));
    EXPECT_FALSE(image_size_acceptable(16385, 1, 3));
    EXPECT_FALSE(image_size_acceptable(0, 5, 3));
    EXPECT_FALSE(image_size_acceptable(5, -1, 3));
    // 16384 x 16384 x 4 is a GiB: past the pyramid limit.
    EXPECT_FALSE(image_size_acceptable(16384, 16384, 4));
    EXPECT_TRUE(image_size_acceptable(4096, 4096, 4));
}

TEST(ImagePyramid, OddSidesLeaveTheLastColumnAndRowOut)
{
    // 3 x 5 RGB: level 1 is 1 x 2 from the blocks at (0, 0) and (0, 2).
    std::vector<uint8_t> level0(3 * 5 * 3);
    // Column 2 and row 4 are filled with 255, far above the other values, so an average that took
    // them in would come out too high.
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 3; x++)
            for (int c = 0; c < 3; c++)
                level0[(y * 3 + x) * 3 + c] = static_cast<uint8_t>(x == 2 || y == 4 ? 255 : 10 * (y * 3 + x) + c);
    std::vector<uint8_t> p = pyramid_of(level0, 3, 5, 3);
    ASSERT_EQ(p.size(), 3u * (15 + 2 + 1));
    // Level 0 takes 3 * 5 * 3 = 45 bytes. The two pixels of level 1 follow, and level 2 begins at
    // 45 + 6 = 51.
    const uint8_t* l1 = p.data() + 45;
    for (int c = 0; c < 3; c++) {
        // For channel 0 the first block gives (0 + 10 + 30 + 40) >> 2 = 20 and the second 320 >> 2
        // = 80, so level 2 is 50.
        EXPECT_EQ(l1[c], (0 + 10 + 30 + 40 + 4 * c) >> 2);
        EXPECT_EQ(l1[3 + c], (60 + 70 + 90 + 100 + 4 * c) >> 2);
        EXPECT_EQ(p[51 + c], (l1[c] + l1[3 + c]) >> 1) << "level 2 from the pair of level 1";
    }
}

TEST(ImagePyramid, AlphaWeightsColoursAndMaxAlphaKeepsCoverage)
{
    // One opaque red pixel and three transparent black ones. Weighted by alpha the colour stays
    // 255, where a plain average would darken it to 63. Alpha itself is averaged to 63, or kept at
    // 255 in the max alpha mode.
    const uint8_t block[16] = { 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    // Holds the 2 x 2 level in 16 bytes and the 1 x 1 level that the call writes straight after
    // it.
    uint8_t p[20];
    memcpy(p, block, 16);
    downsample_rgba_level(p, 2, 2, 0);
    EXPECT_EQ(std::vector<int>(p + 16, p + 20), (std::vector<int>{ 255, 0, 0, 63 }));
    memcpy(p, block, 16);
    downsample_rgba_level(p, 2, 2, mip_mode_max_alpha);
    EXPECT_EQ(std::vector<int>(p + 16, p + 20), (std::vector<int>{ 255, 0, 0, 255 }));

    // Opaque and fully transparent blocks take the plain average.
    const uint8_t opaque[16] = { 100, 0, 0, 255, 50, 0, 0, 255, 0, 0, 0, 255, 10, 0, 0, 255 };
    memcpy(p, opaque, 16);
    downsample_rgba_level(p, 2, 2, 0);
    EXPECT_EQ(p[16], (100 + 50 + 0 + 10) >> 2);
    EXPECT_EQ(p[19], 255);
    // With no alpha at all there is no weight to divide by, so colours are averaged plainly: 160
    // >> 2 is 40 and 12 >> 2 is 3.
    const uint8_t clear[16] = { 100, 8, 0, 0, 50, 4, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0 };
    memcpy(p, clear, 16);
    downsample_rgba_level(p, 2, 2, 0);
    EXPECT_EQ(p[16], 40);
    EXPECT_EQ(p[17], 3);
    EXPECT_EQ(p[19], 0);

    // A line: half-covered pair weighs the covered pixel.
    const uint8_t line[8] = { 200, 100, 0, 128, 0, 0, 100, 0 };
    uint8_t out[4];
    downsample_rgba_line(line, 2, out, 0);
    // The transparent pixel's blue of 100 carries no weight, so it doesn't tint the result; alpha
    // is 128 / 2 = 64.
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{ 200, 100, 0, 64 }));
    // Partial coverage: (sum of colour x alpha) / sum of alpha.
    const uint8_t mixed[8] = { 200, 0, 0, 100, 100, 0, 0, 50 };
    downsample_rgba_line(mixed, 2, out, 0);
    // 25000 / 150 is cut down to 166, while the plain average would be 150.
    EXPECT_EQ(out[0], (200 * 100 + 100 * 50) / 150);
    EXPECT_EQ(out[3], 75);
}

TEST(ImagePyramid, BuildMipsReachesOnePixelForEveryShape)
{
    // In long thin shapes one side reaches 1 well before the other, so the lower levels have to be
    // averaged along a single line.
    for (auto [w, h] : { std::pair{ 1, 9 }, { 9, 1 }, { 7, 3 }, { 64, 1 }, { 2, 128 } }) {
        std::vector<uint8_t> level0(static_cast<size_t>(w) * h * 4, 0);
        for (size_t i = 0; i < level0.size(); i++)
            level0[i] = i % 4 == 3 ? 255 : 200;
        std::vector<uint8_t> p = pyramid_of(level0, w, h, 4);
        // Averaging equal pixels changes nothing, so each byte of each level must match level 0. A
        // level left unbuilt would still hold the vector's zeros and fail here.
        for (size_t i = 0; i < p.size(); i++)
            ASSERT_EQ(p[i], i % 4 == 3 ? 255 : 200) << w << "x" << h << " byte " << i;
    }
}

TEST(ImagePyramid, ChannelConversionCoversEveryLevel)
{
    std::vector<uint8_t> rgb = pyramid_of(noise_image(4, 2, 3), 4, 2, 3);
    uint8_t* rgba = convert_pyramid_channels(rgb.data(), 4, 2, 3, 4);
    // With one channel the pyramid size is the pixel count over all levels: 8 + 2 + 1 = 11 for 4 x
    // 2.
    const size_t pixels = image_pyramid_size(4, 2, 1);
    for (size_t i = 0; i < pixels; i++) {
        EXPECT_EQ(0, memcmp(rgba + 4 * i, rgb.data() + 3 * i, 3));
        EXPECT_EQ(rgba[4 * i + 3], 255);
    }
    // Converting back drops the added alpha and must restore the first pyramid exactly. Both
    // results are buffers of their own, released below with checked_free.
    uint8_t* back = convert_pyramid_channels(rgba, 4, 2, 4, 3);
    EXPECT_EQ(0, memcmp(back, rgb.data(), rgb.size()));
    checked_free(rgba);
    checked_free(back);
}

TEST(ImagePyramid, MipFlagsAreFoundAnywhereInTheInfoText)
{
    // Missing text means no flags. Several tags combine with a bitwise or, other tags such as
    // [compress] are passed over, and a tag without its closing bracket doesn't count.
    EXPECT_EQ(mip_flags_from_info_text(nullptr), 0);
    EXPECT_EQ(mip_flags_from_info_text("x[mip_max_alpha]y"), mip_flag_max_alpha);
    EXPECT_EQ(mip_flags_from_info_text("[compress][mip_custom] [mip_max_alpha]"), mip_flag_max_alpha | mip_flag_custom);
    EXPECT_EQ(mip_flags_from_info_text("[mip_custom"), 0);
}

// A file image of width x height whose pixel (x, y) holds x and y.
uint8_t* coordinate_image(int width, int height)
{
    // Allocated as a full pyramid, though only level 0 is written here. The caller owns the buffer
    // and releases it with checked_free.
    uint8_t* p = allocate_image_pyramid(width, height, 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t* q = p + (static_cast<size_t>(y) * width + x) * 3;
            q[0] = static_cast<uint8_t>(x);
            q[1] = static_cast<uint8_t>(y);
            // Keeps the bits that don't fit the first two channels, x in the low half and y in the
            // high half: pixel (5, 300) becomes 5, 44, 16.
            q[2] = static_cast<uint8_t>((x >> 8) | (y >> 8) << 4);
        }
    return p;
}

TEST(ImagePyramid, CustomMipChainIsCutDownTheColumn)
{
    // The top 256 x 256 is level 0 and the 128 rows below hold the chain: level 1 on the left, the
    // smaller ones stacked from x = 128. Each starts where the one above ends, so y runs 256, 256
    // + 64 = 320, 320 + 32 = 352 and so on.
    uint8_t* p = coordinate_image(256, 384);
    int32_t height = 384;
    // Takes the addresses of the pointer and the height because it can change both: the height
    // drops from 384 to that of level 0.
    ASSERT_EQ(apply_custom_mip_map(&p, 256, &height, 3, "chain.png"), 1);
    EXPECT_EQ(height, 256);
    // Each level's first pixel tells where it was cut from.
    struct {
        int w, h, x, y;
    } places[] = { { 256, 256, 0, 0 }, { 128, 128, 0, 256 }, { 64, 64, 128, 256 }, { 32, 32, 128, 320 },
                   { 16, 16, 128, 352 }, { 8, 8, 128, 368 }, { 4, 4, 128, 376 }, { 2, 2, 128, 380 },
                   { 1, 1, 128, 382 } };
    // Walks the result, where the levels lie one after another without gaps, unlike in the source
    // picture.
    const uint8_t* level = p;
    for (auto place : places) {
        // The level's last pixel, too: the whole rectangle was copied.
        const uint8_t* last = level + (static_cast<size_t>(place.w) * place.h - 1) * 3;
        EXPECT_EQ(level[0], place.x & 255) << place.w;
        // Only the low byte of a coordinate is stored in these channels, so y = 320 is compared as
        // 64.
        EXPECT_EQ(level[1], place.y & 255) << place.w;
        EXPECT_EQ(last[0], (place.x + place.w - 1) & 255) << place.w;
        EXPECT_EQ(last[1], (place.y + place.h - 1) & 255) << place.w;
        level += static_cast<size_t>(place.w) * place.h * 3;
    }
    // After the last level the pointer must have covered exactly one full 256 x 256 pyramid.
    EXPECT_EQ(static_cast<uint64_t>(level - p), image_pyramid_size(256, 256, 3));
    checked_free(p);
}

TEST(ImagePyramid, CustomMipChainsThatDoNotFitAreRefused)
{
    struct {
        int w, h;
        const char* message;
    } cases[] = {
        { 16, 100, "Warning: Invalid height for custom MIP map in 'odd.png'" },
        // One pixel wide: the second level would sit right of the image.
        { 1, 300, "Warning: Invalid custom MIP map in 'odd.png'" },
    };
    for (auto c : cases) {
        uint8_t* p = coordinate_image(c.w, c.h);
        // Remembered to check that a refusal leaves the caller's buffer and height as they were.
        // The test therefore still owns the same image and frees it itself.
        uint8_t* before = p;
        int32_t height = c.h;
        EXPECT_EQ(apply_custom_mip_map(&p, c.w, &height, 3, "odd.png"), 0);
        EXPECT_EQ(p, before);
        EXPECT_EQ(height, c.h);
        EXPECT_STREQ(console_line_back(1), c.message);
        checked_free(p);
    }
}

} // namespace
