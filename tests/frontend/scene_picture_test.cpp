// The whole scene on the stock track: sky, terrain, riders on the starting
// gate, the gate statues, the start-straight billboards and the flaggers,
// drawn headless and read back. The frame is saved as a PNG in the build
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/billboard_sort.h"
#include "frontend/position_log.h"
#include "frontend/program_options.h"
#include "frontend/scene_render.h"
#include "race/lighting.h"
#include "render/font.h"
#include "render/gl_init.h"
#include "render/image_readers.h"
#include "render/model_draw.h"
#include "tests/frontend/stock_scene.h"
#include "tests/support/subprocess.h"

namespace {

const int32_t width = 400, height = 300;

int count_pixels(const std::string& rgb, bool (*test)(const uint8_t*))
{
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += test((const uint8_t*)rgb.data() + i);
    return n;
}

// An orientation looking along `d` with the camera's right level.
void look_along(const float d[3], float orientation[9])
{
    float b[3] = {-d[0], -d[1], -d[2]};
    stock_scene::normalise(b);
    float r[3] = {b[2], 0, -b[0]};
    stock_scene::normalise(r);
    const float u[3] = {b[1] * r[2] - b[2] * r[1], b[2] * r[0] - b[0] * r[2], b[0] * r[1] - b[1] * r[0]};
    for (int k = 0; k < 3; k++) {
        orientation[k * 3 + 0] = r[k];
        orientation[k * 3 + 1] = u[k];
        orientation[k * 3 + 2] = b[k];
    }
}

TEST(ScenePicture, TheStockStartDrawsSkyGroundRidersStatuesAndBoards)
{
    stock_scene scene;
    ASSERT_TRUE(scene.open(width, height));
    ASSERT_TRUE(scene.load(4));
    ASSERT_EQ(scene.riders, 4);
    ASSERT_GT(billboard_list.count, billboard_marks.script_base);
    ASSERT_GT(statue_count(), 0);

    float position[3], orientation[9];
    scene.start_camera(position, orientation);
    render_scene(position, orientation, 75.0f, -1);
    const std::string rgb = scene.read_pixels();
    const std::string png = test_output_path("scene_render_stock.png");
    EXPECT_TRUE(write_png_rgb(png.c_str(), (const uint8_t*)rgb.data(), width, height));

    // The camera was published, the boards were sorted and drawn and the
    // riders and statues counted their triangles.
    for (int k = 0; k < 3; k++) EXPECT_EQ(view_camera.position[k], position[k]);
    EXPECT_EQ(view_camera.orientation[4], orientation[4]);
    EXPECT_GT(billboards_drawn, 0);
    EXPECT_GT(model_triangle_count, 1000);

    // Sky above (blue over red), ground below, the white riders between.
    const uint8_t* top = (const uint8_t*)rgb.data() + ((size_t)(height - 4) * width + width / 2) * 3;
    EXPECT_GT(top[2], top[0]) << (int)top[0] << " " << (int)top[1] << " " << (int)top[2];
    const int bluish = count_pixels(rgb, [](const uint8_t* p) { return p[2] > p[0] + 20 && p[2] > 100; });
    EXPECT_GT(bluish, width * height / 20);
    const int changed_from_clear = count_pixels(rgb, [](const uint8_t* p) { return p[0] + p[1] + p[2] > 0; });
    EXPECT_EQ(changed_from_clear, width * height);
    // The sky goes only where the ground left the view empty: the bottom
    // rows, all ground, are the same as drawn without a sky.
    program_options.plain_look = 1;
    render_scene(position, orientation, 75.0f, -1);
    program_options.plain_look = 0;
    const std::string plain = scene.read_pixels();
    const size_t ground_bytes = (size_t)(height / 6) * width * 3;
    EXPECT_EQ(rgb.compare(0, ground_bytes, plain, 0, ground_bytes), 0);
    EXPECT_NE(rgb.compare(ground_bytes * 5, ground_bytes, plain, ground_bytes * 5, ground_bytes), 0);

    // Facing the sun: its flare shows, and the frame is saved too.
    ASSERT_GT(track_sky.flare_list.count, 0);
    const lens_flare* sun = (const lens_flare*)track_sky.flare_list.items;
    ASSERT_EQ(sun->direction, 1);
    float toward[9];
    look_along(sun->position, toward);
    render_scene(position, toward, 75.0f, -1);
    const std::string sunny = scene.read_pixels();
    const std::string sun_png = test_output_path("scene_render_sun.png");
    EXPECT_TRUE(write_png_rgb(sun_png.c_str(), (const uint8_t*)sunny.data(), width, height));
    EXPECT_GT(sun->visibility, 0.9f);

    // A view straight down draws no boards.
    scene.start_camera(position, orientation);
    const float down[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    float high[3] = {position[0], position[1] + 40, position[2]};
    render_scene(high, down, 75.0f, -1);
    EXPECT_EQ(billboards_drawn, 0);
}

// Beyond the terrain's edge, looking down where the sky box has no floor,
// nothing of an earlier frame shows through: the picture the buffer held
// before (here all magenta, as a first-person frame's handlebars would be) is
// covered everywhere.
TEST(ScenePicture, BeyondTheTerrainsEdgeNoEarlierFrameShowsThrough)
{
    stock_scene scene;
    ASSERT_TRUE(scene.open(width, height));
    ASSERT_TRUE(scene.load(1));
    qzglClearColor(1, 0, 1, 1);
    qzglClear(GL_COLOR_BUFFER_BIT);
    float position[3] = {-300, 40, -300}, orientation[9];
    const float down_and_out[3] = {-1, -1.5f, -1};
    look_along(down_and_out, orientation);
    render_scene(position, orientation, 75.0f, -1);
    const std::string rgb = scene.read_pixels();
    const int magenta = count_pixels(rgb, [](const uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; });
    EXPECT_EQ(magenta, 0);
}

// Position-log labels stand over the scene as white panels with black
// text: the frame gains white where the panels are, and black inside them.
TEST(ScenePicture, PositionLogLabelsShowAsPanelsWithText)
{
    stock_scene scene;
    ASSERT_TRUE(scene.open(width, height));
    ASSERT_TRUE(scene.load(1));
    float position[3], orientation[9];
    scene.start_camera(position, orientation);
    create_position_log();
    clear_position_log();
    // Glyphs as plain blocks, so the text shows without the game's font.
    const font saved_font = main_font;
    for (int c = 32; c < 127; c++) {
        const float whole[4] = {0, 0, 1, 1};
        memcpy(main_font.rectangles[c], whole, sizeof whole);
        main_font.advances[c] = 0.5f;
    }
    main_font.texture = white_texture;
    render_scene(position, orientation, 75.0f, -1);
    const std::string before = scene.read_pixels();
    // Three points ahead of the camera, left, middle and right.
    const float back[3] = {orientation[2], orientation[5], orientation[8]};
    const float right[3] = {orientation[0], orientation[3], orientation[6]};
    for (int i = -1; i <= 1; i++) {
        const float d = 25.0f + 10.0f * (float)i;
        append_log_point(position[0] - back[0] * d + right[0] * 6.0f * (float)i, position[1] - back[1] * d,
                         position[2] - back[2] * d + right[2] * 6.0f * (float)i, "front:\nspeed=12.50\nslip=0.10");
    }
    render_scene(position, orientation, 75.0f, -1);
    const std::string after = scene.read_pixels();
    EXPECT_TRUE(write_png_rgb(test_output_path("scene_render_log_labels.png").c_str(), (const uint8_t*)after.data(),
                              width, height));
    auto white = [](const uint8_t* p) { return p[0] > 250 && p[1] > 250 && p[2] > 250; };
    auto black = [](const uint8_t* p) { return p[0] < 10 && p[1] < 10 && p[2] < 10; };
    EXPECT_GT(count_pixels(after, white), count_pixels(before, white) + 200);
    EXPECT_GT(count_pixels(after, black), count_pixels(before, black) + width * height / 100);
    main_font = saved_font;
    free_position_log();
}

} // namespace
