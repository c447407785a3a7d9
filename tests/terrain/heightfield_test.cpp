/*
 * Checks the basic arithmetic of a heightfield: which parameters are accepted, how 16-bit samples
 * map to heights, what is derived from level and spacing, how positions map to tiles, and how an
 * element is shaded. A field of level L has 2 * 2^L + 1 elements per side and 2^L tiles per side,
 * which the expected numbers rest on. The tests are independent of each other, but the shading
 * test changes the global lighting and has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "terrain/heightfield.h"
#include "terrain/terrain_shading.h"
#include "terrain/terrain_inputs.h"
#include "terrain/tile_map.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

// Levels 1 to 11 are accepted, with a finite spacing above 0 and finite limits. Equal limits are
// valid, as in the -5, -5 row, because a flat field is legal; a minimum above the maximum is not.
TEST(HeightfieldParameters, LevelSpacingAndRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row {
        int32_t level;
        float spacing, min, max;
        int valid;
    } rows[] = {
        {1, 1.0f, 0, 10, 1},  {11, 0.5f, -5, -5, 1}, {9, 1.0f, 0, 40, 1},  {0, 1.0f, 0, 10, 0},
        {12, 1.0f, 0, 10, 0}, {-3, 1.0f, 0, 10, 0},  {5, 0.0f, 0, 10, 0},  {5, -1.0f, 0, 10, 0},
        {5, nan, 0, 10, 0},   {5, inf, 0, 10, 0},    {5, 1.0f, 10, 9, 0},  {5, 1.0f, nan, 10, 0},
        {5, 1.0f, 0, inf, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(heightfield_parameters_valid(r.level, r.spacing, r.min, r.max), r.valid)
            << r.level << " " << r.spacing << " " << r.min << " " << r.max;
}

TEST(HeightfieldSamples, ConversionBothWays)
{
    EXPECT_EQ(sample_to_height(0, -10.0f, 30.0f), -10.0f);
    EXPECT_EQ(sample_to_height(65535, -10.0f, 30.0f), 30.0f);
    // With a range of 65535 one sample step is exactly one foot, so the sample number is the
    // height.
    EXPECT_FLOAT_EQ(sample_to_height(32768, 0.0f, 65535.0f), 32768.0f);
    EXPECT_EQ(height_to_sample(-10.0f, -10.0f, 30.0f), 0);
    EXPECT_EQ(height_to_sample(30.0f, -10.0f, 30.0f), 65535);
    // Outside the range the samples saturate instead of wrapping.
    EXPECT_EQ(height_to_sample(31.0f, -10.0f, 30.0f), 65535);
    EXPECT_EQ(height_to_sample(-11.0f, -10.0f, 30.0f), 0);
    EXPECT_EQ(height_to_sample(std::nanf(""), -10.0f, 30.0f), 0);
    // A flat range writes zeros and reads back as its one height.
    EXPECT_EQ(height_to_sample(7.0f, 7.0f, 7.0f), 0);
    EXPECT_EQ(sample_to_height(0, 7.0f, 7.0f), 7.0f);
}

// Here a step is 99.75 / 65535, about 0.0015. Height to sample and back may lose up to one step,
// but sample to height and back must be exact, so repeated conversion of stored samples does not
// drift.
TEST(HeightfieldSamples, RoundTripWithinOneStep)
{
    const float min = -12.5f, max = 87.25f;
    const double step = (max - min) / 65535.0;
    for (int k = 0; k <= 100000; k++) {
        float h = min + (max - min) * (float)k / 100000.0f;
        float back = sample_to_height(height_to_sample(h, min, max), min, max);
        ASSERT_LE(std::fabs((double)back - h), step) << h;
    }
    // The counter is wider than a sample: a uint16_t would wrap from 65535 to 0 and the loop would
    // not end.
    for (uint32_t s = 0; s <= 65535; s++)
        ASSERT_EQ(height_to_sample(sample_to_height((uint16_t)s, min, max), min, max), s);
}

TEST(HeightfieldGeometry, DerivedValues)
{
    test_terrain field(9, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    terrain* t = field.t;
    // Level 9 gives 1025 elements, hence 1024 intervals of 1.25 ft and an extent of 1280. The
    // change count is 1 afterwards, although the field had already been set up once.
    set_heightfield_geometry(t, 9, 1.25f, -3.0f, 44.0f);
    EXPECT_EQ(t->n, 1025);
    EXPECT_FLOAT_EQ(t->extent, 1280.0f);
    EXPECT_FLOAT_EQ(t->inverse_spacing, 0.8f);
    EXPECT_FLOAT_EQ(t->double_spacing, 2.5f);
    EXPECT_EQ(t->height_change_count, 1);
    EXPECT_EQ(t->lod_work.level_copy, 9);
    EXPECT_EQ(t->decals_hidden, 0);
    EXPECT_EQ(lod_node_count(0), 1);
    EXPECT_EQ(lod_node_count(2), 21);
}

// The index is row * 8 + column, with each clamped to 0..7 on its own: x = 1e30 with z = -1e30
// gives column 7 of row 0. The far edge, 16.0, belongs to the last tile, and NaN counts as 0.
TEST(TileMap, IndexClampsToTheMap)
{
    test_terrain field(3, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    const terrain* t = field.t; // 8 x 8 tiles of 2 x 2 feet
    EXPECT_EQ(tile_index_at(t, 0.0f, 0.0f), 0);
    EXPECT_EQ(tile_index_at(t, 1.99f, 0.0f), 0);
    EXPECT_EQ(tile_index_at(t, 2.0f, 0.0f), 1);
    EXPECT_EQ(tile_index_at(t, 5.0f, 3.0f), 1 * 8 + 2);
    EXPECT_EQ(tile_index_at(t, -0.1f, 15.9f), 7 * 8);
    EXPECT_EQ(tile_index_at(t, 16.0f, 16.0f), 63);
    EXPECT_EQ(tile_index_at(t, 1e30f, -1e30f), 7);
    EXPECT_EQ(tile_index_at(t, std::nanf(""), std::nanf("")), 0);
}

TEST(TileMap, BytesAreLimitedToTheKinds)
{
    uint8_t map[6] = {0, 2, 3, 200, 255, 1};
    clamp_tile_map(map, 6, 3);
    const uint8_t limited[6] = {0, 2, 2, 2, 2, 1};
    EXPECT_EQ(memcmp(map, limited, 6), 0);
    // With no kinds there is no valid index to limit to, so every byte becomes 255, even the 0.
    uint8_t none[3] = {0, 7, 255};
    clamp_tile_map(none, 3, 0);
    for (uint8_t b : none) EXPECT_EQ(b, 255);
}

TEST(TerrainShading, FlatGroundSlopesAndShadows)
{
    track_lighting saved = lighting;
    lighting = {{0.6f, 0.8f, 0.0f}, {1.0f, 0.5f, 0.25f}, {0.2f, 0.3f, 0.4f}, {0, 0, 0}};
    test_terrain flat(2, 1.0f, [](int32_t, int32_t) { return 3.0f; });
    // Level 2 has 9 x 9 elements, one shadow byte each, in row order; only element (1, 1) is
    // shadowed.
    uint8_t shadows[81] = {};
    shadows[1 * 9 + 1] = 255;
    flat.t->shadows = shadows;
    uint8_t rgb[3];
    terrain_shading_colour(flat.t, 0, 0, rgb);
    // d = 0.8 on flat ground: (0.8 * sun + ambient) * 127.5, truncated.
    EXPECT_EQ(rgb[0], (int)((0.8 * 1.0 + 0.2f) * 0.5 * 255));
    // Green is (0.4 + 0.3) * 127.5 = 89.25, stored as 89.
    EXPECT_EQ(rgb[1], (int)((0.8 * 0.5 + 0.3f) * 0.5 * 255));
    EXPECT_EQ(rgb[2], (int)((0.8 * 0.25 + 0.4f) * 0.5 * 255));
    // Fully shadowed: the ambient alone.
    terrain_shading_colour(flat.t, 1, 1, rgb);
    EXPECT_EQ(rgb[0], (int)(0.2f * 0.5 * 255));
    flat.t->shadows = nullptr;
    // A slope facing away from the sun is limited to 0, one toward it to 1.
    test_terrain away(2, 1.0f, [](int32_t c, int32_t) { return 10.0f * c; });
    // The normal leans toward -x while the sun stands toward +x, so their product is negative.
    // Without the limit at 0 it would darken the ambient light; blue stays at 0.4 * 127.5 = 51.
    terrain_shading_colour(away.t, 2, 2, rgb);
    EXPECT_EQ(rgb[2], (int)(0.4f * 0.5 * 255));
    // The slope of -0.75 has the normal (0.6, 0.8, 0), exactly the sun's direction. With a red sun
    // of 1 the result would be only 153; with 4 the sum is 4.2 and has to be limited instead of
    // wrapping in the byte.
    lighting.sun_colour[0] = 4.0f;
    test_terrain toward(2, 1.0f, [](int32_t c, int32_t) { return -0.75f * c; });
    terrain_shading_colour(toward.t, 2, 2, rgb);
    EXPECT_EQ(rgb[0], 255);
    lighting = saved;
}

} // namespace
