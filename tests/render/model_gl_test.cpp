// Models on a real context (Mesa through SDL's offscreen driver): uploaded
// buffers draw where the matrices put them, self-lit parts show their own
// colour, opacity fades a ghost, and the stock wheel and rider draw.
#include "tests/render/real_context.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/model.h"
#include "render/model_draw.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"
#include "platform/display.h"
#include "tests/render/test_png.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

const int size = 128;

class ModelContext : public ::testing::Test {
protected:
    // Stays null until the context opens, which is how TearDown knows whether there is anything to
    // close.
    display* d = nullptr;

    void SetUp() override
    {
        // Wrapped so that a fatal failure in the helper also ends SetUp. Otherwise the GL calls
        // below would run without a context.
        ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor model test", size, gl_profile_core));
        ASSERT_EQ(qzglCreatePrograms(), 1);
        qzglViewport(0, 0, size, size);
        qzglClearColor(0, 0, 0, 1);
        qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qzglEnable(GL_DEPTH_TEST);
        qzglUseProgram(slot_norm_spec_lit);
        const float no_fog[3] = { 0, 0, 0 }, light[3] = { 0, 0.6f, 0.8f };
        qzglSetFogColor(no_fog);
        qzglSetFogDensity(0);
        qzglSetLightPosition(light);
        qzglMatrixMode(GL_PROJECTION);
        qzglLoadIdentity();
        // The half width of the view is half the distance: 2 at distance 4, where one unit covers
        // 128 / 4 = 32 pixels.
        qzglFrustum(-0.5, 0.5, -0.5, 0.5, 1, 100);
        qzglMatrixMode(GL_MODELVIEW);
        qzglLoadIdentity();
        // Neutral textures on the three units, a flat normal map on unit 1 and white on 0 and 2,
        // so the pixels checked come from the model's colour and lighting.
        for (int unit = 0; unit < 3; unit++) {
            qzglActiveTexture(GL_TEXTURE0 + unit);
            qzglBindTexture(GL_TEXTURE_2D, unit == 1 ? flat_normal_texture : white_texture);
        }
        qzglActiveTexture(GL_TEXTURE0);
        model_lighting = { { 0.8f, 0.8f, 0.8f }, { 0.2f, 0.2f, 0.2f }, { 0.1f, 0.1f, 0.1f } };
        specular_map_bound = 0;
        // The camera sits at the origin, in agreement with the identity modelview matrix loaded
        // above.
        model_camera_position[0] = model_camera_position[1] = model_camera_position[2] = 0;
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp failed, so it has to cope with a display that was not
        // opened.
        if (!d)
            return;
        // Releasing models queues their deletions, and the queue has to be played while the
        // context is still there. Programs and display go last.
        release_models(1);
        qzglPlayQueue();
        delete_programs();
        end_frame(d);
        close_gl_display(d);
    }

    std::vector<uint8_t> read_back(const char* png_name)
    {
        // The draws are still queued at this point; without playing them the pixels would be read
        // before the models were drawn.
        qzglPlayQueue();
        std::vector<uint8_t> pixels(size * size * 4);
        qzglReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::string path = test_output_path(png_name);
        write_test_png(path, size, size, pixels);
        printf("drew %s\n", path.c_str());
        return pixels;
    }

    // Rows are as glReadPixels returns them, with y = 0 at the bottom of the view.
    static const uint8_t* at(const std::vector<uint8_t>& p, int x, int y) { return &p[(y * size + x) * 4]; }

    std::string write_model_file(const std::string& name, const std::string& text)
    {
        static const std::string folder = make_temp_folder();
        std::string path = folder + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return path;
    }
};

// A square facing the camera, 2 feet wide, in its own colour.
const char self_lit_square[] = "WQ1\n-2 1 0.25 0.5 1 4 2\n"
                               "-1 -1 0 0 0 1 0 0\n1 -1 0 0 0 1 1 0\n1 1 0 0 0 1 1 1\n-1 1 0 0 0 1 0 1\n"
                               "0 1 2\n0 2 3\n";

