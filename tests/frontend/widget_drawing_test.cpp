// The kit's boxes on a real GL context (Mesa through SDL's offscreen driver).
#include "tests/render/real_context.h"
#include "frontend/widgets.h"

#include "platform/display.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const int size = 64;

class BoxDrawing : public ::testing::Test {
protected:
    display* d = nullptr;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor widget test", size, gl_profile_core));
        ASSERT_NO_FATAL_FAILURE(start_flat_drawing(size));
    }

    void TearDown() override
    {
        if (!d)
            return;
        qzglPlayQueue();
        delete_programs();
        end_frame(d);
        close_gl_display(d);
    }

    int red_at(int x, int y)
    {
        std::vector<uint8_t> pixels(size * size * 4);
        qzglReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels[(y * size + x) * 4];
    }
};

TEST_F(BoxDrawing, FramedBoxBorderShowsAtTwiceTheCoverage)
{
    // 8 pixels per unit: the border is one pixel wide.
    qzglScalef(8, 8, 1);
    rgba white_half = {1, 1, 1, 0.5f};
    draw_framed_box(&white_half, 2, 6, 6, 2);
    EXPECT_NEAR(red_at(32, 32), 128, 3);  // inside: one blended quad
    EXPECT_NEAR(red_at(15, 32), 191, 3);  // left border: two
    EXPECT_NEAR(red_at(48, 32), 191, 3);  // right border
    EXPECT_NEAR(red_at(32, 48), 191, 3);  // top border
    EXPECT_NEAR(red_at(32, 15), 191, 3);  // bottom border
    EXPECT_EQ(red_at(10, 32), 0);         // outside
    EXPECT_EQ(red_at(32, 52), 0);
}

TEST_F(BoxDrawing, FilledRectBlendsOverWhatIsThere)
{
    draw_filled_rect(1, 1, 1, 1, 0, 0, 32, 64);
    draw_filled_rect(0, 0, 0, 0.25f, 16, 0, 48, 64);
    EXPECT_EQ(red_at(8, 8), 255);
    EXPECT_NEAR(red_at(24, 8), 191, 3);
    EXPECT_EQ(red_at(40, 8), 0);
    EXPECT_EQ(red_at(56, 8), 0);
}

} // namespace
