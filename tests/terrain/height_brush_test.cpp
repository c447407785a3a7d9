/*
 * Edits small flat fields with the two height brushes and compares heights, counters and dirty
 * marks with values worked out separately. The amount given to terrain_brush_add is the change at
 * the centre of the disc, while terrain_brush_volume spreads its amount over the disc so that the
 * changes add up to it. Fields start with a height_change_count of 1, so an expected 2 or 3 means
 * one or two counted edits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "terrain/height_brushes.h"
#include "terrain/height_queries.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

float flat_zero(int32_t, int32_t)
{
    return 0.0f;
}

double total_height(test_terrain& field)
{
    double sum = 0;
    for (int32_t k = 0; k < field.t->n * field.t->n; k++) sum += field.t->heights[k];
    return sum;
}

// The falloff weight written the plain way, for the expected values.
double weight(double d, double rr)
{
    // The curve falls from 1 at the centre through 0.5 at half the radius to 0 at the radius, so
    // this cut leaves no step at the rim.
    if (d > rr) return 0;
    double w = d / rr;
    return (2 * w - 3) * w * w + 1;
}

TEST(TerrainBrushAdd, ChangesFollowTheFalloffAndReturnTheirSum)
{
    test_terrain field(3, 0.5f, flat_zero);
    terrain* t = field.t;
    const float x = 4.2f, z = 3.7f, radius = 1.6f, amount = 0.75f;
    float sum = terrain_brush_add(t, x, z, radius, amount);
    double expected_sum = 0;
    const double cx = x / 0.5, cz = z / 0.5, rr = radius / 0.5;
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++) {
            double change = amount * weight(std::hypot(cx - c, cz - r), rr);
            expected_sum += change;
            EXPECT_NEAR(field.at(c, r), change, 1e-6) << c << "," << r;
        }
    EXPECT_NEAR(sum, expected_sum, 1e-4);
    EXPECT_NEAR(total_height(field), expected_sum, 1e-4);
    EXPECT_EQ(t->unsaved_changes, 7);
    EXPECT_EQ(t->height_change_count, 2);
    // The centre lies at 8.4, 7.4 in element units, so (8, 7) is the nearest element and gets the
    // largest change.
    EXPECT_FLOAT_EQ(t->max_height, field.at(8, 7));
    EXPECT_FLOAT_EQ(t->min_height, 0.0f);
    EXPECT_TRUE(terrain_height_block_dirty(t, 0, 0));
}

TEST(TerrainBrushVolume, ConservesTheVolumeInsideTheField)
{
    for (float radius : {1.5f, 2.5f, 6.0f}) {
        test_terrain field(4, 1.0f, flat_zero);
        terrain_brush_volume(field.t, 12.3f, 17.8f, radius, -3.0f);
        EXPECT_NEAR(total_height(field), -3.0, 1e-4) << radius;
        EXPECT_LT(field.t->min_height, 0.0f);
    }
}

// The only element within reach is (5, 5), at distance 0.224, with a weight of about 0.58.
// Dividing by that weight would put the whole 2.0 there; with a divisor of 1 it gets about 1.16.
TEST(TerrainBrushVolume, SmallDiscsUseADivisorOfOne)
{
    // A radius of half an element holds only weights summing below 1.
    test_terrain field(3, 1.0f, flat_zero);
    terrain_brush_volume(field.t, 5.2f, 5.1f, 0.5f, 2.0f);
    const double f = weight(std::hypot(0.2, 0.1), 0.5);
    EXPECT_NEAR(field.at(5, 5), 2.0 * f, 1e-5);
    EXPECT_NEAR(total_height(field), 2.0 * f, 1e-5);
}

TEST(TerrainBrush, ZeroAmountDoesNothing)
{
    test_terrain field(3, 1.0f, flat_zero);
    EXPECT_EQ(terrain_brush_add(field.t, 5, 5, 3, 0.0f), 0.0f);
    terrain_brush_volume(field.t, 5, 5, 3, 0.0f);
    EXPECT_EQ(field.t->height_change_count, 1);
    EXPECT_EQ(field.t->unsaved_changes, 0);
    EXPECT_FALSE(terrain_height_block_dirty(field.t, 0, 0));
    EXPECT_EQ(total_height(field), 0.0);
}

TEST(TerrainBrush, EditLockKeepsHeightsButCountsAndMarks)
{
    test_terrain field(3, 1.0f, flat_zero);
    field.t->edit_lock = 1;
    float sum = terrain_brush_add(field.t, 5, 5, 3, 1.0f);
    terrain_brush_volume(field.t, 5, 5, 3, 1.0f);
    EXPECT_GT(sum, 1.0f);
    EXPECT_EQ(total_height(field), 0.0);
    // One count per brush call on top of the initial 1: the lock holds back the heights and the
    // unsaved mark, not the count.
    EXPECT_EQ(field.t->height_change_count, 3);
    EXPECT_EQ(field.t->unsaved_changes, 0);
    EXPECT_TRUE(terrain_height_block_dirty(field.t, 0, 0));
    EXPECT_EQ(field.t->max_height, 0.0f);
}

TEST(TerrainBrush, BeyondTheEdgeOnlyFieldElementsChange)
{
    test_terrain field(3, 1.0f, flat_zero);
    // Centred one element outside the first column: the disc's inside half
    // lands on columns 0 and 1, the sum still counts the outside half.
    float sum = terrain_brush_add(field.t, -1.0f, 8.0f, 3.0f, 1.0f);
    double inside = total_height(field);
    EXPECT_GT(inside, 0.0);
    EXPECT_GT(sum, inside + 0.5);
    // Column 2 is exactly three elements from the centre, where the falloff reaches 0, so even row
    // 8 stays unchanged there.
    for (int32_t r = 0; r < field.t->n; r++)
        for (int32_t c = 2; c < field.t->n; c++) EXPECT_EQ(field.at(c, r), 0.0f);
    // Far outside, with huge or undefined positions and radii, nothing changes.
    terrain_brush_add(field.t, 1e30f, -1e30f, 5.0f, 1.0f);
    terrain_brush_add(field.t, std::nanf(""), 3.0f, 2.0f, 1.0f);
    terrain_brush_volume(field.t, -1e9f, 3.0f, 1e30f, 1.0f);
    terrain_brush_volume(field.t, 3.0f, 3.0f, std::nanf(""), 1.0f);
    // A single height that became NaN or infinite would carry through the sum, so this one check
    // covers the whole field.
    EXPECT_TRUE(std::isfinite(total_height(field)));
}

} // namespace
