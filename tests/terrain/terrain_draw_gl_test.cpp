// Drawing the terrain on a real context through both paths, from its ground
// texture pyramid, read back pixel by pixel.
#include "tests/terrain/gl_terrain_fixture.h"

#include "terrain/fan_path.h"
#include "terrain/height_queries.h"
#include "terrain/terrain_textures.h"

#include <algorithm>

namespace {

class TerrainDraw : public GlTerrain, public ::testing::WithParamInterface<int32_t> {};

TEST_P(TerrainDraw, ATwoKindTileMapIsDrawnWithEachKindsColour)
{
    use_patch_meshes = GetParam();
    open_terrain(5, 1.0f, 128, 5);  // 64 x 64 cells: levels of 64? no, 64 is not below N = 65: two levels
    ASSERT_FALSE(HasFatalFailure());
    place_viewer(32.0f, 32.0f);
    run_pyramid_until_idle();
    std::vector<uint8_t> pixels = draw_from_above();
    save(GetParam() ? "terrain_two_kinds_mesh.png" : "terrain_two_kinds_fans.png", pixels);
    EXPECT_GT(t->ground_polygons, 0);
    for (float z : {4.0f, 30.0f, 60.0f}) {
        const uint8_t* left = pixel_at(pixels, 10.0f, z);
        const uint8_t* right = pixel_at(pixels, 54.0f, z);
        EXPECT_GT(left[0], 200) << z;
        EXPECT_LT(left[2], 40) << z;
        EXPECT_LT(right[0], 40) << z;
        EXPECT_GT(right[2], 200) << z;
    }
    use_patch_meshes = 1;
}

INSTANTIATE_TEST_SUITE_P(Paths, TerrainDraw, ::testing::Values(1, 0));

TEST_F(GlTerrain, HeightBlocksUploadWithinTheBudgetScanningOnFromTheCursor)
{
    open_terrain(8, 1.0f, 128, 0);  // 512 cells: 4 x 4 blocks
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(height_blocks_per_side(t), 4);
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++) field->at(c, r) = (float)(c + 1000 * r);
    terrain_mark_heights_dirty(t, 130, 0, 130, 0);      // block 1
    terrain_mark_heights_dirty(t, 300, 400, 300, 400);  // block 14
    t->upload_cursor = 5;
    upload_height_blocks(t, 1);
    EXPECT_EQ(terrain_height_block_dirty(t, 2, 3), 0);  // 14 came first from 5
    EXPECT_EQ(terrain_height_block_dirty(t, 1, 0), 1);
    EXPECT_EQ(t->upload_cursor, 15);
    upload_height_blocks(t, 0);
    EXPECT_EQ(terrain_height_block_dirty(t, 1, 0), 1);
    upload_height_blocks(t, 10);
    EXPECT_EQ(terrain_height_block_dirty(t, 1, 0), 0);
    EXPECT_EQ(t->upload_cursor, 15);  // a full cycle examined

    // Read the texture back through a framebuffer: blocks 1 and 14 are the new
    // heights, block 0 is still what was there before.
    GLuint fb = 0;
    qzglGenFramebuffers(1, &fb);
    qzglBindFramebuffer(GL_FRAMEBUFFER, fb);
    qzglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->height_texture, 0);
    ASSERT_EQ(qzglCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    float value = -1;
    qzglReadPixels(200, 5, 1, 1, GL_RED, GL_FLOAT, &value);
    EXPECT_EQ(value, 200.0f + 5000.0f);
    qzglReadPixels(310, 420, 1, 1, GL_RED, GL_FLOAT, &value);
    EXPECT_EQ(value, 310.0f + 420000.0f);
    qzglReadPixels(5, 5, 1, 1, GL_RED, GL_FLOAT, &value);
    EXPECT_NE(value, 5.0f + 5000.0f);
    qzglBindFramebuffer(GL_FRAMEBUFFER, 0);
    qzglDeleteFramebuffers(1, &fb);
}

