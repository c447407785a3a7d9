// The stock track loaded from its generated files, with its tile textures
// and decals, and drawn through both paths from fixed cameras; the frames
// are saved for looking at and checked for the ground's colours and the
// painted start line.
#include "terrain/height_queries.h"
#include "tests/terrain/ground_view.h"
#include "tests/terrain/gl_terrain_fixture.h"
#include "tests/terrain/stock_data_root.h"
#include "tests/support/subprocess.h"

namespace {

class StockDraw : public ::testing::TestWithParam<int32_t> {};

struct frame_counts {
    int ground = 0;  // anything but the sky's clear colour
    int grass = 0;   // green over red and blue
    int dirt = 0;    // red over green over blue
    int white = 0;   // paint: bright in every channel
};

frame_counts count_pixels(const std::vector<uint8_t>& pixels, int first_row, int rows, int width)
{
    frame_counts n;
    for (int y = first_row; y < first_row + rows; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t* p = &pixels[(y * width + x) * 4];
            const bool sky = p[2] > 200 && p[0] < 160;
            n.ground += !sky;
            n.grass += p[1] > p[0] + 8 && p[1] > p[2] + 8;
            n.dirt += p[0] > p[1] + 8 && p[1] > p[2] + 8;
            n.white += p[0] > 180 && p[1] > 180 && p[2] > 180;
        }
    return n;
}

std::vector<uint8_t> draw_and_read(terrain* t, const terrain_camera& camera, int width, int height, int frames,
                                   const std::string& name)
{
    for (int frame = 0; frame < frames; frame++) draw_terrain_view(t, camera, width, height);
    std::vector<uint8_t> pixels(width * height * 4);
    qzglReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    write_test_png(test_output_path(name + ".png"), width, height, pixels);
    return pixels;
}

TEST_P(StockDraw, TheStockTrackIsDrawnWithItsTilesAndDecals)
{
    const int width = 320, height = 240;
    stock_data_root root;
    ASSERT_TRUE(root.written);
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
    const track_lighting saved_lighting = lighting;
    render_options.ground_tile_resolution = 512;
    render_options.ground_texture_levels = 5;
    render_options.ground_mipmaps = 1;
    use_patch_meshes = GetParam();
    // The light the generator cast the shadows with.
    for (int k = 0; k < 3; k++) {
        lighting.sun[k] = stock_track::sun[k];
        lighting.ambient[k] = 0.45f;
        lighting.sun_colour[k] = 0.75f;
    }
    const std::string path = GetParam() ? "mesh" : "fans";

    terrain* t = new terrain();
    ASSERT_EQ(load_terrain_view(t, stock_track::folder_name), 1);
    EXPECT_EQ(decal_count(t), 5);
    EXPECT_NE(t->tile_atlas, 0u);

    // Over the field: grass and the dirt of the course, and the pyramid done.
    std::vector<uint8_t> wide =
        draw_and_read(t, terrain_overview_camera(t), width, height, 150, "stock_track_" + path);
    EXPECT_EQ(t->pyramid_current, pyramid_work_slot);
    EXPECT_GT(t->ground_polygons, 1000);
    frame_counts lower = count_pixels(wide, 0, height / 2, width);
    EXPECT_GT(lower.ground, width * height / 2 * 9 / 10);
    EXPECT_GT(lower.grass, width * height / 2 / 5);
    EXPECT_GT(lower.dirt, width * height / 2 / 50);
    EXPECT_EQ(lower.white, 0);

    // Straight down onto the start: the white line and the concrete pad
    // behind the gate are painted on the dirt.
    const stock_track::centreline line = stock_track::make_centreline();
    const float gate_x = (float)line.at[20].x, gate_z = (float)line.at[20].z;
    const float ground = terrain_height(t, gate_x, gate_z);
    const terrain_camera above_gate = {{gate_x - 3.0f, ground + 40.0f, gate_z}, 0.0f, 1.5707963f};
    std::vector<uint8_t> start = draw_and_read(t, above_gate, width, height, 150, "stock_start_" + path);
    frame_counts paint = count_pixels(start, 0, height, width);
    EXPECT_EQ(paint.ground, width * height);
    EXPECT_GT(paint.white, width * height / 200);  // the line, a few pixels wide, across the view
    EXPECT_GT(paint.dirt, width * height / 10);

    free_terrain(t);
    delete t;
    purge_textures(1);
    use_patch_meshes = 1;
    render_options = saved_options;
    lighting = saved_lighting;
    qzglPlayQueue();
    delete_programs();
    end_frame(d);
    close_gl_display(d);
    keeper.restore();
}

INSTANTIATE_TEST_SUITE_P(Paths, StockDraw, ::testing::Values(1, 0));

} // namespace
