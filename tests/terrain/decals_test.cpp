/*
 * Checks a terrain's decals, their sorting into an 8 by 8 grid of buckets and the vertex buffers
 * made from them, against a slow model and hand-computed numbers. An insert, delete or replace
 * changes the decal list and the bucket lists at once; rebuild_changed_buckets then brings the
 * texture groups, the recent list and the GL uploads up to date. Buckets hold decal indices, so an
 * edit in the middle needs decal_shift_indices as well: before an insert, after a delete. GL calls
 * land in a shared recorder, which a test clears just before the step whose calls it counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "terrain/decal_entries.h"
#include "terrain/decals.h"
#include "tests/terrain/console_capture.h"
#include "tests/render/gl_recorder.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

float flat(int32_t, int32_t)
{
    return 0.0f;
}

// Reads the elements as int32_t, so it suits the bucket lists, the recent list and query results,
// but not the group arrays, which hold decal_group.
std::vector<int32_t> items(const growable_array* a)
{
    const int32_t* p = (const int32_t*)a->items;
    return std::vector<int32_t>(p, p + a->count);
}

// The buckets computed the plain way from every decal's bounding box.
std::vector<std::set<int32_t>> brute_buckets(const terrain* t)
{
    std::vector<std::set<int32_t>> out(decal_buckets);
    for (int32_t i = 0; i < decal_count(t); i++) {
        const decal& d = *decal_at(t, i);
        // Half the width and depth of the box around the turned rectangle. At angle 0 the size
        // runs along z and size times aspect along x: size 4 with aspect 0.5 gives hx = 1 and hz =
        // 2.
        double hx = std::fabs(d.sin_angle * d.size / 2) + std::fabs(d.cos_angle * d.aspect * d.size / 2);
        double hz = std::fabs(d.cos_angle * d.size / 2) + std::fabs(d.sin_angle * d.aspect * d.size / 2);
        // Clamping puts whatever lies beyond the field into the edge buckets: with an extent of
        // 256, v = 32 gives cell 1, v = -300 gives 0, and v = 500 gives 15 before the clamp and 7
        // after it.
        auto cell = [&](double v) { return (int)std::clamp(std::floor(v * 8 / t->extent), 0.0, 7.0); };
        for (int r = cell(d.z - hz); r <= cell(d.z + hz); r++)
            for (int c = cell(d.x - hx); c <= cell(d.x + hx); c++) out[r * 8 + c].insert(i);
    }
    return out;
}

class Decals : public ::testing::Test {
protected:
    test_terrain field{6, 2.0f, flat}; // 256 feet a side: buckets of 32 feet

    // The recorder outlives a single test, so it is emptied before the buffers are made. The
    // buffers must exist before a test rebuilds, as the rebuild uploads into them.
    void SetUp() override
    {
        recorder().clear();
        create_decal_buffers(field.t);
    }

    // The aspect is fixed at 0.5, so a decal is half as wide as it is long; the tests' expected
    // edges rely on this.
    decal at(float x, float z, float angle = 0.3f, float size = 6.0f, texture_id colour = 1, texture_id normal = 0)
    {
        return make_decal(colour, normal, 0, x, z, angle, size, 0.5f);
    }

    // The ASSERT macros leave only this helper when they fail; the calling test goes on with its
    // next step.
    void expect_buckets_match()
    {
        std::vector<std::set<int32_t>> expected = brute_buckets(field.t);
        for (int b = 0; b < decal_buckets; b++) {
            std::vector<int32_t> got = items(&field.t->decals.buckets[b]);
            ASSERT_TRUE(std::is_sorted(got.begin(), got.end())) << b;
            ASSERT_EQ(std::set<int32_t>(got.begin(), got.end()), expected[b]) << "bucket " << b;
            // A set drops duplicates, so only the comparison of sizes shows an index that is
            // listed twice in one bucket.
            ASSERT_EQ(got.size(), expected[b].size()) << "bucket " << b;
        }
    }
};

// The fixed seed makes a failure repeatable. Centres may lie up to 20 feet outside the field and
// sizes reach 50 feet, so decals cover several buckets and hang over the edges.
TEST_F(Decals, BucketsFollowABruteForceModelUnderEdits)
{
    std::mt19937 random(21);
    std::uniform_real_distribution<float> place(-20.0f, 276.0f), angle(-3.2f, 3.2f), size(0.5f, 50.0f);
    for (int step = 0; step < 600; step++) {
        const int32_t count = decal_count(field.t);
        decal d = at(place(random), place(random), angle(random), size(random));
        // With no decals there is nothing to delete or replace, so an empty list forces an append.
        int action = count == 0 ? 0 : (int)(random() % 4);
        int32_t i = count ? (int32_t)(random() % count) : 0;
        switch (action) {
        case 0: // append
            decal_insert(field.t, d, count);
            break;
        case 1: // insert in the middle, as the editor does
            // The indices from i up must move before the insert; done afterwards, the shift would
            // also move the new decal's own index.
            decal_shift_indices(field.t, i, +1);
            decal_insert(field.t, d, i);
            break;
        case 2:
            // The index has to leave the lists before the higher ones close the gap. Deleting 2 of
            // five decals turns 3 and 4 into 2 and 3.
            decal_delete(field.t, i);
            decal_shift_indices(field.t, i, -1);
            break;
        case 3:
            decal_replace(field.t, d, i);
            break;
        }
        if (step % 25 == 0) expect_buckets_match();
    }
    expect_buckets_match();
    // A rebuild from nothing must give the same lists as the 600 single edits.
    rebuild_decal_buckets(field.t);
    expect_buckets_match();
}

TEST_F(Decals, AStraddlingDecalIsInBothBucketsAndOneOutsideInTheEdgeBucket)
{
    // Two feet wide at angle 0, it reaches from x = 31 to x = 33, while z = 8 to 12 stays in row
    // 0.
    decal_insert(field.t, at(32.0f, 10.0f, 0.0f, 4.0f), 0);   // across the border of columns 0 and 1
    decal_insert(field.t, at(-300.0f, 500.0f, 0.0f, 4.0f), 1); // beyond the field
    EXPECT_EQ(items(&field.t->decals.buckets[0]), std::vector<int32_t>{0});
    EXPECT_EQ(items(&field.t->decals.buckets[1]), std::vector<int32_t>{0});
    EXPECT_EQ(items(&field.t->decals.buckets[7 * 8 + 0]), std::vector<int32_t>{1});
}

TEST_F(Decals, AreaQueries)
{
    std::mt19937 random(4);
    std::uniform_real_distribution<float> place(0.0f, 256.0f);
    for (int k = 0; k < 300; k++) decal_insert(field.t, at(place(random), place(random)), k);
    // One bucket: the bucket's own list.
    EXPECT_EQ(decals_in_area(field.t, 40, 40, 60, 60), &field.t->decals.buckets[1 * 8 + 1]);
    struct area {
        float x0, z0, x1, z1;
    };
    // In turn: columns 1 to 3 of row 1, the whole field, an area that sticks out on two sides, and
    // one with x0 greater than x1. The last gives columns 1 to 0, so the answer must be empty.
    for (area a : {area{40, 40, 100, 60}, area{0, 0, 255, 255}, area{-50, 100, 70, 300}, area{33, 1, 31, 70}}) {
        std::set<int32_t> expected;
        std::vector<std::set<int32_t>> buckets = brute_buckets(field.t);
        auto cell = [](float v) { return (int)std::clamp(std::floor(v * 8 / 256.0f), 0.0f, 7.0f); };
        for (int r = cell(a.z0); r <= cell(a.z1); r++)
            for (int c = cell(a.x0); c <= cell(a.x1); c++) expected.insert(buckets[r * 8 + c].begin(), buckets[r * 8 + c].end());
        std::vector<int32_t> got = items(decals_in_area(field.t, a.x0, a.z0, a.x1, a.z1));
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
        // A decal that lies in several of the buckets may appear only once in the answer, in
        // ascending order of index.
        EXPECT_EQ(std::vector<int32_t>(expected.begin(), expected.end()), got) << a.x0 << "," << a.z0;
    }
}

TEST_F(Decals, RecentListRules)
{
    // The rebuild after this insert sets the count of recent appends to 0, the state from which
    // the next three are counted.
    decal_insert(field.t, at(10, 10), 0);
    rebuild_changed_buckets(field.t);
    EXPECT_EQ(field.t->decals.recent_count, 0);
    for (int k = 0; k < 3; k++) decal_insert(field.t, at(20.0f + k, 10), decal_count(field.t));
    EXPECT_EQ(field.t->decals.recent_count, 3);
    rebuild_changed_buckets(field.t);
    EXPECT_EQ(items(&field.t->decals.recent), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(field.t->decals.recent_count, 0);

    // A change anywhere but the end spoils the recent list until the next rebuild.
    for (int what = 0; what < 3; what++) {
        // Raises the count to 1 first, so each of the three edits below has a running count to
        // spoil.
        decal_insert(field.t, at(30, 10), decal_count(field.t));
        if (what == 0) {
            decal_shift_indices(field.t, 1, 1);
            decal_insert(field.t, at(40, 10), 1);
        } else if (what == 1) {
            decal_delete(field.t, 0);
            decal_shift_indices(field.t, 0, -1);
        } else {
            decal_replace(field.t, at(50, 50), 0);
        }
        // An append after the spoiling edit must not start the count again: it stays at -1 until
        // the rebuild.
        decal_insert(field.t, at(60, 10), decal_count(field.t));
        EXPECT_EQ(field.t->decals.recent_count, -1) << what;
        rebuild_changed_buckets(field.t);
        EXPECT_EQ(field.t->decals.recent.count, 0) << what;
        EXPECT_EQ(field.t->decals.recent_groups.count, 0) << what;
        EXPECT_EQ(field.t->decals.recent_count, 0);
    }
}

TEST_F(Decals, HiddenDecalsStayOutOfTheBuckets)
{
    // While decals are hidden, edits reach the decal list alone. By x the list goes 10, then 12
    // 10, then 12 14, and the delete leaves 14. No indices are shifted, since the buckets hold
    // none.
    field.t->decals_hidden = 1;
    decal_insert(field.t, at(10, 10), 0);
    decal_insert(field.t, at(12, 10), 0);
    decal_replace(field.t, at(14, 10), 1);
    decal_delete(field.t, 0);
    EXPECT_EQ(decal_count(field.t), 1);
    EXPECT_FLOAT_EQ(decal_at(field.t, 0)->x, 14.0f);
    for (int b = 0; b < decal_buckets; b++) EXPECT_EQ(field.t->decals.buckets[b].count, 0);
    field.t->decals_hidden = 0;
    rebuild_decal_buckets(field.t);
    EXPECT_EQ(items(&field.t->decals.buckets[0]), std::vector<int32_t>{0});
    // One bit for each of the 64 buckets: a full rebuild marks them all for upload and leaves no
    // recent list.
    EXPECT_EQ(field.t->decals.changed_buckets, ~(uint64_t)0);
    EXPECT_EQ(field.t->decals.recent_count, -1);
}

TEST_F(Decals, OutOfRangeIndicesChangeNothing)
{
    decal_insert(field.t, at(10, 10), 0);
    // Made after the valid insert, so it sees just the four refused calls. With one decal, an
    // insert may use index 0 or 1, but a delete or replace only 0.
    console_capture capture;
    decal_insert(field.t, at(10, 10), 2);
    decal_insert(field.t, at(10, 10), -1);
    decal_delete(field.t, 1);
    decal_replace(field.t, at(10, 10), 1);
    EXPECT_EQ(capture.lines().size(), 4u);
    EXPECT_NE(capture.text().find("Out of range decal index"), std::string::npos);
    EXPECT_EQ(decal_count(field.t), 1);
}

TEST_F(Decals, RunsOfOneColourTextureTakeTheirFirstDecalsMaps)
{
    decal_insert(field.t, at(10, 10, 0, 4, 7, 70), 0);
    decal_insert(field.t, at(11, 10, 0, 4, 7, 71), 1);
    decal_insert(field.t, at(12, 10, 0, 4, 8, 80), 2);
    decal_insert(field.t, at(13, 10, 0, 4, 7, 72), 3);
    rebuild_changed_buckets(field.t);
    // Colours 7 7 8 7 give three groups, not two: only neighbours in the list are joined, so the
    // order of the decals is kept. The second decal's normal map, 71, appears nowhere, because its
    // run uses 70 from the first.
    const decal_group* g = (const decal_group*)field.t->decals.bucket_groups[0].items;
    ASSERT_EQ(field.t->decals.bucket_groups[0].count, 3);
    EXPECT_EQ(g[0].count, 2);
    EXPECT_EQ(g[0].colour, 7);
    EXPECT_EQ(g[0].normal, 70);
    EXPECT_EQ(g[1].count, 1);
    EXPECT_EQ(g[1].colour, 8);
    EXPECT_EQ(g[2].count, 1);
    EXPECT_EQ(g[2].normal, 72);
}

TEST_F(Decals, QuadsAreTwoTrianglesWithTheirCornersAtMinusOne)
{
    decal d = at(100, 50, 0.0f, 4.0f); // 2 feet across, 4 along z
    // Gives each corner its own texture coordinates, so a swapped corner shows up.
    for (int k = 0; k < 4; k++) d.corners[k][0] = 0.1f * k, d.corners[k][1] = 0.2f * k;
    decal_insert(field.t, d, 0);
    growable_array list = {};
    array_init(&list, sizeof(int32_t), 1);
    int32_t zero = 0;
    array_append(&list, &zero);
    // Six vertices of five floats each: x, y, z and two texture coordinates, 120 bytes a quad.
    float v[30];
    write_decal_quads(field.t, (uint8_t*)v, &list, 0, 1);
    array_free(&list);
    // P0 = (99, 48), P1 = (101, 48), P2 = (101, 52), P3 = (99, 52).
    const float expected[6][3] = {{99, 48, 0}, {101, 48, 1}, {99, 52, 3}, {99, 52, 3}, {101, 48, 1}, {101, 52, 2}};
    // The third number of a row names the corner. The triangles are 0 1 3 and 3 1 2, which share
    // the edge between corners 1 and 3.
    for (int k = 0; k < 6; k++) {
        EXPECT_NEAR(v[5 * k + 0], expected[k][0], 1e-5) << k;
        EXPECT_EQ(v[5 * k + 1], -1.0f);
        EXPECT_NEAR(v[5 * k + 2], expected[k][1], 1e-5) << k;
        int corner = (int)expected[k][2];
        EXPECT_FLOAT_EQ(v[5 * k + 3], 0.1f * corner);
        EXPECT_FLOAT_EQ(v[5 * k + 4], 0.2f * corner);
    }
}

TEST_F(Decals, LargeUploadsGoInChunksOf1024)
{
    // The centres run from x = 5 to just under 7.5, so all 2500 quads fall into bucket 0 and make
    // one large upload.
    for (int k = 0; k < 2500; k++) decal_insert(field.t, at(5.0f + k * 0.001f, 5.0f, 0.0f, 1.0f), k);
    rebuild_decal_buckets(field.t); // as the loader does: no recent list
    recorder().clear();
    rebuild_changed_buckets(field.t);
    std::vector<gl_call> data = recorder().named("BufferData"), parts = recorder().named("BufferSubData");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].args[1], 2500 * 120);
    EXPECT_EQ(data[0].args[2], 0); // storage first, the quads in pieces
    // 2500 quads split into 1024, 1024 and 452, at 120 bytes each.
    const double offsets[3] = {0, 1024 * 120, 2048 * 120}, sizes[3] = {1024 * 120, 1024 * 120, 452 * 120};
    ASSERT_EQ(parts.size(), 3u);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(parts[k].args[1], offsets[k]);
        EXPECT_EQ(parts[k].args[2], sizes[k]);
    }
    // Every quad landed at its place in the bucket's buffer.
    const std::vector<unsigned char>& stored = recorder().buffers[field.t->decals.bucket_buffers[0]];
    ASSERT_EQ(stored.size(), 2500u * 120);
    // Looks at both ends and on either side of the piece borders, where a wrong offset would show.
    for (int k : {0, 1023, 1024, 2048, 2499}) {
        float x;
        memcpy(&x, stored.data() + (size_t)k * 120, sizeof x);
        // The first vertex is on the left edge: size 1 times aspect 0.5 is half a foot wide, so it
        // lies 0.25 left of the centre.
        EXPECT_NEAR(x, 5.0f + k * 0.001f - 0.25f, 1e-4) << k;
    }

    // A small bucket is one static upload, and so is the recent decal;
    // untouched buckets upload nothing.
    decal_insert(field.t, at(200, 200), decal_count(field.t));
    recorder().clear();
    rebuild_changed_buckets(field.t);
    data = recorder().named("BufferData");
    // One upload is for bucket 54, as 200 / 32 gives row and column 6, and the other is for the
    // recent list.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].args[1], 120);
    EXPECT_EQ(recorder().buffers[field.t->decals.bucket_buffers[6 * 8 + 6]].size(), 120u);
    EXPECT_EQ(recorder().buffers[field.t->decals.recent_buffer].size(), 120u);
    EXPECT_EQ(recorder().named("BufferSubData").size(), 0u);
}

TEST_F(Decals, BuffersCarryPositionsAndTextureCoordinates)
{
    uint32_t vertex_array, buffer;
    recorder().clear();
    create_decal_buffers(&vertex_array, &buffer);
    EXPECT_NE(vertex_array, 0u);
    EXPECT_NE(buffer, 0u);
    std::vector<gl_call> pointers = recorder().named("VertexAttribPointer");
    ASSERT_EQ(pointers.size(), 2u);
    // The stride of 20 bytes is the five floats of a vertex: the position at byte 0, the texture
    // coordinates after it at byte 12. This must agree with what write_decal_quads writes.
    EXPECT_EQ(pointers[0].args, (std::vector<double>{0, 3, GL_FLOAT, GL_FALSE, 20, 0}));
    EXPECT_EQ(pointers[1].args, (std::vector<double>{8, 2, GL_FLOAT, GL_FALSE, 20, 12}));
}

TEST_F(Decals, ChangesMarkThePyramidLevelsUnderThem)
{
    terrain* t = field.t;
    t->pyramid_level_count = 3;
    t->pyramid[0] = pyramid_level{0, 0, 0, 0, 0, 64, 0};   // elements 0 .. 64
    t->pyramid[1] = pyramid_level{0, 0, 0, 64, 64, 64, 0}; // 64 .. 128
    t->pyramid[2] = pyramid_level{0, 0, 0, 0, 0, 128, 0};
    decal_insert(t, at(20, 20, 0, 4), 0); // elements 9 .. 11
    // Bit 1 means dirty. The second level begins at element 64, far from this decal, so it stays
    // clear.
    EXPECT_EQ(t->pyramid[0].flags, 1u);
    EXPECT_EQ(t->pyramid[1].flags, 0u);
    EXPECT_EQ(t->pyramid[2].flags, 1u);
    rebuild_changed_buckets(t);
    EXPECT_EQ(t->pyramid[0].flags, 2u); // dirty became re-render pending
    EXPECT_EQ(t->pyramid[1].flags, 0u);
    // A decal touching the shared corner (element 64, 64) marks both levels.
    decal_insert(t, at(128, 130, 0, 2), 1);
    // Tests the dirty bit alone, since the first level may still carry bit 2 from the rebuild
    // above.
    EXPECT_EQ(t->pyramid[0].flags & 1, 1u);
    EXPECT_EQ(t->pyramid[1].flags & 1, 1u);
}

} // namespace
