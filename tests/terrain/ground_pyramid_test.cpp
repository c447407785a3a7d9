// The ground texture pyramid: where levels go, how many steps a level takes,
// and what lands in its textures, on a real context.
#include <algorithm>
#include <cmath>

#include "terrain/terrain_load.h"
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
    EXPECT_EQ(t->pyramid[2].flags, pyramid_marks);  // dirty, and a full re-render
    terrain_mark_pyramid_dirty(t, 128, 30, 140, 64);  // touches level 0's corner only
    EXPECT_EQ(t->pyramid[0].flags, pyramid_marks);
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

// Half-transparent green squares as the decal store keeps them.
class PyramidDecals : public PyramidSteps {
protected:
    texture_id half_green = 0;
    std::vector<decal> initial;

    decal square(float x, float z, float size)
    {
        decal d = {};
        d.colour = half_green;
        d.x = x, d.z = z, d.size = size, d.aspect = 1.0f, d.cos_angle = 1.0f;
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        memcpy(d.corners, corners, sizeof corners);
        return d;
    }
    void add_decals() override
    {
        const uint8_t texel[4] = {0, 255, 0, 128};
        half_green = make_texture(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texel, GL_NEAREST);
        for (decal& d : initial) {
            d.colour = half_green;
            decal_insert(t, d, decal_count(t));
        }
    }
    void recolour_tiles(uint8_t kind)
    {
        std::vector<uint8_t> tiles(32 * 32, kind);
        qzglBindTexture(GL_TEXTURE_2D, t->tile_map_texture);
        qzglTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 32, GL_RED, GL_UNSIGNED_BYTE, tiles.data());
        qzglBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override
    {
        if (half_green) qzglDeleteTextures(1, &half_green);
        PyramidSteps::TearDown();
    }
};

TEST_F(PyramidDecals, ADecalAcrossABucketBorderIsBlendedOnce)
{
    // 64 x 64 elements, buckets of 8: x 6..10 spans bucket columns 0 and 1.
    initial.push_back(square(8.0f, 20.0f, 4.0f));
    open_terrain(5, 1.0f, 128, 0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(t->decals.buckets[2 * 8 + 0].count, 1);
    ASSERT_EQ(t->decals.buckets[2 * 8 + 1].count, 1);
    place_viewer(32, 32);
    EXPECT_EQ(terrain_update_textures(t), 1);
    // Once per bucket, each clipped to its square, in each of the three
    // passes (the passes without a map still count).
    EXPECT_EQ(t->decals_drawn, 6);
    steps_until_idle();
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
    open_terrain(5, 1.0f, 128, 0);
    ASSERT_FALSE(HasFatalFailure());
    place_viewer(32, 32);
    steps_until_idle();
    // The tiles change under the pyramid: a tile pass would show it.
    recolour_tiles(1);
    decal_insert(t, square(16.0f, 16.0f, 8.0f), decal_count(t));
    int steps = steps_until_idle();
    EXPECT_EQ(steps, 3 * t->pyramid_level_count);  // colour, normal, specular of each level
    EXPECT_EQ(t->decals.recent_groups.count, 0);
    EXPECT_EQ(terrain_update_textures(t), 0);

    std::vector<uint8_t> pixels = draw_from_above();
    save("pyramid_recent_decal.png", pixels);
    const uint8_t* mark = pixel_at(pixels, 16.0f, 16.0f);
    const uint8_t* tiles = pixel_at(pixels, 4.0f, 40.0f);
    EXPECT_NEAR(mark[0], 127, 3);
    EXPECT_NEAR(mark[1], 128, 3);
    EXPECT_GT(tiles[0], 250);  // still the old red tiles
    EXPECT_LT(tiles[2], 5);
}

TEST_F(PyramidDecals, ARecentUpdateKeepsAFullReRenderAskedForMeanwhile)
{
    open_terrain(5, 1.0f, 128, 0);
    ASSERT_FALSE(HasFatalFailure());
    place_viewer(32, 32);
    steps_until_idle();
    recolour_tiles(1);
    decal_insert(t, square(16.0f, 16.0f, 8.0f), decal_count(t));
    terrain_mark_pyramid_dirty(t, 40, 40, 41, 41);  // an edit elsewhere on the level
    steps_until_idle();
    std::vector<uint8_t> pixels = draw_from_above();
    save("pyramid_recent_and_full.png", pixels);
    const uint8_t* mark = pixel_at(pixels, 16.0f, 16.0f);
    const uint8_t* tiles = pixel_at(pixels, 4.0f, 40.0f);
    EXPECT_LT(tiles[0], 5);  // re-rendered: the new blue tiles
    EXPECT_GT(tiles[2], 250);
    // The decal over blue, blended once.
    EXPECT_LT(mark[0], 5);
    EXPECT_NEAR(mark[1], 128, 3);
    EXPECT_NEAR(mark[2], 127, 3);
}


// A mip level of a texture, read back through a framebuffer of its own.
std::vector<uint8_t> read_mip(texture_id texture, int32_t mip, int32_t side)
{
    GLuint framebuffer = 0;
    qzglGenFramebuffers(1, &framebuffer);
    qzglBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    qzglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, mip);
    std::vector<uint8_t> texels((size_t)(side * side * 4));
    qzglReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    qzglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    qzglBindFramebuffer(GL_FRAMEBUFFER, 0);
    qzglDeleteFramebuffers(1, &framebuffer);
    return texels;
}

