// Textures on a real GL context (Mesa through SDL's offscreen driver): the
// levels land where the sampler finds them, the fixed-function clamp leaves
// no error behind on core and ES contexts, and animations replace the pixels.
#include "tests/render/real_context.h"
#include "core/array.h"
#include "platform/display.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/image_pyramid.h"
#include "render/shader_programs.h"
#include "render/texture_animation.h"
#include "render/texture_registry.h"
#include "render/texture_upload.h"
#include "render/vertex_batch.h"
#include "tests/render/test_png.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Side of the window and of the picture read back, in pixels; the squares below are measured
// against it.
const int size = 64;

// A 64 x 64 pyramid whose every level is one colour of its own.
std::vector<uint8_t> coloured_levels()
{
    std::vector<uint8_t> p(image_pyramid_size(64, 64, 3));
    uint8_t* level = p.data();
    // Seven levels from 64 down to 1; halving 1 gives 0 and ends the loop. The last level, i = 6,
    // has red 240 and green 75, so the values stay within a byte.
    for (int side = 64, i = 0; side >= 1; side /= 2, i++) {
        const uint8_t colour[3] = { static_cast<uint8_t>(40 * i), static_cast<uint8_t>(255 - 30 * i), 100 };
        for (int k = 0; k < side * side; k++)
            memcpy(level + 3 * k, colour, 3);
        // Levels are packed without gaps, so the next one starts right after this one's side *
        // side pixels.
        level += 3 * side * side;
    }
    return p;
}

// Fixture with a real context. Each test calls open() with the profile it wants, draws squares,
// and compares single pixels of what it reads back; d stays null until a display has been opened.
class TextureContext : public ::testing::Test {
protected:
    display* d = nullptr;

    void open(int32_t profile)
    {
        // A failure in opening returns from here, so drawing is not set up without a context.
        ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor texture test", size, profile));
        ASSERT_NO_FATAL_FAILURE(start_flat_drawing(size));
        // White at full alpha, so that the vertex colour does not change the texture's colours
        // that the tests compare.
        for (int i = 0; i < 4; i++)
            immediate_batch.current_color[i] = 1;
    }

    void TearDown() override
    {
        // With no display there is no context to clean up in.
        if (!d)
            return;
        // The queue and the programs need the context, so they go first and the display is closed
        // last.
        qzglPlayQueue();
        delete_programs();
        end_frame(d);
        close_gl_display(d);
    }

    // A textured square of `side` pixels at the origin.
    void draw_square(texture_id texture, float side)
    {
        qzglBindTexture(GL_TEXTURE_2D, texture);
        // Each corner serves as texture coordinate and, times side, as position, so the whole
        // texture is stretched over the square.
        const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
        qzglBegin(GL_QUADS);
        for (auto& c : corners) {
            // A vertex takes the coordinate that is current when it is issued, so this is set
            // before qzglVertex2f.
            immediate_batch.current_texcoord[0] = c[0];
            immediate_batch.current_texcoord[1] = c[1];
            qzglVertex2f(c[0] * side, c[1] * side);
        }
        qzglEnd();
    }

    std::vector<uint8_t> read_back(const char* png_name)
    {
        std::vector<uint8_t> pixels(size * size * 4);
        qzglReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The saved picture is for looking at after a failure; the tests compare the returned
        // pixels.
        std::string path = test_output_path(png_name);
        EXPECT_TRUE(write_test_png(path, size, size, pixels));
        printf("saved %s\n", path.c_str());
        return pixels;
    }

    void check_levels_are_sampled(const char* png_name);

    static std::vector<int> rgb_at(const std::vector<uint8_t>& p, int x, int y)
    {
        // Four bytes per pixel, with row 0 at the bottom as glReadPixels delivers it. The alpha is
        // left out of the comparison.
        const uint8_t* q = &p[(y * size + x) * 4];
        return { q[0], q[1], q[2] };
    }
};

void TextureContext::check_levels_are_sampled(const char* png_name)
{
    std::vector<uint8_t> p = coloured_levels();
    texture_id texture = upload_texture(p.data(), 64, 64, 3, 0);
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the refused clamp's error was drained";
    // 64 texels on 4 pixels: level 4.
    draw_square(texture, 4);
    // Level 0, magnified, above and right of it.
    qzglPushMatrix();
    // The big square starts at 16, clear of the small one at 0 to 4, and runs past the window's
    // edge. It spreads 64 texels over 128 pixels, so level 0 is sampled.
    qzglTranslatef(16, 16, 0);
    draw_square(texture, 128);
    qzglPopMatrix();
    std::vector<uint8_t> pixels = read_back(png_name);
    // Level 4 was filled with 40 * 4 = 160, 255 - 30 * 4 = 135 and 100, so a level stored in the
    // wrong place would show another colour.
    EXPECT_EQ(rgb_at(pixels, 1, 1), (std::vector<int>{ 160, 135, 100 })) << "level 4";
    EXPECT_EQ(rgb_at(pixels, 36, 36), (std::vector<int>{ 0, 255, 100 })) << "level 0";
    qzglDeleteTextures(1, &texture);
}

