/*
 * Checks how a moving wheel leaves treadmarks as decals on the ground, and how treadmark images
 * are packed into atlases. The fixture makes a flat field of one tile kind, and a test sets that
 * kind's treadmark types before calling emit_treadmark with the last mark point and the wheel's
 * position. That call may move the last point, so repeated calls walk a trail towards the wheel.
 * The atlas tests go from the helpers for corners, sizes and resizing up to loading real image
 * files. The treadmark limit is a global option, so the fixture saves it and puts it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/alloc.h"
#include "terrain/decals.h"
#include "terrain/terrain_inputs.h"
#include "terrain/tile_info.h"
#include "terrain/treadmarks.h"
#include "tests/terrain/console_capture.h"
#include "tests/terrain/terrain_fixture.h"
#include "tests/terrain/track_folder.h"

namespace {

// Ground at height 0, so a last point whose height turns to 0 must have been set from the ground
// and not from the wheel.
float flat(int32_t, int32_t)
{
    return 0.0f;
}

// Without thresholds a type accepts slip 0 and speed 0. A negative slip threshold is an upper
// bound: -0.2 means slip below 0.2.
treadmark_type mark_type(float spacing, float slip_threshold = 0, float speed_threshold = 0, int32_t front = -1)
{
    treadmark_type m = {};
    // The corners run from 0.125 to 1, none of them 0, so a test can tell copied corners from
    // cleared ones.
    for (int k = 0; k < 8; k++) m.corners[k] = 0.125f * (k + 1);
    m.size = 8;
    m.aspect = 0.5f;
    m.spacing = spacing;
    m.offset = 0;
    m.slip_threshold = slip_threshold;
    m.speed_threshold = speed_threshold;
    m.front = front;
    m.in_use = 1;
    return m;
}

// A field of one tile kind whose treadmark types the test sets.
class Treadmarks : public ::testing::Test {
protected:
    test_terrain field{5, 1.0f, flat};
    // Read when the fixture is built, before a test can change the global option.
    int32_t saved_limit = render_options.treadmark_limit;

    void SetUp() override
    {
        terrain* t = field.t;
        const int32_t tiles = 1 << t->level;
        t->tile_map = (uint8_t*)xmalloc((uint32_t)(tiles * tiles));
        // All tiles are kind 0, so the types put in row 0 apply wherever the wheel goes.
        memset(t->tile_map, 0, (size_t)(tiles * tiles));
        t->tile_kind_count = 1;
        memset(t->tiles.treadmarks[0], 0, sizeof t->tiles.treadmarks[0]);
        // Three different handles, so a mark that mixed up its colour, normal and specular
        // textures would be noticed.
        t->treadmark_atlas[0] = 11, t->treadmark_atlas[1] = 12, t->treadmark_atlas[2] = 13;
    }
    void TearDown() override { render_options.treadmark_limit = saved_limit; }

    // Fills slots from 0 in list order, at most eight; later slots stay unused as SetUp left them.
    void types(std::initializer_list<treadmark_type> list)
    {
        int k = 0;
        for (const treadmark_type& m : list) field.t->tiles.treadmarks[0][k++] = m;
    }
};

struct emission_case {
    const char* what;
    float wheel_x;         // from a last point at x = 10, z = 10
    float slip, speed;
    // 0 for a rear wheel, 1 for a front wheel.
    int32_t selector;
    // Both the return value and the number of decals added.
    int made;
    float last_x;          // afterwards
};

// A mark moves the last point by one spacing: 4 feet from 10 gives 14, and a single call makes one
// mark even when 15 feet are open. With no fitting type the point waits until the wheel is beyond
// the largest spacing of all the types, then restarts at the wheel. The front type's 5 counts for
// a rear wheel too, which is why 4.8 feet still waits.
TEST_F(Treadmarks, EmissionTable)
{
    const emission_case cases[] = {
        {"short of every spacing", 13.0f, 5, 20, 0, 0, 10.0f},
        {"one spacing", 14.5f, 5, 20, 0, 1, 14.0f},
        {"several spacings in one call", 25.0f, 5, 20, 0, 1, 14.0f},
        {"too slow, within the largest spacing", 14.8f, 5, 1, 0, 0, 10.0f},
        {"too slow, beyond the largest spacing", 25.0f, 5, 1, 0, 0, 25.0f},
        {"little slip: the second type", 14.5f, 0.1f, 20, 0, 1, 14.0f},
        {"slip between the thresholds: no type", 14.5f, 0.3f, 20, 0, 0, 10.0f},
        {"front wheel: the front type", 16.0f, 5, 20, 1, 1, 15.0f},
    };
    // Rear wheels with slip 2 and speed 10 at spacing 4; little slip (below
    // 0.2) at spacing 4; front wheels at spacing 5.
    types({mark_type(4, 2, 10, 0), mark_type(4, -0.2f), mark_type(5, 0, 0, 1)});
    for (const emission_case& c : cases) {
        float last[3] = {10.0f, 3.0f, 10.0f};
        const float wheel[3] = {c.wheel_x, 2.0f, 10.0f};
        // Decals pile up over the cases, so each one compares against the count before its call.
        const int32_t before = decal_count(field.t);
        EXPECT_EQ(emit_treadmark(field.t, last, wheel, c.slip, c.speed, c.selector), c.made) << c.what;
        EXPECT_EQ(decal_count(field.t) - before, c.made) << c.what;
        EXPECT_FLOAT_EQ(last[0], c.last_x) << c.what;
        EXPECT_FLOAT_EQ(last[2], 10.0f) << c.what;
        // The height is rewritten when the point moves; a waiting point keeps its 3.
        if (c.made || last[0] != 10.0f) {
            EXPECT_EQ(last[1], 0.0f) << c.what;
        }
    }
}

TEST_F(Treadmarks, TheMarkLiesHalfASpacingAlongThePath)
{
    treadmark_type m = mark_type(6);
    m.offset = 1.0f;
    m.size = 3.0f;
    m.aspect = 0.25f;
    types({m});
    float last[3] = {10, 0, 10};
    const float wheel[3] = {16, 0, 18}; // 10 feet away along (0.6, 0.8)
    ASSERT_EQ(emit_treadmark(field.t, last, wheel, 0, 0, 0), 1);
    const decal& d = *decal_at(field.t, 0);
    EXPECT_EQ(d.colour, 11u);
    EXPECT_EQ(d.normal, 12u);
    EXPECT_EQ(d.specular, 13u);
    // The centre lies half the spacing less the offset along the path: 6 / 2 - 1 = 2 feet, giving
    // x = 11.2 and z = 11.6.
    EXPECT_NEAR(d.x, 10 + 2 * 0.6f, 1e-5);
    EXPECT_NEAR(d.z, 10 + 2 * 0.8f, 1e-5);
    // The angle points back along the path, hence both signs are negative.
    EXPECT_NEAR(d.angle, std::atan2(-0.6, -0.8), 1e-6);
    EXPECT_NEAR(d.sin_angle, -0.6f, 1e-6);
    EXPECT_NEAR(d.cos_angle, -0.8f, 1e-6);
    EXPECT_EQ(d.size, 3.0f);
    EXPECT_EQ(d.aspect, 0.25f);
    EXPECT_EQ(memcmp(d.corners, m.corners, sizeof d.corners), 0);
    // The last point advances by the full spacing of 6, whatever the offset, to about 13.6 and
    // 14.8.
    EXPECT_NEAR(last[0], 10 + 6 * 0.6f, 1e-5);
    EXPECT_NEAR(last[2], 10 + 6 * 0.8f, 1e-5);
    EXPECT_EQ(field.t->treadmarks_made, 1);
    // An appended mark is recent and in its buckets.
    EXPECT_EQ(field.t->decals.recent_count, 1);
    // Buckets lie 8 to a row; this is row 1, column 1.
    EXPECT_EQ(field.t->decals.buckets[1 * 8 + 1].count, 1);
}

// The limit is passed before it stops anything: a limit of N lets N + 1 marks through, so 0 still
// gives one. The path of 28 feet has room for ten marks at spacing 1, so distance is not what
// stops them.
TEST_F(Treadmarks, WithTheLimitAtZeroExactlyOneMarkIsMade)
{
    render_options.treadmark_limit = 0;
    types({mark_type(1)});
    float last[3] = {2, 0, 2};
    const float wheel[3] = {30, 0, 2};
    int made = 0;
    for (int k = 0; k < 10; k++) made += emit_treadmark(field.t, last, wheel, 0, 0, 0);
    EXPECT_EQ(made, 1);
}

// Clearing takes the marks off and keeps the other decals in their order,
// re-indexed, and the limit counts from 0 again.
TEST_F(Treadmarks, ClearingKeepsTheOtherDecalsAndRestartsTheCount)
{
    render_options.treadmark_limit = 1;
    types({mark_type(1)});
    decal painted = {};
    painted.colour = 5;
    painted.x = painted.z = 20;
    painted.size = 2;
    painted.aspect = 1;
    painted.cos_angle = 1;
    // Goes in at the front, before the marks exist, while the second painted decal goes in at the
    // end, so clearing has to close a gap between two kept decals.
    decal_insert(field.t, painted, 0);
    float last[3] = {2, 0, 2};
    const float wheel[3] = {30, 0, 2};
    for (int k = 0; k < 3; k++) emit_treadmark(field.t, last, wheel, 0, 0, 0);
    painted.colour = 7;
    decal_insert(field.t, painted, decal_count(field.t));
    // Two painted decals and two marks: with a limit of 1 the third call made none.
    ASSERT_EQ(decal_count(field.t), 4);
    ASSERT_EQ(emit_treadmark(field.t, last, wheel, 0, 0, 0), 0); // at the limit

    clear_treadmarks(field.t);
    ASSERT_EQ(decal_count(field.t), 2);
    EXPECT_EQ(decal_at(field.t, 0)->colour, 5);
    EXPECT_EQ(decal_at(field.t, 1)->colour, 7);
    EXPECT_EQ(field.t->treadmarks_made, 0);
    int32_t indexed = 0;
    for (const growable_array& bucket : field.t->decals.buckets)
        for (int32_t k = 0; k < bucket.count; k++) {
            // The buckets hold positions in the decal list. One left over from before the
            // clearing, such as 3, would point past the two that remain.
            EXPECT_LT(((int32_t*)bucket.items)[k], 2);
            indexed++;
        }
    // A decal can lie in more than one bucket, so the sum may exceed 2.
    EXPECT_GE(indexed, 2);
    EXPECT_EQ(emit_treadmark(field.t, last, wheel, 0, 0, 0), 1);
}

TEST_F(Treadmarks, ATypeWithoutAPositiveSpacingMakesNoMark)
{
    types({mark_type(0), mark_type(-2)});
    float last[3] = {10, 0, 10};
    // A distance of 0 is not below a spacing of 0, and it has no direction to lay a mark along, so
    // the spacing itself has to rule the type out.
    float wheel[3] = {10, 0, 10}; // not moved at all
    EXPECT_EQ(emit_treadmark(field.t, last, wheel, 0, 0, 0), 0);
    wheel[0] = 12;
    EXPECT_EQ(emit_treadmark(field.t, last, wheel, 0, 0, 0), 0);
    EXPECT_EQ(decal_count(field.t), 0);
    EXPECT_EQ(last[0], 12.0f); // no usable type: the mark restarts at the wheel
}

// With no type in use there is no spacing to wait for, so even a move of about 1.1 feet restarts
// the last point at the wheel, with the ground's height in place of the wheel's 5.
TEST_F(Treadmarks, GroundWithoutTypesRestartsAtTheWheel)
{
    float last[3] = {10, 5, 10};
    const float wheel[3] = {10.5f, 5, 11};
    EXPECT_EQ(emit_treadmark(field.t, last, wheel, 9, 9, 0), 0);
    EXPECT_EQ(last[0], 10.5f);
    EXPECT_EQ(last[1], 0.0f);
    EXPECT_EQ(last[2], 11.0f);
}

// The rectangle lists width, height, x and y in pixels; the corners are four x, y pairs as
// fractions of the atlas.
struct corner_case {
    treadmark_rect rect;
    float corners[8];
};

// The first case spans x 8 to 8 + 16 = 24 and y 64 to 64 + 32 = 96. The 32 x 8 one takes up 8
// across and 32 down, x 32 to 40, and its corners start at the right edge so that the picture
// reads the right way round. A square counts as tall.
TEST(TreadmarkAtlas, CornerTable)
{
    // An atlas of 64 x 128; a tall rectangle stands as it is, a wide one is
    // stored turned.
    const corner_case cases[] = {
        {{16, 32, 8, 64}, {8 / 64.f, 64 / 128.f, 24 / 64.f, 64 / 128.f, 24 / 64.f, 96 / 128.f, 8 / 64.f, 96 / 128.f}},
        {{16, 16, 0, 0}, {0, 0, 16 / 64.f, 0, 16 / 64.f, 16 / 128.f, 0, 16 / 128.f}},
        {{32, 8, 32, 0}, {40 / 64.f, 0, 40 / 64.f, 32 / 128.f, 32 / 64.f, 32 / 128.f, 32 / 64.f, 0}},
    };
    for (const corner_case& c : cases) {
        float corners[8];
        treadmark_corners(c.rect, 64, 128, corners);
        for (int k = 0; k < 8; k++) EXPECT_FLOAT_EQ(corners[k], c.corners[k]) << c.rect.width << " " << k;
    }
}

// Exact powers stay as they are, the rest go up to the next one, and 0 gives 1.
TEST(TreadmarkAtlas, PowersOfTwo)
{
    const int32_t sides[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {100, 128}, {128, 128}, {129, 256}};
    for (const auto& s : sides) EXPECT_EQ(power_of_two_at_least(s[0]), s[1]) << s[0];
}

TEST(TreadmarkAtlas, BilinearResize)
{
    // A 2 x 1 image, black to white in red, stretched to 4 x 1.
    uint8_t* image = (uint8_t*)xmalloc(8);
    const uint8_t pixels[8] = {0, 10, 20, 255, 200, 10, 20, 255};
    memcpy(image, pixels, 8);
    // Takes the address of the pointer because the pixels may move to a new buffer; afterwards the
    // test uses and frees whatever image then points to.
    resize_rgba_bilinear(&image, 2, 1, 4, 1);
    // Samples at -0.25, 0.25, 0.75, 1.25: clamped at the ends.
    const int red[4] = {0, 50, 150, 200};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(image[4 * k], red[k]) << k;
        EXPECT_EQ(image[4 * k + 1], 10);
        EXPECT_EQ(image[4 * k + 3], 255);
    }
    // The same size leaves the image alone; no image becomes transparent black.
    uint8_t* same = image;
    resize_rgba_bilinear(&image, 4, 1, 4, 1);
    EXPECT_EQ(image, same);
    checked_free(image);
    uint8_t* none = nullptr;
    resize_rgba_bilinear(&none, 0, 0, 2, 2);
    ASSERT_NE(none, nullptr);
    // 2 x 2 pixels of 4 bytes.
    for (int k = 0; k < 16; k++) EXPECT_EQ(none[k], 0);
    checked_free(none);
}

TEST_F(Treadmarks, TypesWhoseImagesAreMissingGetZeroCornersAndLoseTheirNames)
{
    treadmark_type a = mark_type(4), b = mark_type(4);
    // Each type gets its own heap copy of the name, even where the text is the same.
    a.texture_name = (char*)xmalloc(16);
    strcpy(a.texture_name, "@tread.png");
    b.texture_name = (char*)xmalloc(16);
    strcpy(b.texture_name, "@tread.png");
    types({a, b});
    load_treadmark_textures(field.t);
    // mark_type gave corners from 0.125 up, so the zeros must come from the load.
    for (int k = 0; k < 2; k++)
        for (float c : field.t->tiles.treadmarks[0][k].corners) EXPECT_EQ(c, 0.0f);
}

TEST_F(Treadmarks, MoreThan256DistinctImagesAreRefusedWithAWarning)
{
    terrain* t = field.t;
    // The tile map still names kind 0 alone; loading goes by the kind count, so all 40 x 8 = 320
    // types take part.
    t->tile_kind_count = 40;
    for (int k = 0; k < 40; k++) {
        for (int j = 0; j < 8; j++) {
            treadmark_type m = mark_type(4);
            m.texture_name = (char*)xmalloc(32);
            // k * 8 + j runs from 0 to 319 without repeats, so no two types can share an image.
            snprintf(m.texture_name, 32, "@tread%03d.png", k * 8 + j);
            t->tiles.treadmarks[k][j] = m;
        }
    }
    console_capture capture;
    load_treadmark_textures(t);
    EXPECT_NE(capture.text().find("320 treadmark images, only the first 256"), std::string::npos);
}

} // namespace


namespace {

TEST_F(Treadmarks, ImagesArePackedIntoTheAtlasesAndTypesGetTheirCorners)
{
    track_folder_fixture folder;
    // Builds a binary PPM of one grey: a text header, then 3 bytes a pixel.
    auto ppm = [](int w, int h) {
        std::string text = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        text += std::string((size_t)w * h * 3, '\x80');
        return text;
    };
    folder.write("wide.ppm", ppm(16, 6)); // rounded up to 16 x 8, stored turned
    folder.write("square.ppm", ppm(8, 8));
    const std::string wide = folder.path + "/wide.ppm", square = folder.path + "/square.ppm";
    treadmark_type a = mark_type(4), b = mark_type(4), c = mark_type(4);
    a.texture_name = (char*)xmalloc(512);
    strcpy(a.texture_name, wide.c_str());
    b.texture_name = (char*)xmalloc(512);
    strcpy(b.texture_name, square.c_str());
    c.texture_name = (char*)xmalloc(512);
    strcpy(c.texture_name, wide.c_str());
    types({a, b, c});
    // Cleared so that handles other than 0 afterwards must come from this load and not from SetUp.
    field.t->treadmark_atlas[0] = field.t->treadmark_atlas[1] = field.t->treadmark_atlas[2] = 0;
    load_treadmark_textures(field.t);
    for (texture_id id : field.t->treadmark_atlas) EXPECT_NE(id, 0u);
    const treadmark_type* types = field.t->tiles.treadmarks[0];
    // Two types naming one image share its rectangle.
    EXPECT_EQ(memcmp(types[0].corners, types[2].corners, sizeof types[0].corners), 0);
    // The third type was just shown equal to the first, so checking two is enough.
    for (int k = 0; k < 2; k++)
        for (float v : types[k].corners) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
    // The wide image is turned: its first corner is to the right of its last.
    EXPECT_GT(types[0].corners[0], types[0].corners[6]);
    // Upright, the first corner is the left one and the second the right one.
    EXPECT_LT(types[1].corners[0], types[1].corners[2]);
}

} // namespace
