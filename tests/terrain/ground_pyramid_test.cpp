// The ground texture pyramid: where levels go, how many steps a level takes,
// and what lands in its textures, on a real context.
#include "tests/terrain/gl_terrain_fixture.h"

namespace {

struct target_case {
    int32_t cell, side, n, origin;
};

TEST(PyramidTarget, OriginsAreQuarterMultiplesAroundTheViewerClampedIntoTheField)
{
    const target_case cases[] = {
        {100, 64, 257, 64},    // (100 + 8) - 108 % 16 - 32
        {120, 64, 257, 96},   // 128 - 0 - 32
        {-50, 64, 257, 0},     // off the field's low side
        {1000, 64, 257, 192},  // off the high side: N - 1 - S
        {40, 256, 257, 0},     // the whole-terrain level never moves
        {255, 256, 257, 0},
    };
    for (const target_case& c : cases) {
        test_terrain field(c.n == 257 ? 7 : 4, 1.0f, [](int32_t, int32_t) { return 0.0f; });
        terrain* t = field.t;
        pyramid_level p = {0, 0, 0, 0, 0, c.side, 0};
        t->viewer_cell[0] = c.cell;
        t->viewer_cell[1] = 0;
        int32_t tx, tz;
        pyramid_level_target(t, p, &tx, &tz);
        EXPECT_EQ(tx, c.origin) << c.cell << " " << c.side;
    }
}

TEST(PyramidTarget, ALevelIsOffCentreAQuarterOfItsSideAway)
{
    test_terrain field(7, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    terrain* t = field.t;
    pyramid_level p = {0, 0, 0, 64, 64, 64, 0};  // centre (96, 96)
    t->viewer_cell[1] = 96;
    t->viewer_cell[0] = 96 + 16;
    EXPECT_EQ(pyramid_level_off_centre(t, p), 0);
    t->viewer_cell[0] = 96 + 17;
    EXPECT_EQ(pyramid_level_off_centre(t, p), 1);
    t->viewer_cell[0] = 96 - 17;
    EXPECT_EQ(pyramid_level_off_centre(t, p), 1);
}

TEST(PyramidDirty, MarksTheLevelsWhoseSquareMeetsTheRectangle)
{
    test_terrain field(7, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    terrain* t = field.t;
    t->pyramid_level_count = 3;
    t->pyramid[0] = {0, 0, 0, 64, 64, 64, 0};
    t->pyramid[1] = {0, 0, 0, 0, 128, 128, 2};
    t->pyramid[2] = {0, 0, 0, 0, 0, 256, 0};
    terrain_mark_pyramid_dirty(t, 10, 10, 20, 20);
    EXPECT_EQ(t->pyramid[0].flags, 0u);
    EXPECT_EQ(t->pyramid[1].flags, 2u);
    EXPECT_EQ(t->pyramid[2].flags, 1u);
    terrain_mark_pyramid_dirty(t, 128, 30, 140, 64);  // touches level 0's corner only
    EXPECT_EQ(t->pyramid[0].flags, 1u);
    EXPECT_EQ(t->pyramid[1].flags, 2u);
}

class PyramidSteps : public GlTerrain {
protected:
    int steps_until_idle()
    {
        int steps = 0;
        while (terrain_update_textures(t)) {
            steps++;
            if (steps > 1000) break;
        }
        return steps;
    }
};

TEST_F(PyramidSteps, TheWholeTerrainLevelRendersInTheFirstCallAndFinerLevelsStepByStep)
{
    for (int32_t rate : {1, 4, 16}) {
        ground_texture_update_rate = rate;
        open_terrain(7, 1.0f, 128, 1);  // levels of 64 and 256 elements
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(t->pyramid_level_count, 2);
        place_viewer(100.0f, 100.0f);
        EXPECT_EQ(terrain_update_textures(t), 1);
        EXPECT_EQ(t->pyramid[1].x0, 0);
        EXPECT_EQ(t->pyramid[0].x0, t->n - 1);  // not yet
        // The rest of the first level's steps: state 0; three decal passes of
        // 16 / rate steps each (the first with the overlap check); two mipmap
        // steps, the normal base, the specular base and the swap.
        int expected = 6 + 3 * ((16 + rate - 1) / rate);
        EXPECT_EQ(steps_until_idle(), expected) << rate;
        EXPECT_EQ(t->pyramid[0].x0, 64);
        EXPECT_EQ(t->pyramid[0].z0, 64);
        // Standing still costs nothing.
        EXPECT_EQ(terrain_update_textures(t), 0);
        TearDown();
        d = nullptr;
    }
    ground_texture_update_rate = 1;
}

TEST_F(PyramidSteps, AMoveByAQuarterKeepsThreeQuartersAndRendersDecalsInTheRest)
{
    ground_texture_update_rate = 1;
    open_terrain(7, 1.0f, 128, 1);
    ASSERT_FALSE(HasFatalFailure());
    place_viewer(100.0f, 100.0f);
    steps_until_idle();
    ASSERT_EQ(t->pyramid[0].x0, 64);
    place_viewer(100.0f + 17.0f, 100.0f);  // now off-centre: target 80
    int steps = steps_until_idle();
    EXPECT_EQ(t->pyramid[0].x0, 80);
    // State 0, then each pass: the copy step and 4 sub-tiles; 2 mipmaps, 2 bases, the swap.
    EXPECT_EQ(steps, 1 + 3 * (1 + 4) + 5);
}

TEST_F(PyramidSteps, WithTheLevelMaskZeroOnlyTheWholeTerrainLevelExists)
{
    open_terrain(7, 1.0f, 128, 0);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(t->pyramid_level_count, 1);
    EXPECT_EQ(t->pyramid[0].side, 256);
}

TEST_F(PyramidSteps, TortureModeReRendersEveryLevelEveryFrame)
{
    open_terrain(7, 1.0f, 128, 1);
    ASSERT_FALSE(HasFatalFailure());
    place_viewer(100.0f, 100.0f);
    steps_until_idle();
    EXPECT_EQ(terrain_update_textures(t), 0);
    pyramid_torture = 1;
    // The first frame marks every level; from the next on, the decal
    // rebuild turns the marks into re-renders that finish within the frame.
    terrain_update_textures(t);
    for (int frame = 0; frame < 3; frame++) {
        texture_id before = t->pyramid[0].colour;
        EXPECT_EQ(terrain_update_textures(t), 1);
        EXPECT_EQ(t->pyramid_current, pyramid_work_slot);
        EXPECT_NE(t->pyramid[0].colour, before);  // swapped in anew
    }
    pyramid_torture = 0;
}

// One decal quad, axis-aligned, in the decal vertex layout.
struct decal_buffers {
    GLuint array = 0, buffer = 0;
};
decal_buffers make_decal_quad(float x, float z, float half)
{
    const float p[4][2] = {{x - half, z - half}, {x + half, z - half}, {x + half, z + half}, {x - half, z + half}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const int order[6] = {0, 1, 3, 3, 1, 2};
    float vertices[6][5];
    for (int k = 0; k < 6; k++) {
        vertices[k][0] = p[order[k]][0];
        vertices[k][1] = -1.0f;
        vertices[k][2] = p[order[k]][1];
        vertices[k][3] = uv[order[k]][0];
        vertices[k][4] = uv[order[k]][1];
    }
    decal_buffers b;
    qzglGenVertexArrays(1, &b.array);
    qzglBindVertexArray(b.array);
    qzglGenBuffers(1, &b.buffer);
    qzglBindBuffer(GL_ARRAY_BUFFER, b.buffer);
    qzglBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    qzglEnableVertexAttribArray(0);
    qzglVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    qzglEnableVertexAttribArray(8);
    qzglVertexAttribPointer(8, 2, GL_FLOAT, GL_FALSE, 20, (const void*)12);
    qzglBindVertexArray(0);
    qzglBindBuffer(GL_ARRAY_BUFFER, 0);
    return b;
}

void one_group(growable_array* groups, texture_id colour)
{
    array_init(groups, 16, 4);
    const int32_t group[4] = {1, (int32_t)colour, 0, 0};
    array_append(groups, group);
}

class PyramidDecals : public PyramidSteps {
protected:
    texture_id half_green = 0;
    std::vector<decal_buffers> made;
    std::vector<growable_array*> lists;

    void make_decal_texture()
    {
        const uint8_t texel[4] = {0, 255, 0, 128};
        half_green = make_texture(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texel, GL_NEAREST);
    }
    void into_bucket(int32_t b, float x, float z, float half)
    {
        decal_buffers q = make_decal_quad(x, z, half);
        made.push_back(q);
        t->decals.bucket_vertex_arrays[b] = q.array;
        one_group(&t->decals.bucket_groups[b], half_green);
        lists.push_back(&t->decals.bucket_groups[b]);
    }
    void TearDown() override
    {
        for (decal_buffers& b : made) {
            qzglDeleteVertexArrays(1, &b.array);
            qzglDeleteBuffers(1, &b.buffer);
        }
        for (growable_array* a : lists) array_free(a);
        if (half_green) qzglDeleteTextures(1, &half_green);
        PyramidSteps::TearDown();
    }
};

TEST_F(PyramidDecals, ADecalAcrossABucketBorderIsBlendedOnce)
{
    open_terrain(5, 1.0f, 128, 0);  // 64 x 64 elements, buckets of 8
    ASSERT_FALSE(HasFatalFailure());
    make_decal_texture();
    // Across the border of bucket columns 0 and 1 in row 2, listed in both.
    into_bucket(2 * 8 + 0, 8.0f, 20.0f, 2.0f);
    into_bucket(2 * 8 + 1, 8.0f, 20.0f, 2.0f);
    place_viewer(32, 32);
    steps_until_idle();
    EXPECT_EQ(t->decals_drawn, 0);  // counted in the frame that drew them
    std::vector<uint8_t> pixels = draw_from_above();
    save("pyramid_decal_border.png", pixels);
    const uint8_t* left = pixel_at(pixels, 7.0f, 20.0f);
    const uint8_t* right = pixel_at(pixels, 9.0f, 20.0f);
    const uint8_t* outside = pixel_at(pixels, 12.0f, 20.0f);
    EXPECT_NEAR(left[0], 127, 3);
    EXPECT_NEAR(left[1], 128, 3);
    EXPECT_NEAR(right[0], left[0], 1);
    EXPECT_NEAR(right[1], left[1], 1);
    EXPECT_GT(outside[0], 250);
    EXPECT_LT(outside[1], 5);
}

TEST_F(PyramidDecals, AnAppendedDecalIsShownWithoutReRenderingTheTiles)
{
    open_terrain(5, 1.0f, 128, 1);  // 64-element level? not below N: whole level only
    ASSERT_FALSE(HasFatalFailure());
    make_decal_texture();
    place_viewer(32, 32);
    steps_until_idle();
    // The tiles change under the pyramid's feet: a tile pass would show it.
    std::vector<uint8_t> blue(32 * 32, 1);
    qzglBindTexture(GL_TEXTURE_2D, t->tile_map_texture);
    qzglTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 32, GL_RED, GL_UNSIGNED_BYTE, blue.data());
    qzglBindTexture(GL_TEXTURE_2D, 0);

    decal_buffers q = make_decal_quad(16.0f, 16.0f, 4.0f);
    made.push_back(q);
    t->decals.recent_vertex_array = q.array;
    one_group(&t->decals.recent_groups, half_green);
    lists.push_back(&t->decals.recent_groups);
    int steps = 0;
    while (pyramid_step(t) && steps < 100) steps++;
    EXPECT_EQ(steps, 3 * t->pyramid_level_count);
    EXPECT_EQ(t->decals.recent_groups.count, 0);

    std::vector<uint8_t> pixels = draw_from_above();
    save("pyramid_recent_decal.png", pixels);
    const uint8_t* decal = pixel_at(pixels, 16.0f, 16.0f);
    const uint8_t* tiles = pixel_at(pixels, 4.0f, 40.0f);
    EXPECT_NEAR(decal[0], 127, 3);
    EXPECT_NEAR(decal[1], 128, 3);
    EXPECT_GT(tiles[0], 250);  // still the old red tiles
    EXPECT_LT(tiles[2], 5);
}

TEST_F(PyramidDecals, ARecentUpdateKeepsAFullReRenderAskedForMeanwhile)
{
    open_terrain(5, 1.0f, 128, 0);
    ASSERT_FALSE(HasFatalFailure());
    make_decal_texture();
    place_viewer(32, 32);
    steps_until_idle();
    decal_buffers q = make_decal_quad(16.0f, 16.0f, 4.0f);
    made.push_back(q);
    t->decals.recent_vertex_array = q.array;
    one_group(&t->decals.recent_groups, half_green);
    lists.push_back(&t->decals.recent_groups);
    t->pyramid[0].flags = pyramid_rerender;
    for (int k = 0; k < 3; k++) EXPECT_EQ(pyramid_step(t), 1);
    EXPECT_EQ(t->decals.recent_groups.count, 0);
    EXPECT_EQ(t->pyramid[0].flags & pyramid_rerender, pyramid_rerender);
    // The next step starts the full re-render: its tile pass.
    EXPECT_EQ(pyramid_step(t), 1);
    EXPECT_EQ(t->pyramid_current, 0);
    EXPECT_EQ((int32_t)t->pyramid[pyramid_work_slot].flags, 1);
}

} // namespace