TEST_F(TextureContext, LevelsAreSampledFromTheirPlacesOnCore)
{
    open(gl_profile_core);
    check_levels_are_sampled("levels_core.png");
}

TEST_F(TextureContext, LevelsAreSampledFromTheirPlacesOnEs)
{
    open(gl_profile_es);
    // Without this the test could pass on a desktop context and say nothing about ES.
    ASSERT_EQ(gl_info.es, 1);
    check_levels_are_sampled("levels_es.png");
}

TEST_F(TextureContext, CompressedUploadCountsWhatTheDriverStored)
{
    open(gl_profile_core);
    std::vector<uint8_t> p = coloured_levels();
    // Zeroed so that the count below is this upload's alone.
    texture_memory_bytes = 0;
    texture_id texture = upload_texture(p.data(), 64, 64, 3, upload_compressed);
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(texture_memory_bytes, 0u);
    // The driver picks the compressed format, so only bounds are checked; the plain pyramid has
    // 5461 pixels, or 16383 bytes.
    EXPECT_LE(texture_memory_bytes, p.size());
    draw_square(texture, 128);
    std::vector<uint8_t> pixels = read_back("compressed.png");
    std::vector<int> c = rgb_at(pixels, 20, 20);
    // Compression may lose precision, so level 0's colour (0, 255, 100) is allowed to be off by 8
    // in each channel.
    EXPECT_NEAR(c[0], 0, 8);
    EXPECT_NEAR(c[1], 255, 8);
    EXPECT_NEAR(c[2], 100, 8);
    qzglDeleteTextures(1, &texture);
}

TEST_F(TextureContext, AnimationReplacesThePixels)
{
    open(gl_profile_core);
    ensure_texture_lists();
    animated_texture* a = allocate_animated_texture(2, 2, 10, 1);
    a->sequence[0] = 0;
    a->sequence[1] = 1;
    for (int i = 0; i < 2; i++) {
        uint8_t* pixels = allocate_image_pyramid(8, 8, 4);
        // Asking for one channel gives the number of pixels over all levels, 64 + 16 + 4 + 1 = 85,
        // so the lower levels are coloured too. Image 0 is red and image 1 blue.
        for (uint64_t k = 0; k < image_pyramid_size(8, 8, 1); k++) {
            const uint8_t colour[4] = { static_cast<uint8_t>(i ? 0 : 255), 0, static_cast<uint8_t>(i ? 255 : 0), 255 };
            memcpy(pixels + 4 * k, colour, 4);
        }
        a->images[i] = { 8, 8, 4, pixels };
    }
    // The texture begins as image 0; the update has to replace its pixels under the same id.
    a->texture = upload_texture(a->images[0].pixels, 8, 8, 4, 0);
    array_append(&animation_list, &a);

    // At a period of 10, tic 12 is step 1, the blue image.
    update_animated_textures(12);
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
    draw_square(a->texture, 32);
    std::vector<uint8_t> pixels = read_back("animation.png");
    EXPECT_EQ(rgb_at(pixels, 10, 10), (std::vector<int>{ 0, 0, 255 }));

    // A custom frame: the red image pasted into its right half.
    ASSERT_EQ(texture_begin_custom_frame(a->texture), 1);
    // Half of 8 columns: the paste covers columns 4 to 7 at full height, and columns 0 to 3 keep
    // the zeros from the begin call.
    ASSERT_EQ(texture_paste_custom_frame(a->texture, 0, 0, 0, 0.5f, 0, 0.5f, 1), 1);
    ASSERT_EQ(texture_end_custom_frame(a->texture), 1);
    // The blue square drawn earlier covered (10, 30), so it is wiped before the cleared half is
    // checked there.
    qzglClear(GL_COLOR_BUFFER_BIT);
    draw_square(a->texture, 64);
    pixels = read_back("custom_frame.png");
    // 8 texels over 64 pixels: pixel 48 is texel 6, in the pasted half, and pixel 10 is texel 1,
    // in the cleared one.
    EXPECT_EQ(rgb_at(pixels, 48, 30), (std::vector<int>{ 255, 0, 0 }));
    EXPECT_EQ(rgb_at(pixels, 10, 30), (std::vector<int>{ 0, 0, 0 })) << "the cleared half";

    // The id is read out of the animation, so the texture is deleted before the animation is
    // freed, and the list lets go of the pointer in between.
    qzglDeleteTextures(1, &a->texture);
    animation_list.count = 0;
    free_animated_texture(a);
}

} // namespace
