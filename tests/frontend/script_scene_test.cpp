// The stock track's script seen in a drawn frame: its start boards, red
// until the gate drops and green from then on, as the camera behind the
// starting gate sees them. The frames are saved as PNGs in the build folder.
#include <gtest/gtest.h>

#include <string>

#include "frontend/scene_render.h"
#include "race/billboards.h"
#include "race/statues.h"
#include "render/image_readers.h"
#include "script/script_engine.h"
#include "script/script_host.h"
#include "tests/frontend/stock_scene.h"
#include "tests/support/subprocess.h"

namespace {

const int32_t width = 400, height = 300;

struct colour_counts {
    int red = 0, green = 0;
};

colour_counts count_board_colours(const std::string& rgb)
{
    colour_counts n;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const uint8_t* p = (const uint8_t*)rgb.data() + i;
        n.red += p[0] > 150 && p[1] < 80 && p[2] < 80;
        n.green += p[1] > 150 && p[0] < 90 && p[2] < 120;
    }
    return n;
}

colour_counts draw(stock_scene& scene, const char* picture)
{
    float position[3], orientation[9];
    scene.start_camera(position, orientation);
    render_scene(position, orientation, 75.0f, -1);
    const std::string rgb = scene.read_pixels();
    EXPECT_TRUE(write_png_rgb(test_output_path(picture).c_str(), (const uint8_t*)rgb.data(), width, height));
    return count_board_colours(rgb);
}

TEST(ScriptScene, TheStockScriptTurnsTheStartBoardsFromRedToGreenAtTheDrop)
{
    stock_scene scene;
    ASSERT_TRUE(scene.open(width, height));
    ASSERT_TRUE(scene.load(2));
    const colour_counts plain = draw(scene, "script_scene_plain.png");

    race.gate_drop_tic = 100;
    race.current_tic = 10;
    ASSERT_EQ(script_load("@tracks/stock/frills.js"), 1);
    ASSERT_NE(script_current, nullptr);
    EXPECT_STREQ(script_error_text(script_current), "");
    // Its turning gate has the stock gate model to show.
    EXPECT_NE(statue_art_at(statue_count() - 1)->shown, nullptr);
    script_tic();
    const colour_counts waiting = draw(scene, "script_scene_waiting.png");
    race.current_tic = 100;
    script_tic();
    const colour_counts dropped = draw(scene, "script_scene_dropped.png");
    script_unload();

    // One of the file's four boards is red; the script makes all four red,
    // then all four green (the green flagger is in every frame).
    EXPECT_GT(waiting.red, plain.red + 50) << plain.red << " " << waiting.red;
    EXPECT_GT(dropped.green, waiting.green + 50) << waiting.green << " " << dropped.green;
    EXPECT_LT(dropped.red, plain.red) << plain.red << " " << dropped.red;
}

} // namespace