// How many texels of mip level 1 stand more than a level away from the
// mean of the 2 x 2 top-level texels under them.
int texels_off_their_box_filter(texture_id texture, int32_t side)
{
    const std::vector<uint8_t> top = read_mip(texture, 0, side), next = read_mip(texture, 1, side / 2);
    int off = 0;
    for (int32_t row = 0; row < side / 2; row++)
        for (int32_t column = 0; column < side / 2; column++)
            for (int32_t k = 0; k < 4; k++) {
                int sum = 0;
                for (int32_t dr = 0; dr < 2; dr++)
                    for (int32_t dc = 0; dc < 2; dc++)
                        sum += top[(size_t)(((2 * row + dr) * side + 2 * column + dc) * 4 + k)];
                off += std::abs(4 * next[(size_t)((row * side / 2 + column) * 4 + k)] - sum) > 6;
            }
    return off;
}

// The mipmaps are made in the step that swaps a level's set in, for all
// three textures: each swapped-in texture's first mip level is its own top
// level filtered, after the level is rendered and after a recent-decal
// update alike (a texture left without them keeps the cleared or an older
// picture there).
TEST_F(PyramidDecals, EveryTextureSwappedInCarriesTheMipmapsOfItsOwnTopLevel)
{
    mipmaps = 1;
    open_terrain(5, 1.0f, 128, 0);
    ASSERT_FALSE(HasFatalFailure());
    place_viewer(32, 32);
    steps_until_idle();
    const pyramid_level& level = t->pyramid[0];
    const std::vector<uint8_t> plain = read_mip(level.colour, 0, 128);
    for (texture_id texture : {level.colour, level.normal, level.specular})
        EXPECT_EQ(texels_off_their_box_filter(texture, 128), 0) << "rendered, texture " << texture;

    decal_insert(t, square(16.0f, 16.0f, 8.0f), decal_count(t));
    EXPECT_EQ(steps_until_idle(), 3);
    EXPECT_NE(read_mip(level.colour, 0, 128), plain);  // the decal is in
    for (texture_id texture : {level.colour, level.normal, level.specular})
        EXPECT_EQ(texels_off_their_box_filter(texture, 128), 0) << "after a decal, texture " << texture;
}

