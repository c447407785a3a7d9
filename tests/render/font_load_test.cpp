// The stock font images load and cut as the program uses them, a font image
// without cells or without a file is reported, and text and a plate draw on a
// real context.
#include "render/font.h"
#include "render/font_text.h"
#include "render/number_plate.h"

#include "core/console.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "render/texture_registry.h"
#include "render/vertex_batch.h"
#include "platform/display.h"
#include "tests/render/gl_recorder.h"
#include "tests/render/test_png.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// The game data is the generated stock data; the home folder is empty.
void use_stock_data()
{
    // Call this inside the subprocess and before anything loads, so that the parent's environment
    // stays as it was. setenv copies the string, so the temporary path may go.
    setenv("XDG_DATA_HOME", (make_temp_folder() + "/home").c_str(), 1);
    setenv("QZ_HOME", VELMOOR_STOCK_MODEL_FOLDER, 1);
}

TEST(StockFonts, CutIntoEveryCharacterAndDigit)
{
    subprocess_result result = run_in_subprocess([] {
        use_stock_data();
        gl_recorder rec;
        start_recorded_layer(rec);
        load_fonts();
        EXPECT_NE(main_font.texture, 0u);
        EXPECT_EQ(main_font.pixels, nullptr) << "the main font's pixels are freed once uploaded";
        // The printable characters from '!' to '~'. The space is checked apart, since its advance
        // is taken from the dash.
        for (int c = 33; c <= 126; c++) {
            EXPECT_GT(main_font.advances[c], 0.05f) << char(c);
            EXPECT_LT(main_font.advances[c], 1.5f) << char(c);
            // A character that got no cell keeps an empty rectangle with both edges at 0, and
            // fails here.
            EXPECT_GT(main_font.rectangles[c][2], main_font.rectangles[c][0]) << char(c);
        }
        EXPECT_LT(main_font.advances['i'], main_font.advances['W']);
        EXPECT_FLOAT_EQ(main_font.advances[' '], main_font.advances['-']);
        // Digits keep their pixels; the condensed ones are narrower, and a
        // three-digit number needs them on a 128-pixel plate.
        EXPECT_NE(numbers_font.pixels, nullptr);
        EXPECT_NE(condensed_numbers_font.pixels, nullptr);
        EXPECT_EQ(numbers_font.texture, 0u);
        int32_t w2, h2, w3, h3, c3, ch3;
        digit_string_size(&numbers_font, "12", &w2, &h2);
        digit_string_size(&numbers_font, "123", &w3, &h3);
        digit_string_size(&condensed_numbers_font, "123", &c3, &ch3);
        // 128 * 9 / 8 is 144: two normal digits must stay within it and three must exceed it,
        // while three condensed ones fit into 128.
        EXPECT_LE(w2, 128 * 9 / 8);
        EXPECT_GT(w3, 128 * 9 / 8);
        EXPECT_LE(c3, 128);
        EXPECT_GT(h2, 40);
        free_fonts();
        EXPECT_EQ(main_font.texture, 0u);
        EXPECT_EQ(numbers_font.pixels, nullptr);
        // Expectations that fail in the child are not counted by the parent, so they are passed on
        // as the exit code, with the child's output as the message.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(StockFonts, MissingOrCelllessImagesAreReported)
{
    subprocess_result result = run_in_subprocess([] {
        std::string root = make_temp_folder();
        setenv("XDG_DATA_HOME", (root + "/home").c_str(), 1);
        // This folder will hold numbers.png alone, so the other two fonts fail for want of a file
        // and this one for want of cells. All three give the same message.
        setenv("QZ_HOME", root.c_str(), 1);
        // A font image whose marker (the top-left pixel) appears nowhere
        // else: no cell anywhere. Rows are given bottom-up.
        std::vector<uint8_t> plain(16 * 8 * 4, 200);
        // Byte 4 * 16 * 7 = 448 is the red value of the first pixel in row 7, the top row when
        // counted from the bottom. Its colour thus differs from all the others.
        plain[4 * 16 * 7] = 10;
        write_test_png(root + "/numbers.png", 16, 8, plain);
        gl_recorder rec;
        start_recorded_layer(rec);
        // Taken after the layer has started, so that only lines written by load_fonts are counted.
        // The oldest of the three is then three lines back.
        int32_t before = console.write_index;
        load_fonts();
        EXPECT_EQ(console.write_index - before, 3);
        EXPECT_STREQ(console_line_back(3), "Can't open font '@font.png'");
        EXPECT_STREQ(console_line_back(2), "Can't open font '@numbers.png'");
        EXPECT_STREQ(console_line_back(1), "Can't open font '@numbers-condensed.png'");
        EXPECT_EQ(main_font.texture, 0u);
        EXPECT_EQ(numbers_font.pixels, nullptr);
        // Two characters of 2/3 each. Widths can still be measured when the font failed to load.
        EXPECT_FLOAT_EQ(text_width("ab"), 4.0f / 3) << "the default advances";
        free_fonts();
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST(StockFonts, TitleTextAndPlateDrawOnARealContext)
{
    subprocess_result result = run_in_subprocess([] {
        use_stock_data();
        const int w = 256, h = 128;
        request_gl_version(3, 1, gl_profile_core);
        display* d = open_gl_display("Velmoor font test", w, h, 32, 0, 16, 0, 0);
        // Each step needs the one before it, and the chain stops at the first failure. Code 2
        // tells a missing context from a failed expectation, which gives 1.
        if (!d || !qzglInit(d) || !begin_frame(d) || !qzglCreatePrograms())
            return 2;
        // Errors raised during setup are drained here, so the check after drawing sees only later
        // ones. One call may not be enough, as GL can hold several error flags.
        while (qzglGetError() != GL_NO_ERROR) {
        }
        load_fonts();
        texture_id title = load_texture("!@title.png");
        const uint8_t white[3] = { 255, 255, 255 }, black[3] = { 0, 0, 0 };
        texture_id plate = make_number_plate_texture("123", 128, 128, white, black);
        qzglViewport(0, 0, w, h);
        qzglClearColor(0.1f, 0.1f, 0.3f, 1);
        qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qzglUseProgram(slot_unlit);
        const float no_fog[3] = { 0, 0, 0 };
        qzglSetFogColor(no_fog);
        // The colour thresholds further down count on unfogged colours.
        qzglSetFogDensity(0);
        qzglMatrixMode(GL_PROJECTION);
        qzglLoadIdentity();
        // One unit is one pixel with the origin at the bottom left, so drawing coordinates are
        // also the rows and columns read back.
        qzglOrtho(0, w, 0, h, -1, 1);
        qzglMatrixMode(GL_MODELVIEW);
        qzglLoadIdentity();
        // Texture coordinates and colour are current state that each vertex picks up, so they must
        // be set before qzglVertex2f. The t coordinate runs from 1 at the bottom to 0 at the top,
        // which puts the first texture row on top.
        auto textured_quad = [](texture_id t, float x0, float y0, float x1, float y1) {
            qzglBindTexture(GL_TEXTURE_2D, t);
            float* tc = immediate_batch.current_texcoord;
            float* c = immediate_batch.current_color;
            c[0] = c[1] = c[2] = c[3] = 1;
            qzglBegin(GL_QUADS);
            tc[0] = 0, tc[1] = 1;
            qzglVertex2f(x0, y0);
            tc[0] = 1, tc[1] = 1;
            qzglVertex2f(x1, y0);
            tc[0] = 1, tc[1] = 0;
            qzglVertex2f(x1, y1);
            tc[0] = 0, tc[1] = 0;
            qzglVertex2f(x0, y1);
            qzglEnd();
        };
        // A missing title picture is tolerated; nothing below checks for it.
        if (title)
            textured_quad(title, 0, 0, 128, 128);
        // Switched on after the title, which is drawn without blending.
        qzglEnable(GL_BLEND);
        qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        textured_quad(plate, 128, 0, 256, 128);
        // Text 24 pixels high: white, then bright red by escape.
        qzglPushMatrix();
        // Translate must come before scale: glyphs are scaled by 24 first and then moved to (8,
        // 90). The other way round the offset would be scaled too, to x = 192.
        qzglTranslatef(8, 90, 0);
        qzglScalef(24, 24, 1);
        // The 1 in the escape matters: plain red has a channel of 0.75, about 191, which would
        // miss the limit of 200 used below.
        draw_text_shadowed(1, 1, 1, 1, "Velmoor \x1b[1;31mGo!");
        qzglPopMatrix();
        qzglPlayQueue();
        std::vector<uint8_t> pixels(w * h * 4);
        // The bottom row comes first, the order write_test_png takes as well, so the saved picture
        // is upright. Rows of four-byte pixels need no padding under GL's default pack alignment.
        qzglReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::string path = test_output_path("title_text_plate.png");
        write_test_png(path, w, h, pixels);
        printf("drew %s\n", path.c_str());
        // White text pixels and bright red ones in the text row, black plate
        // digits in the plate's middle row.
        int white_text = 0, red_text = 0, plate_ink = 0;
        // One line of text is one unit high, so from y = 90 at scale 24 it covers rows 90 to 113.
        for (int y = 90; y < 114; y++)
            for (int x = 0; x < w; x++) {
                const uint8_t* p = &pixels[4 * (y * w + x)];
                white_text += p[0] > 200 && p[1] > 200 && p[2] > 200;
                red_text += p[0] > 200 && p[1] < 60 && p[2] < 60;
            }
        // Row 64 is halfway up the plate, whose quad spans columns 128 to 255.
        for (int x = 128; x < 256; x++) {
            const uint8_t* p = &pixels[4 * (64 * w + x)];
            plate_ink += p[0] < 40 && p[1] < 40 && p[2] < 40;
        }
        EXPECT_GT(white_text, 40);
        EXPECT_GT(red_text, 20);
        EXPECT_GT(plate_ink, 20);
        EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // GL objects are released while their context is still there, and the queue is played
        // before the programs go. The display is closed last.
        free_fonts();
        qzglDeleteTextures(1, &plate);
        purge_textures(1);
        qzglPlayQueue();
        delete_programs();
        end_frame(d);
        close_gl_display(d);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
    // Printed on success too, so the path of the saved picture can be found after a passing run.
    printf("%s", result.output.c_str());
}

} // namespace