TEST_F(GlTerrain, ASmallFieldUploadsOneBlockOfAllItsCells)
{
    open_terrain(4, 1.0f, 128, 0);  // 32 cells, fewer than a block
    ASSERT_FALSE(HasFatalFailure());
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++) field->at(c, r) = 3.0f;
    terrain_mark_heights_dirty(t, 0, 0, 32, 32);
    upload_height_blocks(t, 1);
    GLuint fb = 0;
    qzglGenFramebuffers(1, &fb);
    qzglBindFramebuffer(GL_FRAMEBUFFER, fb);
    qzglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->height_texture, 0);
    std::vector<float> values(32 * 32);
    qzglReadPixels(0, 0, 32, 32, GL_RED, GL_FLOAT, values.data());
    for (float v : values) ASSERT_EQ(v, 3.0f);
    qzglBindFramebuffer(GL_FRAMEBUFFER, 0);
    qzglDeleteFramebuffers(1, &fb);
}

// Reads texture `id` (w x h, one float channel) back through a framebuffer.
std::vector<float> read_float_texture(texture_id id, int32_t w, int32_t h)
{
    GLuint fb = 0;
    qzglGenFramebuffers(1, &fb);
    qzglBindFramebuffer(GL_FRAMEBUFFER, fb);
    qzglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
    std::vector<float> values((size_t)w * h, -1e9f);
    if (qzglCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        qzglReadPixels(0, 0, w, h, GL_RED, GL_FLOAT, values.data());
    qzglBindFramebuffer(GL_FRAMEBUFFER, 0);
    qzglDeleteFramebuffers(1, &fb);
    return values;
}

// The slope textures hold the step from each height texel to the one before
// it, across X and across Z, with the texture's edge texels repeated beyond
// it; a changed block sends its steps again, the one past its far edge too.
TEST_F(GlTerrain, SlopeTexturesHoldTheStepsBetweenNeighbouringHeights)
{
    open_terrain(8, 1.0f, 128, 0); // 512 cells: 4 x 4 blocks of 128
    ASSERT_FALSE(HasFatalFailure());
    const int32_t m = t->n - 1;
    auto height = [](int32_t c, int32_t r) { return (float)((c * 37 + r * 11) % 17) + 0.25f * (float)r; };
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++) field->at(c, r) = height(c, r);
    update_height_steps(t, 0, 0, t->n, t->n);
    ASSERT_NE(t->height_step_textures[0], 0u);
    ASSERT_NE(t->height_step_textures[1], 0u);
    // The heights the texture holds, clamped to its texels as it is filtered.
    auto texel = [&](int32_t c, int32_t r) {
        return field->at(std::clamp(c, 0, m - 1), std::clamp(r, 0, m - 1));
    };
    auto check = [&](const char* when) {
        const std::vector<float> x = read_float_texture(t->height_step_textures[0], m + 1, m);
        const std::vector<float> z = read_float_texture(t->height_step_textures[1], m, m + 1);
        int wrong = 0;
        for (int32_t r = 0; r < m; r++)
            for (int32_t c = 0; c <= m; c++) {
                wrong += x[(size_t)r * (m + 1) + c] != texel(c, r) - texel(c - 1, r);
                wrong += z[(size_t)c * m + r] != texel(r, c) - texel(r, c - 1);
            }
        EXPECT_EQ(wrong, 0) << when;
        // The edges: nothing beyond the first and last texels.
        EXPECT_EQ(x[0], 0.0f) << when;
        EXPECT_EQ(x[m], 0.0f) << when;
        EXPECT_EQ(z[(size_t)m * m + 7], 0.0f) << when;
    };
    check("made whole");

    // Dig into block (1, 2) and the column just past it (where the step reads
    // the block's last column), then upload the block.
    for (int32_t r = 256; r < 384; r++)
        for (int32_t c = 128; c < 256; c++) field->at(c, r) -= 3.0f + 0.5f * (float)(c - 128);
    terrain_mark_heights_dirty(t, 130, 260, 130, 260);
    upload_height_blocks(t, 1);
    check("after a block upload");
    qzglPlayQueue();
    EXPECT_EQ(qzglGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlTerrain, FreeingTheTerrainReleasesTheMeshesAndThePyramid)
{
    open_terrain(5, 1.0f, 128, 5);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(patch_meshes.vertex_buffer, 0u);
    ASSERT_NE(fans.vertex_array, 0u);
    ASSERT_NE(t->pyramid_framebuffer, 0u);
    free_terrain(t);
    EXPECT_EQ(patch_meshes.vertex_buffer, 0u);
    EXPECT_EQ(patch_meshes.meshes[15].line_array, 0u);
    EXPECT_EQ(fans.vertex_array, 0u);
    EXPECT_EQ(t->pyramid_framebuffer, 0u);
    EXPECT_EQ(t->pyramid[pyramid_work_slot].colour, 0u);
}

} // namespace