TEST_F(PyramidDecals, AnAppendedDecalShowsWhileTheViewerKeepsMoving)
{
    ground_texture_update_rate = 1;
    open_terrain(8, 1.0f, 128, 1);  // levels of 64 and 256 elements
    ASSERT_FALSE(HasFatalFailure());
    place_viewer(40, 128);
    steps_until_idle();
    // A treadmark laid under a viewer that drives on steadily, faster than
    // the fine level can follow it, so some level always needs moving.
    for (int frame = 0; frame < 85; frame++) {
        if (frame == 20) decal_insert(t, square(64.0f, 128.0f, 8.0f), decal_count(t));
        place_viewer(40.0f + 2.0f * (float)frame, 128.0f);
        terrain_update_textures(t);
    }
    std::vector<uint8_t> pixels = draw_from_above();
    save("pyramid_decal_moving_viewer.png", pixels);
    const uint8_t* mark = pixel_at(pixels, 64.0f, 128.0f);
    EXPECT_NEAR(mark[0], 127, 3);
    EXPECT_NEAR(mark[1], 128, 3);
}

// Texture names the driver hands out, counted through the dispatch table.
int32_t textures_made;
PFNGLGENTEXTURESPROC driver_gen_textures;
void APIENTRY counting_gen_textures(GLsizei count, GLuint* names)
{
    textures_made += count;
    driver_gen_textures(count, names);
}

class PyramidReuse : public PyramidSteps {
protected:
    // The colour texture of level k read back through the framebuffer.
    std::vector<uint8_t> level_pixels(int32_t k)
    {
        const int32_t r = t->tile_resolution;
        std::vector<uint8_t> pixels((size_t)r * r * 4);
        qzglBindFramebuffer(GL_FRAMEBUFFER, t->pyramid_framebuffer);
        qzglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->pyramid[k].colour, 0);
        qzglReadPixels(0, 0, r, r, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        qzglBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixels;
    }
    void reload(int32_t resolution)
    {
        free_ground_pyramid(t);
        render_options.ground_tile_resolution = resolution;
        create_pyramid_framebuffer(t);
        choose_pyramid_levels(t);
        setup_pyramid_levels(t);
    }
};

TEST_F(PyramidReuse, TheNextLoadOfTheSameSizeReusesTheTexturesCleared)
{
    open_terrain(7, 1.0f, 128, 1);
    ASSERT_FALSE(HasFatalFailure());
    place_viewer(100.0f, 100.0f);
    steps_until_idle();
    const std::vector<uint8_t> drawn = level_pixels(1);
    ASSERT_NE(std::count(drawn.begin(), drawn.end(), 0), (long)drawn.size()) << "nothing was rendered";

    driver_gen_textures = gl.GenTextures;
    gl.GenTextures = counting_gen_textures;
    textures_made = 0;
    reload(128);
    EXPECT_EQ(textures_made, 0);
    for (int32_t k = 0; k < t->pyramid_level_count; k++) {
        const std::vector<uint8_t> pixels = level_pixels(k);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), (long)pixels.size()) << "level " << k;
    }
    // Another size makes its own set.
    reload(64);
    EXPECT_EQ(textures_made, 3 * (t->pyramid_level_count + 1));
    gl.GenTextures = driver_gen_textures;
}

TEST_F(PyramidReuse, TexturesOfAClosedContextAreNeverHandedOut)
{
    open_terrain(7, 1.0f, 128, 1);
    ASSERT_FALSE(HasFatalFailure());
    TearDown(); // frees the terrain (keeping its textures), then closes the context
    open_terrain(7, 1.0f, 128, 1);
    ASSERT_FALSE(HasFatalFailure());
    // Every level holds a texture this context made and cleared.
    for (int32_t k = 0; k < t->pyramid_level_count; k++) {
        GLint wide = 0;
        qzglBindTexture(GL_TEXTURE_2D, t->pyramid[k].colour);
        qzglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &wide);
        EXPECT_EQ(wide, 128) << "level " << k;
    }
    qzglBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace
