// Animated textures: stepping by the tic, start and pause, and custom frames
// with their clipping and compositing.
#include "core/array.h"
#include "render/command_queue.h"
#include "render/image_pyramid.h"
#include "render/texture_animation.h"
#include "render/texture_registry.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/texture_test_gl.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fixture around one animation that the test owns through `a`; animation_list only borrows the
// pointer. A test calls make() first, then drives the animation by tic or by texture id 42 and
// reads the outcome back from the GL calls in rec.
class Animation : public ::testing::Test {
protected:
    gl_recorder rec;
    animated_texture* a = nullptr;

    void SetUp() override
    {
        start_texture_recorder(rec);
        ensure_texture_lists();
    }
    void TearDown() override
    {
        // Calls still queued may point into the animation's pixels, so the queue is played before
        // those are freed.
        qzglPlayQueue();
        // The list is emptied by its count, so that the next test doesn't find a pointer to a
        // freed animation.
        animation_list.count = 0;
        if (a)
            free_animated_texture(a);
    }

    // An animation of `images` solid images (image i filled with 10 x (i + 1)),
    // shown by texture 42.
    void make(std::vector<int32_t> sequence, int images, int period, int loop, int w = 8, int h = 4,
              int channels = 3)
    {
        a = allocate_animated_texture(static_cast<int32_t>(sequence.size()), images, period, loop);
        a->texture = 42;
        // The sequence maps steps to image numbers, so a step count and an image count can differ.
        for (size_t i = 0; i < sequence.size(); i++)
            a->sequence[i] = sequence[i];
        for (int i = 0; i < images; i++) {
            uint8_t* p = allocate_image_pyramid(w, h, channels);
            // The fill covers the whole pyramid, so each level of image i has the same value:
            // image 0 is 10, image 1 is 20.
            memset(p, 10 * (i + 1), image_pyramid_size(w, h, channels));
            a->images[i] = { w, h, channels, p };
        }
        // Starting with the first step's image as the current one means an update that is still on
        // step 0 has nothing to upload.
        a->current_image = sequence[0];
        array_append(&animation_list, &a);
    }

    // The value the texture's level 0 was last filled with, or -1.
    int shown() const
    {
        // Later uploads overwrite earlier ones in the loop, so the last level 0 wins. Argument 1
        // is the level and argument 8 the pixel pointer; one byte is enough because the images are
        // solid. The pointer is read here, not at the time of the call, so the pixels must still
        // be alive.
        int value = -1;
        for (const gl_call& c : rec.named("TexSubImage2D"))
            if (c.args[1] == 0)
                value = *reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(c.args[8]));
        return value;
    }
};

TEST_F(Animation, StepsThroughTheSequenceByPeriod)
{
    make({ 0, 1, 2 }, 3, 8, 1);
    // The step is the elapsed tics divided by the period, wrapped to the sequence: 100 * 24 + 9 =
    // 2409, 2409 / 8 = 301, and 301 mod 3 is step 1.
    struct {
        int tic, image;
    } looped[] = { { 7, 0 }, { 8, 1 }, { 15, 1 }, { 16, 2 }, { 24, 0 }, { 100 * 24 + 9, 1 } };
    for (auto c : looped)
        EXPECT_EQ(animation_image_at(a, c.tic), c.image) << c.tic;
    // Moving the start by 100 must shift the whole table by 100 and change nothing else.
    a->start_tic = 100;
    for (auto c : looped)
        EXPECT_EQ(animation_image_at(a, 100 + c.tic), c.image) << c.tic;
    EXPECT_EQ(animation_image_at(a, 50), 0) << "before the start counts as step 0";
    // Without looping the last step holds. Tic 100000 would tell the difference: 99900 / 8 = 12487
    // wraps to step 1, yet image 2 is expected.
    a->loop = 0;
    EXPECT_EQ(animation_image_at(a, 116), 2);
    EXPECT_EQ(animation_image_at(a, 100000), 2);
}