TEST_F(ModelContext, SelfLitPartShowsItsColourAndOpacityFadesIt)
{
    // get_model leaves the model in the cache, so the test does not free it; TearDown releases it.
    model* m = get_model(write_model_file("square.wq", self_lit_square).c_str());
    ASSERT_NE(m, nullptr);
    const float position[3] = { 0, 0, -4 };
    qzglPushMatrix();
    qzglTranslatef(0, 0, -4);
    draw_model(m, position);
    qzglPopMatrix();
    std::vector<uint8_t> p = read_back("self_lit.png");
    // The square spans half the view at 4 feet: the centre is covered, the
    // corners are not.
    EXPECT_NEAR(at(p, 64, 64)[0], 64, 2);
    // The colour 0.25, 0.5, 1 times 255 gives about 64, 128 and 255. The light does not enter, and
    // the tolerance of 2 covers rounding.
    EXPECT_NEAR(at(p, 64, 64)[1], 128, 2);
    EXPECT_NEAR(at(p, 64, 64)[2], 255, 2);
    // At 32 pixels per unit the square covers columns and rows 32 to 96, so (2, 2) shows the clear
    // colour.
    EXPECT_EQ(at(p, 2, 2)[2], 0);

    // Drawn again as a ghost of opacity 0.5 over black.
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    model_opacity = 0.5f;
    qzglPushMatrix();
    qzglTranslatef(0, 0, -4);
    draw_model(m, position);
    qzglPopMatrix();
    // The opacity is a global that applies to later draws, so it is put back to 1. The ghost's
    // blue is 255 x 0.5 over black, about 128.
    model_opacity = 1;
    p = read_back("ghost.png");
    EXPECT_NEAR(at(p, 64, 64)[2], 128, 3) << "faded, not gone";
    qzglDisable(GL_BLEND);
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModelContext, StockWheelAndRiderDraw)
{
    std::string folder = VELMOOR_STOCK_MODEL_FOLDER;
    model* wheel = get_model((folder + "/front_wheel.wq").c_str());
    model* rider = get_model((folder + "/rider_body.wq").c_str());
    ASSERT_NE(wheel, nullptr);
    ASSERT_NE(rider, nullptr);
    const float position[3] = { 0, 0, -5 };
    qzglPushMatrix();
    qzglTranslatef(-1.2f, 0, -5);
    qzglRotatef(70, 0, 1, 0);
    draw_model(wheel, position);
    qzglPopMatrix();
    // The rider at its rest pose: every bone turns nothing and moves nothing.
    float centres[27] = {}, translations[27] = {}, rotations[81] = {};
    // Each bone has a 3 x 3 matrix in nine floats. Setting 9b + 0, 9b + 4 and 9b + 8 to 1 fills
    // the diagonal and makes it the identity; 9 bones need 81 floats.
    for (int b = 0; b < 9; b++)
        for (int k = 0; k < 3; k++)
            rotations[9 * b + 4 * k] = 1;
    qzglPushMatrix();
    qzglTranslatef(1.4f, 0.6f, -7);
    qzglScalef(0.5f, 0.5f, 0.5f);
    draw_model_skinned(rider, position, 9, centres, translations, rotations);
    qzglPopMatrix();
    std::vector<uint8_t> p = read_back("stock_models.png");
    // The middle column separates the two models. The wheel's origin at -1.2 and distance 5 falls
    // near column 33, and the rider's at 1.4 and distance 7 near column 90.
    int wheel_pixels = 0, rider_pixels = 0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // The background is cleared to black, so any channel above 0 means that something was
            // drawn there.
            bool lit = at(p, x, y)[0] + at(p, x, y)[1] + at(p, x, y)[2] > 0;
            (x < 64 ? wheel_pixels : rider_pixels) += lit;
        }
    EXPECT_GT(wheel_pixels, 300);
    EXPECT_GT(rider_pixels, 300);
    EXPECT_GT(model_triangle_count, 1000);
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
