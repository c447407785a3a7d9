#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "terrain/height_queries.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

// A bumpy field with no symmetry, so a wrong triangle or corner shows.
float bumpy(int32_t c, int32_t r)
{
    return (float)((c * 7 + r * 13) % 17) * 0.5f + (float)(c * r % 5) * 0.25f - 3.0f;
}

// The height of the triangulated surface found the slow way: the triangle of
// the cell that holds the point by its sides, and barycentric weights.
double barycentric_height(test_terrain& field, double x, double z)
{
    const terrain* t = field.t;
    double u = x / t->spacing, v = z / t->spacing;
    int i = (int)std::floor(u), j = (int)std::floor(v);
    auto H = [&](int c, int r) { return (double)terrain_element(t, c, r); };
    // The two triangles of the cell as corner lists in element units.
    double tri[2][3][2];
    if ((i + j) % 2 == 0) {
        double a[3][2] = {{0, 0}, {1, 0}, {1, 1}}, b[3][2] = {{0, 0}, {1, 1}, {0, 1}};
        memcpy(tri[0], a, sizeof a), memcpy(tri[1], b, sizeof b);
    } else {
        double a[3][2] = {{0, 0}, {1, 0}, {0, 1}}, b[3][2] = {{1, 0}, {1, 1}, {0, 1}};
        memcpy(tri[0], a, sizeof a), memcpy(tri[1], b, sizeof b);
    }
    double pu = u - i, pv = v - j;
    for (auto& corners : tri) {
        double x1 = corners[0][0], y1 = corners[0][1], x2 = corners[1][0], y2 = corners[1][1];
        double x3 = corners[2][0], y3 = corners[2][1];
        double det = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3);
        double l1 = ((y2 - y3) * (pu - x3) + (x3 - x2) * (pv - y3)) / det;
        double l2 = ((y3 - y1) * (pu - x3) + (x1 - x3) * (pv - y3)) / det;
        double l3 = 1 - l1 - l2;
        if (l1 >= -1e-9 && l2 >= -1e-9 && l3 >= -1e-9) {
            return l1 * H(i + (int)x1, j + (int)y1) + l2 * H(i + (int)x2, j + (int)y2) +
                   l3 * H(i + (int)x3, j + (int)y3);
        }
    }
    ADD_FAILURE() << "no triangle holds " << x << ", " << z;
    return 0;
}

TEST(TerrainHeight, ElementsAreExactAndDiagonalsAgree)
{
    test_terrain field(2, 2.0f, bumpy);
    const terrain* t = field.t;
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++)
            EXPECT_EQ(terrain_height(t, c * 2.0f, r * 2.0f), field.at(c, r)) << c << "," << r;
    // Along both diagonals of every cell the two triangles meet: approach the
    // diagonal from either side and the heights agree.
    for (int32_t j = 0; j < t->n - 1; j++) {
        for (int32_t i = 0; i < t->n - 1; i++) {
            for (float f : {0.25f, 0.5f, 0.75f}) {
                float x, z;
                if ((i + j) % 2 == 0) {
                    x = (i + f) * 2.0f, z = (j + f) * 2.0f;
                } else {
                    x = (i + f) * 2.0f, z = (j + 1 - f) * 2.0f;
                }
                const float e = 1e-3f;
                float left = terrain_height(t, x - e, z), right = terrain_height(t, x + e, z);
                EXPECT_NEAR(left, right, 0.01f) << i << "," << j;
                EXPECT_NEAR(terrain_height(t, x, z), (float)barycentric_height(field, x, z), 1e-4);
            }
        }
    }
}

TEST(TerrainHeight, MatchesBarycentricEvaluationInsideAndOutside)
{
    test_terrain field(3, 1.5f, bumpy);
    std::mt19937 random(11);
    const float extent = field.t->extent;
    std::uniform_real_distribution<float> position(-0.3f * extent, 1.3f * extent);
    for (int k = 0; k < 20000; k++) {
        float x = position(random), z = position(random);
        ASSERT_NEAR(terrain_height(field.t, x, z), barycentric_height(field, x, z), 1e-4) << x << ", " << z;
    }
}

TEST(TerrainHeight, OutsideContinuesTheEdge)
{
    test_terrain field(2, 1.0f, bumpy);
    const terrain* t = field.t;
    const float last = (float)(t->n - 1);
    for (float z : {0.0f, 1.25f, 2.5f, 3.75f}) {
        // Beyond the first and last column: constant across x, the column's profile along z.
        EXPECT_FLOAT_EQ(terrain_height(t, -0.5f, z), terrain_height(t, 0.0f, z));
        EXPECT_FLOAT_EQ(terrain_height(t, -50.0f, z), terrain_height(t, 0.0f, z));
        EXPECT_FLOAT_EQ(terrain_height(t, last + 7.3f, z), terrain_height(t, last, z));
        EXPECT_FLOAT_EQ(terrain_height(t, z, -3.0f), terrain_height(t, z, 0.0f));
        EXPECT_FLOAT_EQ(terrain_height(t, z, last + 0.6f), terrain_height(t, z, last));
    }
    // Past the corners: the corner element.
    EXPECT_EQ(terrain_height(t, -2.0f, -9.0f), field.at(0, 0));
    EXPECT_EQ(terrain_height(t, last + 3, -1), field.at(t->n - 1, 0));
    EXPECT_EQ(terrain_height(t, -1, last + 4), field.at(0, t->n - 1));
    EXPECT_EQ(terrain_height(t, last + 1, last + 1), field.at(t->n - 1, t->n - 1));
}