TEST_F(Animation, UpdateUploadsOnlyWhenTheImageChanges)
{
    make({ 0, 1 }, 2, 4, 1, 4, 2);
    // Tic 2 is within the first period of 4, so image 0 stays; tic 5 is step 1 and needs image 1.
    update_animated_textures(2);
    EXPECT_EQ(rec.count("TexSubImage2D"), 0u);
    update_animated_textures(5);
    qzglPlayQueue();
    // 4x2, 2x1, 1x1 from the image's own levels.
    auto subs = rec.named("TexSubImage2D");
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[1].args[4], 2);
    EXPECT_EQ(subs[2].args[4], 1);
    // Levels lie one behind the other: 4 x 2 = 8 pixels, then 2 x 1 = 2, so the 1 x 1 level begins
    // 3 * 10 = 30 bytes into image 1.
    EXPECT_EQ(uintptr_t(subs[2].args[8]), reinterpret_cast<uintptr_t>(a->images[1].pixels) + 3 * (8 + 2));
    EXPECT_EQ(shown(), 20);
    EXPECT_EQ(a->current_image, 1);
    EXPECT_EQ(rec.named("BindTexture").back().args[1], 42);

    rec.clear();
    // Tic 6 is still step 1, which is already shown. A negative tic is expected to upload nothing
    // either, though image 1 is current.
    update_animated_textures(6);
    update_animated_textures(-8);
    EXPECT_EQ(rec.count("TexSubImage2D"), 0u);

    pause_animated_texture(42);
    // Tic 9 is step 2, which wraps to image 0 while image 1 is shown, so only the pause can hold
    // the upload back.
    update_animated_textures(9);
    EXPECT_EQ(rec.count("TexSubImage2D"), 0u) << "paused";
    // Restarting at tic 9 makes tic 9 step 0, hence image 0 with its value 10.
    start_animated_texture(42, 9);
    update_animated_textures(9);
    EXPECT_EQ(shown(), 10) << "restarted at step 0";
    EXPECT_EQ(a->paused, 0);
}

TEST_F(Animation, CustomFramesNeedAnAnimationAndABegin)
{
    make({ 0 }, 1, 1, 0, 4, 4);
    // No animation shows texture 7, so there is nothing to begin a frame on; 0 is the refusal.
    EXPECT_EQ(texture_begin_custom_frame(7), 0);
    EXPECT_EQ(texture_end_custom_frame(42), 0) << "not begun";
    EXPECT_EQ(texture_paste_custom_frame(42, 0, 0, 0, 0, 0, 1, 1), 0) << "no frame yet";
    EXPECT_EQ(texture_begin_custom_frame(42), 1);
    ASSERT_NE(a->custom_frame, nullptr);
    // Level 0 takes 4 * 4 * 3 = 48 bytes, and beginning a frame has to leave all of them zero.
    for (int i = 0; i < 48; i++)
        ASSERT_EQ(a->custom_frame[i], 0);
    EXPECT_EQ(texture_paste_custom_frame(42, 1, 0, 0, 0, 0, 1, 1), 0) << "no image 1";
    EXPECT_EQ(texture_paste_custom_frame(42, 0, 0, 0, 0, 0, 1, 1), 1);
    EXPECT_EQ(texture_end_custom_frame(42), 1);
    qzglPlayQueue();
    // Ending the frame uploads 4 x 4, 2 x 2 and 1 x 1.
    EXPECT_EQ(rec.count("TexSubImage2D"), 3u);
    EXPECT_EQ(shown(), 10);
    // Byte 48 is the first one after level 0, so it belongs to the 2 x 2 level.
    EXPECT_EQ(a->custom_frame[48], 10) << "the frame's lower levels are built";
    EXPECT_EQ(a->current_image, 0);
}

