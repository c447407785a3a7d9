// The title screen on a real context: the picture covers the view, cropped
// to 2:1, and without it the screen is drawn plain.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/title_screen.h"
#include "frontend/widgets.h"
#include "render/hud_textures.h"
#include "tests/render/real_context.h"

namespace {

const int size = 128;

texture_id two_colour_picture()
{
    // Left texel red, right texel blue.
    const uint8_t texels[6] = {255, 0, 0, 0, 0, 255};
    GLuint name = 0;
    qzglGenTextures(1, &name);
    qzglBindTexture(GL_TEXTURE_2D, name);
    qzglTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 2, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

std::vector<uint8_t> draw_and_read(const char* message)
{
    qzglClearColor(0, 1, 0, 1);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_perspective(size, size, 90.0f);
    draw_title_screen(message);
    std::vector<uint8_t> pixels(size * size * 3);
    qzglReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

const uint8_t* at(const std::vector<uint8_t>& p, int x, int y)
{
    return &p[(y * size + x) * 3];
}

TEST(TitleScreen, ThePictureCoversTheViewAndThePlainScreenIsBlack)
{
    display* d = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor title", size, 1));
    ASSERT_NO_FATAL_FAILURE(start_flat_drawing(size));

    // A square view shows the middle of the 2:1 picture: its halves meet in
    // the middle and nothing of the clear colour is left.
    const texture_id saved = title_texture;
    title_texture = two_colour_picture();
    std::vector<uint8_t> p = draw_and_read("");
    EXPECT_GT(at(p, 10, size / 2)[0], 200);
    EXPECT_LT(at(p, 10, size / 2)[2], 50);
    EXPECT_GT(at(p, size - 10, size / 2)[2], 200);
    EXPECT_LT(at(p, size - 10, size / 2)[0], 50);
    EXPECT_LT(at(p, 10, 5)[1], 50);
    EXPECT_NEAR(overlay_half_width, 1.0f, 1e-5f); // tan(45 degrees)
    EXPECT_NEAR(overlay_half_height, 1.0f, 1e-5f);

    qzglDeleteTextures(1, &title_texture);
    title_texture = 0;
    p = draw_and_read("Loading terrain");
    int green = 0;
    for (size_t k = 0; k < p.size(); k += 3) green += p[k + 1] > 200 && p[k] < 50;
    EXPECT_EQ(green, 0);
    title_texture = saved;

    // Wider than 4:3 keeps the vertical angle of a 4:3 frame, narrower the
    // horizontal one.
    set_perspective(1600, 600, 90.0f);
    EXPECT_NEAR(overlay_half_height, 0.75f, 1e-5f);
    EXPECT_NEAR(overlay_half_width, 2.0f, 1e-5f);
    set_perspective(600, 800, 90.0f);
    EXPECT_NEAR(overlay_half_width, 1.0f, 1e-5f);
    EXPECT_NEAR(overlay_half_height, 800.0f / 600.0f, 1e-5f);
    qzglPlayQueue();
    end_frame(d);
    delete_programs();
    close_gl_display(d);
}

} // namespace
