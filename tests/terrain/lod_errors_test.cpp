/*
 * Checks the radii that compute_lod_errors stores per node, the row-by-row triangle_deviation
 * measurement that can stop and resume, and the index lists of the patch meshes. A pass runs over
 * as many calls as its budget requires and is finished when lod_work.completed equals the
 * height_change_count it began with; setting completed back to 0 makes the next call start over.
 * Results are mostly compared bit for bit, since stopping and resuming must not alter the
 * arithmetic. The path and patch level are globals, so tests that change them save and restore
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "terrain/lod_nodes.h"
#include "terrain/patch_mesh.h"
#include "terrain/terrain_draw.h"
#include "tests/terrain/lod_fixture.h"

namespace {

// Copies the radii of all levels from the root to the leaves, so that later passes on the same
// field cannot change the snapshot.
std::vector<float> radii(const terrain* t)
{
    return std::vector<float>(t->node_errors, t->node_errors + lod_node_count(t->level));
}

struct path_case {
    int32_t patch_meshes;
    int32_t patch_level;
};

// Runs each test once per path_case. The patch mode is set before the test body, whereas the patch
// level waits for use_level, which the tests call after building their field and before the first
// pass.
class LodErrors : public ::testing::TestWithParam<path_case> {
protected:
    void SetUp() override
    {
        saved_mode = use_patch_meshes;
        saved_level = terrain_patch_level;
        use_patch_meshes = GetParam().patch_meshes;
    }
    void TearDown() override
    {
        use_patch_meshes = saved_mode;
        terrain_patch_level = saved_level;
    }
    void use_level() { terrain_patch_level = GetParam().patch_level; }
    int32_t saved_mode = 1, saved_level = 0;
};

TEST_P(LodErrors, BudgetedPassesEqualOneUnlimitedPassBitForBit)
{
    lod_terrain whole(6), pieces(6);
    use_level();
    compute_lod_errors(whole.t, lod_unlimited_budget);
    ASSERT_EQ(whole.t->lod_work.completed, 1);

    // Budgets of 37 and 1 are smaller than the cost of many single rows. The pass still has to
    // advance, because a call finishes at least one row before it stops.
    for (int64_t budget : {int64_t(8000), int64_t(37), int64_t(1)}) {
        pieces.t->lod_work.completed = 0;
        int calls = 0;
        while (pieces.t->lod_work.completed != pieces.t->height_change_count) {
            compute_lod_errors(pieces.t, budget);
            // Turns a pass that no longer advances into a failure instead of an endless loop.
            ASSERT_LT(++calls, 10000000);
        }
        EXPECT_GT(calls, 1) << budget;
        std::vector<float> a = radii(whole.t), b = radii(pieces.t);
        ASSERT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "budget " << budget;
    }
}

// Node (i, j) of level l has the children (2i, 2j) to (2i + 1, 2j + 1) on level l + 1: node (0, 1)
// of level 1 covers (0, 2), (0, 3), (1, 2) and (1, 3) of level 2. A parent with a smaller radius
// than a child would break the nesting of the levels.
TEST_P(LodErrors, RadiiNestAndGrowTowardTheRoot)
{
    lod_terrain field(5);
    use_level();
    compute_lod_errors(field.t, lod_unlimited_budget);
    const terrain* t = field.t;
    for (int32_t l = 0; l < t->level; l++)
        for (int32_t i = 0; i < (1 << l); i++)
            for (int32_t j = 0; j < (1 << l); j++)
                for (int a = 0; a < 4; a++)
                    EXPECT_GE(t->node_errors[lod_node_index(l, i, j)],
                              t->node_errors[lod_node_index(l + 1, 2 * i + a / 2, 2 * j + a % 2)]);
}

// Calls a whole pass takes at `budget` on the patch path, counted from the
// work rule alone: every call of a triangle takes 10 units and, after row r
// of its n + 1 rows, n - r - 1 more; a call stops after a row (not the last)
// that leaves the budget below 0 and the next call goes on with that
// triangle's next row.
int64_t calls_by_the_work_rule(int32_t L, int32_t v, int64_t budget)
{
    int64_t calls = 1, left = budget;
    for (int32_t l = L; l >= 0; l--) {
        // Such a node's patch would be finer than the elements, and the shift for n below would be
        // negative.
        if (l + v > L) continue;
        // There are 4^l nodes with (2 << v)^2 squares each and two triangles per square; n is the
        // leg of a triangle in elements. For L = 6, v = 2 and l = 4 that makes 32768 triangles
        // with n = 1.
        const int64_t triangles = (int64_t)(1 << l) * (1 << l) * (2 << v) * (2 << v) * 2;
        const int32_t n = 1 << (L - l - v);
        for (int64_t k = 0; k < triangles; k++) {
            left -= 10;
            for (int32_t r = 0; r <= n; r++) {
                // In the last row, r = n, this is -1 and gives one unit back, so a triangle with n
                // = 1 costs 10 + 0 - 1 = 9 in all.
                left -= n - r - 1;
                // The last row is left without a budget check, so an overspent budget carries over
                // to the next triangle, which still gets its first row done before the stop.
                if (r == n) break;
                if (left < 0) {
                    calls++;
                    // Entering the same triangle again costs its 10 units again, while r goes on
                    // with the next row.
                    left = budget - 10;
                }
            }
        }
    }
    return calls;
}

TEST_P(LodErrors, ABudgetedPassStopsWhereTheWorkRuleSays)
{
    // The work rule describes the patch path only, so the case without patch meshes has nothing to
    // compare.
    if (!GetParam().patch_meshes) return;
    lod_terrain field(6);
    use_level();
    for (int64_t budget : {int64_t(8000), int64_t(2500), int64_t(97)}) {
        field.t->lod_work.completed = 0;
        int64_t calls = 0;
        while (field.t->lod_work.completed != field.t->height_change_count && calls < 10000000) {
            compute_lod_errors(field.t, budget);
            calls++;
        }
        EXPECT_EQ(calls, calls_by_the_work_rule(6, GetParam().patch_level, budget)) << "budget " << budget;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LodErrors,
                         ::testing::Values(path_case{0, 0}, path_case{1, 0}, path_case{1, 2}, path_case{1, 4}));

TEST(LodErrorPass, UnchangedHeightsCostNothingAndAChangeDuringAPassRunsExactlyOneMore)
{
    lod_terrain field(6);
    terrain* t = field.t;
    compute_lod_errors(t, lod_unlimited_budget);
    std::vector<float> first = radii(t);

    // The completed count already equals the change count, so this call must neither start a pass
    // nor touch the radii, however small its budget.
    compute_lod_errors(t, 5);
    EXPECT_EQ(t->lod_work.in_progress, 0);
    EXPECT_EQ(memcmp(first.data(), t->node_errors, first.size() * sizeof(float)), 0);

    // A hill raised mid-pass: the pass finishes for the count it began with,
    // the radii in use stay the old ones until then, and one more pass follows.
    t->height_change_count++;
    compute_lod_errors(t, 8000);
    ASSERT_EQ(t->lod_work.in_progress, 1);
    // These writes go straight to the heights, so the test has to raise the change count itself;
    // otherwise no further pass would see them.
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++) field.at(c, r) += (c > 60 && r > 60) ? 30.0f : 0.0f;
    t->height_change_count++;
    EXPECT_EQ(memcmp(first.data(), t->node_errors, first.size() * sizeof(float)), 0);
    int passes = 0;
    int64_t last_completed = t->lod_work.completed;
    for (int k = 0; k < 100000 && t->lod_work.completed != t->height_change_count; k++) {
        compute_lod_errors(t, 8000);
        if (t->lod_work.completed != last_completed) {
            passes++;
            last_completed = t->lod_work.completed;
        }
    }
    // The running pass completes as count 2, although it read a mix of old and new heights, and
    // the pass after it as count 3.
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(t->lod_work.completed, 3);

    // A field that had the final heights from the start must give the same bits, so nothing of the
    // mixed pass may survive in the second one.
    lod_terrain fresh(6);
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++) fresh.at(c, r) = field.at(c, r);
    compute_lod_errors(fresh.t, lod_unlimited_budget);
    EXPECT_EQ(memcmp(fresh.t->node_errors, t->node_errors, first.size() * sizeof(float)), 0);
}

// Heights whose planes do not come out even: large values with fractions,
// small ones of both signs, steep ones, and one cell that is not a number
// and one that is infinite.
float harsh_height(int32_t c, int32_t r)
{
    if (c == 37 && r == 90) return NAN;
    if (c == 200 && r == 11) return INFINITY;
    // Unsigned arithmetic wraps by definition, so the hash is the same on every run, while
    // neighbouring elements get unrelated values. Its lowest bit picks the sign and the bits above
    // it the kind of height.
    uint32_t h = (uint32_t)c * 2654435761u ^ (uint32_t)r * 40503u;
    h ^= h >> 16;
    h *= 0x45d9f3bu;
    h ^= h >> 16;
    const float sign = (h & 1) ? -1.0f : 1.0f;
    switch ((h >> 1) % 3) {
    // From 65536 on, neighbouring floats are 1/128 apart, so these fractions get rounded and a
    // different order of operations shows in the last bits.
    case 0: return sign * (65536.0f + (float)(h % 4096) / 97.0f);
    case 1: return sign * (float)(h % 1000) * 1e-3f;
    default: return rough_height(c, r) * 300.0f;
    }
}

TEST(LodErrorPass, TheLoadersWholePassEqualsTheResumablePassOnAHarshField)
{
    const int32_t saved_mode = use_patch_meshes, saved_level = terrain_patch_level;
    use_patch_meshes = 1;
    for (int32_t v : {0, 1, 3, 4}) {
        terrain_patch_level = v;
        test_terrain whole(7, 1.5f, harsh_height), pieces(7, 1.5f, harsh_height);
        for (test_terrain* f : {&whole, &pieces}) {
            f->t->detail_tolerance = 0.0025f;
            allocate_lod_errors(f->t);
        }
        compute_lod_errors(whole.t, lod_unlimited_budget);
        for (int k = 0; k < 1000000 && pieces.t->lod_work.completed != 1; k++) compute_lod_errors(pieces.t, 8000);
        ASSERT_EQ(whole.t->lod_work.completed, 1);
        ASSERT_EQ(pieces.t->lod_work.completed, 1);
        std::vector<float> a = radii(whole.t), b = radii(pieces.t);
        // Comparing bytes also works for radii that are NaN, which would be unequal to themselves
        // as floats.
        ASSERT_EQ(memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "patch level " << v;
    }
    use_patch_meshes = saved_mode;
    terrain_patch_level = saved_level;
}

// On flat ground no triangle deviates, so the radii come from the node sizes and the nesting
// alone. They are stored squared: a leaf spans 2 x 2 ft, its half diagonal is 1.414 and the stored
// value 2.
TEST(LodErrorPass, FlatFieldRadiiAreTheNestedHalfDiagonals)
{
    test_terrain flat(3, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    allocate_lod_errors(flat.t);
    flat.t->detail_tolerance = 0.01f;
    int32_t saved = use_patch_meshes;
    use_patch_meshes = 0;
    compute_lod_errors(flat.t, lod_unlimited_budget);
    use_patch_meshes = saved;
    // Level L: (E / sqrt 2 / 2^L)^2 with E = 16.
    float leaf = 16.0f * 0.70710678f / 8.0f;
    EXPECT_FLOAT_EQ(flat.t->node_errors[lod_node_index(3, 0, 0)], leaf * leaf);
    // Level L - 1 is held up by its neighbours: (leaf + E 1.58268 / 2^L)^2.
    float nested = leaf + 16.0f * 1.5826829f / 8.0f;
    // Node (1, 1) of the 4 x 4 nodes on this level lies inside the field and has neighbours on all
    // sides. The sum is 1.414 + 3.165 = 4.580, squared about 20.97.
    EXPECT_NEAR(flat.t->node_errors[lod_node_index(2, 1, 1)], nested * nested, 1e-3f);
}

TEST(TriangleDeviation, FindsTheLargestOffsetAndResumesByRows)
{
    test_terrain field(3, 1.0f, [](int32_t c, int32_t r) { return (c == 2 && r == 1) ? 5.0f : 0.0f; });
    terrain* t = field.t;
    t->lod_work.running_maximum = 0.0f;
    t->lod_work.budget = lod_unlimited_budget;
    // The right angle is at (0, 0) and the legs run to x = 8 and z = 8, so the triangle holds
    // elements with c + r up to 8, including the spike at (2, 1). The result 1 means finished, 0
    // means stopped by the budget.
    EXPECT_EQ(triangle_deviation(t, 0, 0, 8, 8), 1);
    EXPECT_FLOAT_EQ(t->lod_work.running_maximum, 5.0f);

    // Budget spent: 10 at the call and n - r - 1 per row, so with 11 units
    // the first row (7 more) runs and then it stops.
    t->lod_work.running_maximum = 0.0f;
    t->lod_work.budget = 11;
    EXPECT_EQ(triangle_deviation(t, 8, 8, 0, 0), 0);
    EXPECT_EQ(t->lod_work.triangle_row, 1);
    // Only the budget is refilled: triangle_row still says 1, so the next call goes on there and
    // sets it back to 0 when the triangle is done.
    t->lod_work.budget = lod_unlimited_budget;
    EXPECT_EQ(triangle_deviation(t, 8, 8, 0, 0), 1);
    EXPECT_EQ(t->lod_work.triangle_row, 0);
    EXPECT_FLOAT_EQ(t->lod_work.running_maximum, 0.0f);  // (2, 1) is not under this triangle
}

TEST(TriangleDeviation, MatchesEveryTermTakenOneByOneBitForBit)
{
    // Bumpy heights with a few large spikes, on triangles of every
    // orientation and of sizes around the four-at-a-time step, against the
    // plain loop over the triangle's elements.
    test_terrain field(6, 1.0f, [](int32_t c, int32_t r) {
        const float spike = (c * 37 + r * 11) % 97 == 0 ? 40.0f : 0.0f;
        return 0.37f * (float)((c * 13 + r * 29) % 17) - 0.011f * (float)(c * r % 23) + spike;
    });
    terrain* t = field.t;
    const int32_t stride = t->n;
    // Rows hold from n + 1 elements down to 1, so the sizes give full groups of four as well as
    // remainders of one, two and three. The largest, 64, still fits the 129 elements per side.
    for (int32_t n : {1, 3, 4, 5, 7, 8, 9, 15, 16, 31, 64})
        for (int32_t corner = 0; corner < 4; corner++) {
            // Bit 0 of the corner puts the right angle at x = 64 and bit 1 at z = 64, with the
            // legs pointing back toward 0, so both step directions are covered on each axis.
            const int32_t x = corner & 1 ? 64 : 0, z = corner & 2 ? 64 : 0;
            const int32_t x2 = corner & 1 ? x - n : x + n, z2 = corner & 2 ? z - n : z + n;
            const float* h = t->heights;
            const float h0 = h[z * stride + x];
            const float dx = h[z * stride + x2] - h0, dz = h[z2 * stride + x] - h0;
            const float inverse = (float)(1.0 / (double)n);
            float expected = 0.0f;
            for (int32_t r = 0; r <= n; r++) {
                const int32_t rz = z2 > z ? z + r : z - r;
                for (int32_t c = 0; c <= n - r; c++) {
                    const int32_t cx = x2 > x ? x + c : x - c;
                    // The order of the float operations matters here: the row's height is formed
                    // first, then the column's part is added, each multiplied by the rounded
                    // inverse. Regrouping them could change the last bit and fail the comparison.
                    const float plane = h0 + dz * (float)r * inverse;
                    const float d = std::fabs(h[rz * stride + cx] - (plane + dx * (float)c * inverse));
                    if (d > expected) expected = d;
                }
            }
            t->lod_work.running_maximum = 0.0f;
            t->lod_work.triangle_row = 0;
            t->lod_work.budget = lod_unlimited_budget;
            ASSERT_EQ(triangle_deviation(t, x, z, x2, z2), 1);
            uint32_t got, want;
            memcpy(&got, &t->lod_work.running_maximum, 4);
            memcpy(&want, &expected, 4);
            EXPECT_EQ(got, want) << "size " << n << " corner " << corner;
        }
}

TEST(PatchMesh, TriangleCountsUnstitchedAndStitched)
{
    static uint32_t indices[patch_max_triangles * 3];
    for (int32_t v = 0; v <= patch_max_level; v++) {
        const int32_t n = 1 << v;
        for (int32_t mask = 0; mask < patch_masks; mask++) {
            int32_t edges = __builtin_popcount(mask);
            int32_t count = patch_triangles(v, mask, indices);
            // A patch has (2n)^2 squares of two triangles each. A stitched edge drops n midpoints
            // and loses one triangle for each: with n = 2 and two stitched edges, 32 - 4 = 28.
            EXPECT_EQ(count, 8 * n * n - edges * n) << v << " " << mask;
            // Every triangle is non-degenerate and uses no dropped midpoint.
            const int32_t w = 2 * n + 1;
            for (int32_t k = 0; k < 3 * count; k++) {
                int32_t c = indices[k] % w, r = indices[k] / w;
                ASSERT_LT(indices[k], (uint32_t)(w * w));
                // Mask bits 1, 2, 4 and 8 stand for the first row, first column, last row and last
                // column. A coarser neighbour has only every second vertex along the shared edge,
                // so using an odd one here could open a crack.
                if ((mask & 1) && r == 0) {
                    EXPECT_EQ(c % 2, 0);
                }
                if ((mask & 2) && c == 0) {
                    EXPECT_EQ(r % 2, 0);
                }
                if ((mask & 4) && r == w - 1) {
                    EXPECT_EQ(c % 2, 0);
                }
                if ((mask & 8) && c == w - 1) {
                    EXPECT_EQ(r % 2, 0);
                }
            }
            // The triangles cover the unit square: their areas add up to it.
            double area = 0;
            for (int32_t k = 0; k < count; k++) {
                double p[3][2];
                for (int e = 0; e < 3; e++) p[e][0] = indices[3 * k + e] % w, p[e][1] = indices[3 * k + e] / w;
                // Half the absolute cross product, so the winding does not matter. Corners are
                // whole numbers, which keeps the sum exact; for n = 2 it must be 16, and a hole or
                // an overlap alone would change it.
                area += std::fabs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1])) / 2;
            }
            EXPECT_DOUBLE_EQ(area, (double)(w - 1) * (w - 1));
        }
    }
}

} // namespace