TEST_F(Animation, PasteClipsToBothImages)
{
    const int W = 64, H = 8;
    make({ 0 }, 1, 1, 0, W, H);
    // The first channel of column x holds x + 1, so a pasted pixel tells which source column it
    // came from, and 0 is left to mean "not pasted". The largest value, 64, fits a byte.
    for (int x = 0; x < W; x++)
        for (int y = 0; y < H; y++)
            a->images[0].pixels[(y * W + x) * 3] = static_cast<uint8_t>(x + 1);
    // Positions and sizes are fractions of the image: x times 64, y times 8. In the second case dx
    // 0.5 and dy 0.25 start at column 32 and row 2, leaving 32 columns and 6 rows. Clipping a
    // negative dx moves the source start along with it, which is why the first case reads from
    // column 32 + 16 = 48.
    struct {
        float sx, sy, dx, dy, w, h;
        int ok, first_column, source_column, columns, first_row, rows;
    } cases[] = {
        // sx 32, dx -16: width min(64, 32) = 32, clipping dx leaves 16 columns from 48.
        { 0.5f, 0, -0.25f, 0, 1, 1, 1, 0, 48, 16, 0, 8 },
        { 0, 0, 0.5f, 0.25f, 1, 1, 1, 32, 0, 32, 2, 6 },
        // Exact halves round down: 0.5 / 64 is pixel 0.
        { 0.5f / W, 0, 0, 0, 0.25f, 1, 1, 0, 0, 16, 0, 8 },
        { 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0 },         // destination at the right edge
        { 0, 0, -1.5f, 0, 1, 1, 0, 0, 0, 0, 0, 0 },     // clipped to nothing
        { 0, 0, 0, 0, 0.01f, 1, 0, 0, 0, 0, 0, 0 },     // under one column
        { 0, 0, 0, 0, 1e30f, 1e30f, 1, 0, 0, 64, 0, 8 }, // far-off sizes are clipped
    };
    for (auto c : cases) {
        // Beginning again clears what the previous case pasted; without it old columns would show
        // up in this one.
        ASSERT_EQ(texture_begin_custom_frame(42), 1);
        EXPECT_EQ(texture_paste_custom_frame(42, 0, c.sx, c.sy, c.dx, c.dy, c.w, c.h), c.ok) << c.sx << " " << c.dx;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                // A refused paste has no inside, so the whole frame must still be zero.
                bool inside = c.ok && x >= c.first_column && x < c.first_column + c.columns && y >= c.first_row &&
                              y < c.first_row + c.rows;
                // In the first case column 0 expects 48 + 0 + 1 = 49 and column 15 expects 64.
                int want = inside ? c.source_column + (x - c.first_column) + 1 : 0;
                ASSERT_EQ(a->custom_frame[(y * W + x) * 3], want) << "case " << c.sx << "," << c.dx << " at " << x << "," << y;
            }
    }
}

TEST(Compositing, SourceOverFrame)
{
    // Pixels are RGBA. In the last case the source weighs 128 * 255 = 32640 and the frame 128 *
    // 127 = 16256, so red is 200 * 32640 / 48896 = 133, blue 33 and alpha 128 + 63 = 191, with
    // integer division throughout.
    struct {
        std::vector<int> source, frame, want;
    } cases[] = {
        { { 9, 9, 9, 0 }, { 1, 2, 3, 0 }, { 9, 9, 9, 0 } },          // clear over clear: replaced
        { { 9, 9, 9, 0 }, { 1, 2, 3, 40 }, { 1, 2, 3, 40 } },        // clear over anything: unchanged
        { { 9, 8, 7, 255 }, { 1, 2, 3, 40 }, { 9, 8, 7, 255 } },     // opaque: replaced
        { { 9, 8, 7, 100 }, { 1, 2, 3, 0 }, { 9, 8, 7, 100 } },      // over clear: replaced
        { { 200, 100, 0, 51 }, { 0, 100, 255, 255 },
          { 200 * 51 / 255, 100, (255 * 204) / 255, 255 } },          // over opaque
        { { 200, 0, 0, 128 }, { 0, 0, 100, 128 },
          { 200 * 128 * 255 / (128 * 127 + 128 * 255), 0, 100 * 128 * 127 / (128 * 127 + 128 * 255),
            128 + 128 * 127 / 255 } },
    };
    for (auto& c : cases) {
        uint8_t s[4], f[4];
        for (int i = 0; i < 4; i++) {
            s[i] = static_cast<uint8_t>(c.source[i]);
            f[i] = static_cast<uint8_t>(c.frame[i]);
        }
        // The result is written over the frame pixel, which is why f is compared afterwards.
        composite_pixel(s, f);
        EXPECT_EQ(std::vector<int>(f, f + 4), c.want);
    }
}

TEST_F(Animation, RgbaPastesComposite)
{
    // With 4 channels the fill of 10 reaches the alpha too, so the image is nearly transparent.
    make({ 0 }, 1, 1, 0, 2, 2, 4);
    ASSERT_EQ(texture_begin_custom_frame(42), 1);
    a->images[0].pixels[3] = 0;  // the first pixel is clear
    // The frame is still clear, so both pixels are replaced, and the clear one brings its colour
    // along with alpha 0.
    ASSERT_EQ(texture_paste_custom_frame(42, 0, 0, 0, 0, 0, 1, 1), 1);
    EXPECT_EQ(std::vector<int>(a->custom_frame, a->custom_frame + 8), (std::vector<int>{ 10, 10, 10, 0, 10, 10, 10, 10 }));
    // Now the second pixel meets a frame alpha of 10: 10 * 245 / 255 is 9 in integers, so 19 is
    // expected.
    ASSERT_EQ(texture_paste_custom_frame(42, 0, 0, 0, 0, 0, 1, 1), 1);
    // 10 over 10 with both alphas 10: the colour stays, the alpha grows.
    EXPECT_EQ(a->custom_frame[7], 10 + 10 * 245 / 255);
}

} // namespace
