#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/alloc.h"
#include "render/command_queue.h"
#include "terrain/decal_entries.h"
#include "terrain/tile_atlas.h"
#include "tests/render/gl_recorder.h"
#include "tests/terrain/terrain_fixture.h"
#include "tests/terrain/track_folder.h"

namespace {

TEST(TileAtlas, GridForTheKindCount)
{
    const int32_t rows[][2] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {64, 8}, {65, 16}, {256, 16}};
    for (auto [count, columns] : rows) EXPECT_EQ(tile_atlas_columns(count), columns) << count;
    EXPECT_EQ(tile_atlas_bytes(), 3u * 87381u);
}

TEST(TileAtlas, SourceLevelStopsAtTheCellOrAnOddSide)
{
    int32_t w, h;
    EXPECT_EQ(atlas_source_level(256, 256, 64, &w, &h), 3u * (65536 + 16384));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(atlas_source_level(96, 96, 16, &w, &h), 3u * (96 * 96 + 48 * 48 + 24 * 24));
    EXPECT_EQ(w, 12);
    EXPECT_EQ(atlas_source_level(100, 50, 8, &w, &h), 3u * 5000);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 25);
    EXPECT_EQ(atlas_source_level(32, 32, 64, &w, &h), 0u);
    EXPECT_EQ(w, 32);
}

// An RGB pyramid whose levels are told apart by their red value and whose
// pixels carry their own coordinates in green and blue.
std::vector<uint8_t> marked_pyramid(int32_t w, int32_t h)
{
    std::vector<uint8_t> pixels;
    for (int level = 0; w >= 1 && h >= 1; level++, w /= 2, h /= 2)
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) pixels.insert(pixels.end(), {(uint8_t)level, (uint8_t)x, (uint8_t)y});
    return pixels;
}

TEST(TileAtlas, CellsAreNearestSamplesOfTheChosenLevel)
{
    std::vector<uint8_t> atlas(tile_atlas_bytes(), 255);
    // Five kinds: a 4 x 4 grid of 64-pixel cells; kind 5 at column 1, row 1.
    std::vector<uint8_t> source = marked_pyramid(128, 32);
    paint_atlas_cell(atlas.data(), 5, 5, source.data(), 128, 32);
    auto pixel = [&](int x, int y) { return &atlas[3 * (y * 256 + x)]; };
    // 128 x 32 is taken as is (32 is not above 64): x scaled by 2, y by 1/2.
    EXPECT_EQ(pixel(64, 64)[0], 0);
    EXPECT_EQ(pixel(64 + 10, 64 + 10)[1], 20);
    EXPECT_EQ(pixel(64 + 10, 64 + 11)[2], 5);
    EXPECT_EQ(pixel(127, 127)[1], 126);
    EXPECT_EQ(pixel(128, 64)[0], 255); // the next cell is untouched
    EXPECT_EQ(pixel(63, 64)[0], 255);

    // One kind fills the whole atlas from a 512 x 512 image's 256 level.
    std::vector<uint8_t> big = marked_pyramid(512, 512);
    paint_atlas_cell(atlas.data(), 1, 0, big.data(), 512, 512);
    EXPECT_EQ(pixel(0, 0)[0], 1);
    EXPECT_EQ(pixel(200, 100)[1], 200);
    EXPECT_EQ(pixel(200, 100)[2], 100);
}

// Five kinds make a 4 x 4 grid of 64-pixel cells: nine box-filtered levels
// are uploaded, and sampling stops at level 6 (a cell is one texel there),
// nearest-mipmap-nearest, so no level mixes neighbouring cells.
TEST(TileAtlas, UploadedLevelsStopWhereACellIsOneTexel)
{
    track_folder_fixture folder;
    std::string ppm = "P6\n2 2\n255\n";
    for (int k = 0; k < 4; k++) ppm += std::string("\x50\x30\x10", 3);
    folder.write("brown.ppm", ppm);
    test_terrain field(1, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    field.t->tile_kind_count = 5;
    const std::string brown = folder.path + "/brown.ppm", missing = folder.path + "/missing.ppm";
    char* names[5] = {(char*)brown.c_str(), nullptr, (char*)missing.c_str(), (char*)brown.c_str(), nullptr};
    recorder().clear();
    build_tile_atlas(field.t, names);
    qzglPlayQueue();
    EXPECT_NE(field.t->tile_atlas, 0u);
    std::vector<gl_call> levels = recorder().named("TexImage2D");
    ASSERT_EQ(levels.size(), 9u);
    EXPECT_EQ(levels[8].args[3], 1);
    EXPECT_EQ(levels[0].args[6], GL_RGB);
    bool top_level = false, nearest = false;
    for (const gl_call& c : recorder().named("TexParameteri")) {
        top_level |= c.args[1] == GL_TEXTURE_MAX_LEVEL && c.args[2] == 6;
        nearest |= c.args[1] == GL_TEXTURE_MIN_FILTER && c.args[2] == GL_NEAREST_MIPMAP_NEAREST;
    }
    EXPECT_TRUE(top_level);
    EXPECT_TRUE(nearest);
    // The texture is unbound again.
    std::vector<gl_call> binds = recorder().named("BindTexture");
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(binds.back().args[1], 0);
}

TEST(DecalEntries, RecordAndMapNames)
{
    decal d = make_decal(3, 4, 5, 10.0f, 20.0f, 0.5f, 6.0f, 2.0f);
    EXPECT_FLOAT_EQ(d.sin_angle, std::sin(0.5f));
    EXPECT_FLOAT_EQ(d.cos_angle, std::cos(0.5f));
    EXPECT_EQ(d.corners[2][0], 1.0f);
    EXPECT_EQ(d.corners[3][1], 1.0f);
    EXPECT_EQ(d.corners[1][1], 0.0f);
    char* name = decal_map_name("@decals/arrow.v2.png", "_tnorm.png");
    EXPECT_STREQ(name, "@decals/arrow.v2_tnorm.png");
    checked_free(name);
    EXPECT_EQ(decal_map_name("@plain", "_tspec.png"), nullptr);
}

} // namespace
