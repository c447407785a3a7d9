// The stock track drawn through both paths from a camera over the start
// straight, saved for looking at and checked for ground in the picture.
#include "tests/terrain/gl_terrain_fixture.h"
#include "tests/terrain/stock_scene.h"

namespace {

class StockDraw : public ::testing::TestWithParam<int32_t> {};

TEST_P(StockDraw, TheStockTrackIsDrawnWithItsTilesAndDecals)
{
    const int width = 320, height = 240;
    recorded_layer_keeper keeper;
    request_gl_version(3, 1, 1);
    display* d = open_gl_display("Velmoor stock track", width, height, 32, 0, 24, 0, 0);
    ASSERT_NE(d, nullptr);
    immediate_batch.buffers_created = 0;
    ASSERT_EQ(qzglInit(d), 1);
    while (qzglGetError() != GL_NO_ERROR) {
    }
    ASSERT_NE(begin_frame(d), nullptr);
    ASSERT_EQ(qzglCreatePrograms(), 1);
    const float none[3] = {0, 0, 0};
    for (int32_t slot : {slot_unlit, slot_terrain}) {
        qzglUseProgram(slot);
        qzglSetFogColor(none);
        qzglSetFogDensity(0);
    }
    const render_options_record saved_options = render_options;
    render_options.ground_tile_resolution = 512;
    render_options.ground_texture_levels = 5;
    render_options.ground_mipmaps = 1;
    use_patch_meshes = GetParam();
    stock_scene::scene scene;
    scene.build();
    terrain* t = scene.t;

    const float eye[3] = {t->extent * 0.5f, 60.0f, t->extent * 0.5f};
    for (int frame = 0; frame < 150; frame++) stock_scene::draw_frame(t, eye, 0.6f, 0.35f, width, height);
    EXPECT_EQ(t->pyramid_current, pyramid_work_slot);  // every level rendered
    EXPECT_GT(t->ground_polygons, 1000);
    std::vector<uint8_t> pixels(width * height * 4);
    qzglReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    write_test_png(std::string(VELMOOR_TEST_DATA) + "/../../build/stock_track_" + (GetParam() ? "mesh" : "fans") +
                       ".png",
                   width, height, pixels);
    // The lower half is ground (not the sky's clear colour).
    int ground = 0;
    for (int y = 0; y < height / 2; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t* p = &pixels[(y * width + x) * 4];
            ground += !(p[2] > 200 && p[0] < 160);
        }
    EXPECT_GT(ground, width * height / 2 * 9 / 10);

    scene.release();
    use_patch_meshes = 1;
    render_options = saved_options;
    qzglPlayQueue();
    delete_programs();
    end_frame(d);
    close_gl_display(d);
    keeper.restore();
}

INSTANTIATE_TEST_SUITE_P(Paths, StockDraw, ::testing::Values(1, 0));

} // namespace