TEST(TerrainHeight, HugeAndNotANumberPositionsReadEdges)
{
    test_terrain field(2, 1.0f, bumpy);
    const terrain* t = field.t;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(terrain_height(t, 1e30f, 1e30f), field.at(t->n - 1, t->n - 1));
    EXPECT_EQ(terrain_height(t, -inf, -1e38f), field.at(0, 0));
    EXPECT_EQ(terrain_height(t, inf, 0.0f), field.at(t->n - 1, 0));
    EXPECT_TRUE(std::isfinite(terrain_height(t, nan, 2.0f)));
    float n[3];
    terrain_normal_at(t, nan, nan, n);
    EXPECT_GT(n[1], 0.0f);
}

TEST(TerrainNormal, FlatSlopedAndEdges)
{
    const float s = 2.0f;
    test_terrain flat(2, s, [](int32_t, int32_t) { return 4.0f; });
    float n[3];
    terrain_normal_at(flat.t, 3.3f, 5.1f, n);
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    EXPECT_FLOAT_EQ(n[1], s * s);
    EXPECT_FLOAT_EQ(n[2], 0.0f);

    // A plane rising 1 foot per foot in x and 0.5 in z, on every triangle.
    test_terrain plane(2, s, [&](int32_t c, int32_t r) { return c * s + 0.5f * r * s; });
    for (float x : {0.2f, 1.7f, 3.1f, 5.9f, 7.5f})
        for (float z : {0.3f, 1.9f, 2.5f, 6.2f}) {
            terrain_normal_at(plane.t, x, z, n);
            EXPECT_FLOAT_EQ(n[0], -s * s) << x << "," << z;
            EXPECT_FLOAT_EQ(n[1], s * s);
            EXPECT_FLOAT_EQ(n[2], -0.5f * s * s);
        }
    // At and beyond the edge the clamped heights are equal, yet the normal
    // keeps its length: flat across x, the slope along z.
    for (float x : {plane.t->extent, plane.t->extent + 5.0f, -1.0f, -100.0f}) {
        terrain_normal_at(plane.t, x, 3.0f, n);
        EXPECT_FLOAT_EQ(n[0], 0.0f) << x;
        EXPECT_FLOAT_EQ(n[1], s * s);
        EXPECT_FLOAT_EQ(n[2], -0.5f * s * s);
    }
    terrain_normal_at(plane.t, -10.0f, -10.0f, n);
    EXPECT_FLOAT_EQ(n[1], s * s);
}

TEST(TerrainAverageHeight, FlatFieldAndDisc)
{
    test_terrain flat(3, 1.0f, [](int32_t, int32_t) { return -2.5f; });
    EXPECT_FLOAT_EQ(terrain_average_height(flat.t, 8.0f, 8.0f), -2.5f);
    EXPECT_FLOAT_EQ(terrain_average_height(flat.t, -40.0f, 100.0f), -2.5f);
    // A plane averages to its value at the centre, away from the edges.
    test_terrain plane(4, 1.0f, [](int32_t c, int32_t) { return (float)c; });
    EXPECT_NEAR(terrain_average_height(plane.t, 15.3f, 16.0f), 15.3f, 0.02f);
    // Far positions stay bounded and read the edge column.
    EXPECT_FLOAT_EQ(terrain_average_height(plane.t, -1e30f, 5.0f), 0.0f);
    EXPECT_TRUE(std::isfinite(terrain_average_height(plane.t, std::nanf(""), 5.0f)));
}

struct mark_case {
    int32_t x0, z0, x1, z1;
    std::vector<std::pair<int, int>> marked; // (bx, bz)
};

TEST(TerrainMarkHeightsDirty, BlockRanges)
{
    // Level 8: N = 513, four blocks per side.
    const mark_case cases[] = {
        {0, 0, 513, 513, {}},        // everything
        {0, 0, 127, 0, {{0, 0}, {1, 0}}},
        {0, 0, 0, 0, {{0, 0}}},
        {130, 300, 200, 310, {{1, 2}, {2, 2}, {1, 3}, {2, 3}}},
        {-500, -500, -300, -300, {{0, 0}}},
        {600, 10, 900, 10, {{3, 0}, {3, 1}}},
        {300, 0, 100, 0, {}},        // reversed: nothing
    };
    for (const mark_case& c : cases) {
        test_terrain field(8, 1.0f, [](int32_t, int32_t) { return 0.0f; });
        terrain_mark_heights_dirty(field.t, c.x0, c.z0, c.x1, c.z1);
        int count = 0;
        for (int bz = 0; bz < 4; bz++)
            for (int bx = 0; bx < 4; bx++) count += terrain_height_block_dirty(field.t, bx, bz);
        if (c.x1 == 513) {
            EXPECT_EQ(count, 16);
            continue;
        }
        EXPECT_EQ(count, (int)c.marked.size()) << c.x0 << "," << c.z0;
        for (auto [bx, bz] : c.marked) EXPECT_TRUE(terrain_height_block_dirty(field.t, bx, bz)) << bx << "," << bz;
    }
    // Small fields have one block.
    test_terrain small(2, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    terrain_mark_heights_dirty(small.t, 3, 3, 4, 4);
    EXPECT_TRUE(terrain_height_block_dirty(small.t, 0, 0));
}

} // namespace
