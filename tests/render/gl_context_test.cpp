// The layer on a real GL context (Mesa through SDL's offscreen driver): the
// programs build on desktop and ES contexts, and drawing through the queue,
// the vertex batch and the shaders puts the right pixels on the screen.
#include "tests/render/real_context.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_dispatch.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"
#include "platform/display.h"
#include "tests/render/gl_recorder.h"
#include "tests/render/test_png.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

const int size = 64;

struct rgba {
    int r, g, b, a;
};

class RealContext : public ::testing::Test {
protected:
    display* d = nullptr;

    void open(int32_t profile)
    {
        ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor render test", size, profile));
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

    // Unlit, untextured drawing in window pixels with the origin bottom left.
    void start_flat_drawing()
    {
        ASSERT_NO_FATAL_FAILURE(::start_flat_drawing(size));
        qzglBindTexture(GL_TEXTURE_2D, white_texture);
    }

    std::vector<uint8_t> read_back()
    {
        std::vector<uint8_t> pixels(size * size * 4);
        qzglReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    void draw_and_check_batch(const char* png_name);

    static rgba at(const std::vector<uint8_t>& p, int x, int y)
    {
        const uint8_t* q = &p[(y * size + x) * 4];
        return { q[0], q[1], q[2], q[3] };
    }
};

void expect_colour(rgba got, rgba want, int tolerance, const char* what)
{
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

void set_colour(float r, float g, float b, float a = 1)
{
    immediate_batch.current_color[0] = r;
    immediate_batch.current_color[1] = g;
    immediate_batch.current_color[2] = b;
    immediate_batch.current_color[3] = a;
}

TEST_F(RealContext, ProgramsBuildOnADesktopCoreContext)
{
    open(gl_profile_core);
    EXPECT_EQ(gl_info.es, 0);
    EXPECT_FALSE(gl_version_too_old(gl_info)) << gl_info.version;
    EXPECT_EQ(qzglCreatePrograms(), 1);
    for (int slot = slot_unlit; slot <= slot_tilemap; slot++)
        EXPECT_NE(program_table[slot].program, 0u);
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RealContext, ProgramsBuildOnAnEsContext)
{
    open(gl_profile_es);
    EXPECT_EQ(gl_info.es, 1) << gl_info.version;
    EXPECT_FALSE(gl_version_too_old(gl_info)) << gl_info.version;
    EXPECT_EQ(qzglCreatePrograms(), 1);
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Primitives of several modes, one of them cut at the store's end, reach the
// screen in one play.
void RealContext::draw_and_check_batch(const char* png_name)
{
    start_flat_drawing();

    set_colour(1, 0, 0);
    qzglBegin(GL_QUADS); // left half, red
    qzglVertex2f(0, 0);
    qzglVertex2f(32, 0);
    qzglVertex2f(32, 64);
    qzglVertex2f(0, 64);
    qzglEnd();

    // A blue pentagon in the top right, as a polygon.
    set_colour(0, 0, 1);
    qzglBegin(GL_POLYGON);
    for (int i = 0; i < 5; i++) {
        double a = i * 2 * M_PI / 5;
        qzglVertex2f(static_cast<float>(48 + 14 * cos(a)), static_cast<float>(48 + 14 * sin(a)));
    }
    qzglEnd();

    // A green fan of 9000 thin slices (longer than the store) in the bottom right.
    set_colour(0, 1, 0);
    qzglBegin(GL_TRIANGLE_FAN);
    qzglVertex2f(48, 16);
    for (int i = 0; i <= 8999; i++) {
        double a = i * 2 * M_PI / 8999;
        qzglVertex2f(static_cast<float>(48 + 12 * cos(a)), static_cast<float>(16 + 12 * sin(a)));
    }
    qzglEnd();

    // Yellow translated quad strip through the modelview stack.
    qzglPushMatrix();
    qzglTranslatef(4, 4, 0);
    set_colour(1, 1, 0);
    qzglBegin(GL_QUAD_STRIP);
    qzglVertex2f(0, 0);
    qzglVertex2f(0, 8);
    qzglVertex2f(8, 0);
    qzglVertex2f(8, 8);
    qzglEnd();
    qzglPopMatrix();

    std::vector<uint8_t> pixels = read_back();
    expect_colour(at(pixels, 16, 40), { 255, 0, 0, 255 }, 0, "red quad");
    expect_colour(at(pixels, 8, 8), { 255, 255, 0, 255 }, 0, "translated yellow strip");
    expect_colour(at(pixels, 2, 2), { 255, 0, 0, 255 }, 0, "below the strip");
    expect_colour(at(pixels, 48, 48), { 0, 0, 255, 255 }, 0, "blue polygon");
    expect_colour(at(pixels, 48, 16), { 0, 255, 0, 255 }, 0, "centre of the long fan");
    expect_colour(at(pixels, 38, 16), { 0, 255, 0, 255 }, 0, "edge of the long fan");
    expect_colour(at(pixels, 62, 32), { 0, 0, 0, 255 }, 0, "background");
    std::string path = test_output_path(png_name);
    ASSERT_TRUE(write_test_png(path, size, size, pixels));
    printf("drawn batch saved to %s\n", path.c_str());
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RealContext, BatchDrawsReadBackRight)
{
    open(gl_profile_core);
    draw_and_check_batch("batch.png");
}

// Closing the display forgets everything made in its context; a second
// context then draws as the first did, with programs, default textures and
// batch buffers of its own.
TEST_F(RealContext, ADisplayOpenedAfterAClosedOneStartsClean)
{
    open(gl_profile_core);
    draw_and_check_batch("batch-first.png");
    ASSERT_NE(white_texture, 0u);
    const int32_t generation = gl_context_generation;
    end_frame(d);
    close_gl_display(d);
    d = nullptr;
    EXPECT_EQ(gl_context_generation, generation + 1);
    EXPECT_EQ(gl.DrawArrays, nullptr);
    EXPECT_EQ(gl.GenTextures, nullptr);
    EXPECT_EQ(white_texture, 0u);
    EXPECT_EQ(immediate_batch.buffers_created, 0);
    for (const program_entry& entry : program_table) EXPECT_EQ(entry.program, 0u);
    EXPECT_EQ(command_queue_used(), 0u);

    open(gl_profile_core);
    EXPECT_NE(white_texture, 0u);
    draw_and_check_batch("batch-second.png");
}

TEST_F(RealContext, BatchDrawsReadBackRightOnEs)
{
    open(gl_profile_es);
    ASSERT_EQ(gl_info.es, 1);
    draw_and_check_batch("batch-es.png");
}

TEST_F(RealContext, UnlitFogBlendsByDepth)
{
    open(gl_profile_core);
    start_flat_drawing();
    const float fog[3] = { 0, 0, 1 };
    qzglSetFogColor(fog);
    qzglSetFogDensity(2); // z = 0.5 in an orthographic view: f = e^-1
    set_colour(1, 0, 0);
    qzglBegin(GL_QUADS);
    qzglVertex2f(0, 0);
    qzglVertex2f(64, 0);
    qzglVertex2f(64, 64);
    qzglVertex2f(0, 64);
    qzglEnd();
    double f = exp(-1.0);
    rgba got = at(read_back(), 32, 32);
    expect_colour(got, { static_cast<int>(lround(255 * f)), 0, static_cast<int>(lround(255 * (1 - f))), 255 }, 2,
                  "fogged red");
}

// The lit model program discards fragments whose lit, textured alpha is
// below 0.75.
TEST_F(RealContext, LitProgramDiscardsAlphaBelowThreeQuarters)
{
    open(gl_profile_core);
    start_flat_drawing();
    qzglUseProgram(slot_norm_spec_lit);
    const float zero3[3] = { 0, 0, 0 }, light[3] = { 0, 0, 1 };
    qzglSetDiffuse(zero3);
    qzglSetSpecularColor(zero3);
    qzglSetLightPosition(light);
    qzglSetFogColor(zero3);
    qzglSetFogDensity(0);
    qzglSetShininess(8);
    qzglSetBones(0, nullptr, nullptr, nullptr);
    qzglActiveTexture(GL_TEXTURE0 + 1);
    qzglBindTexture(GL_TEXTURE_2D, flat_normal_texture);
    qzglActiveTexture(GL_TEXTURE0 + 2);
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    qzglActiveTexture(GL_TEXTURE0);

    // Two quads side by side: position, normal, tangent (vec3) and texcoord (vec2).
    std::vector<float> v;
    auto quad = [&](float x0, float x1) {
        const float corners[6][2] = { { x0, 0 }, { x1, 0 }, { x1, 64 }, { x0, 0 }, { x1, 64 }, { x0, 64 } };
        for (const auto& c : corners)
            v.insert(v.end(), { c[0], c[1], 0, 0, 0, 1, 1, 0, 0, 0.5f, 0.5f });
    };
    quad(0, 32);
    quad(32, 64);
    GLuint vao = 0, vbo = 0;
    qzglGenVertexArrays(1, &vao);
    qzglBindVertexArray(vao);
    qzglGenBuffers(1, &vbo);
    qzglBindBuffer(GL_ARRAY_BUFFER, vbo);
    qzglBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    const GLsizei stride = 11 * sizeof(float);
    const struct { GLuint location; GLint size; int offset; } attributes[] = {
        { 0, 3, 0 }, { 2, 3, 3 }, { 9, 3, 6 }, { 8, 2, 9 },
    };
    for (const auto& a : attributes) {
        qzglEnableVertexAttribArray(a.location);
        qzglVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(a.offset * sizeof(float))));
    }
    const float just_below[4] = { 1, 1, 1, 0.74f }, just_above[4] = { 0.5f, 0.5f, 0.5f, 0.76f };
    qzglSetAmbient(just_below);
    qzglDrawArrays(GL_TRIANGLES, 0, 6);
    qzglSetAmbient(just_above);
    qzglDrawArrays(GL_TRIANGLES, 6, 6);
    std::vector<uint8_t> pixels = read_back();
    expect_colour(at(pixels, 16, 32), { 0, 0, 0, 255 }, 0, "alpha 0.74 is discarded");
    expect_colour(at(pixels, 48, 32), { 128, 128, 128, 255 }, 1, "alpha 0.76 is drawn");
    qzglBindVertexArray(0);
    qzglDeleteBuffers(1, &vbo);
    qzglDeleteVertexArrays(1, &vao);
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each tile's kind byte picks its tile of the atlas: column k mod 8, row k / 8.
TEST_F(RealContext, TilemapPicksAtlasTilesByKind)
{
    open(gl_profile_core);
    start_flat_drawing();

    // An 8 x 8 atlas of 16-pixel tiles, each a colour of its own.
    const int atlas_side = 128;
    std::vector<uint8_t> atlas(atlas_side * atlas_side * 4);
    auto tile_colour = [](int column, int row) { return rgba{ 30 * column + 10, 30 * row + 10, 200, 255 }; };
    for (int y = 0; y < atlas_side; y++)
        for (int x = 0; x < atlas_side; x++) {
            rgba c = tile_colour(x / 16, y / 16);
            uint8_t* p = &atlas[(y * atlas_side + x) * 4];
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
            p[3] = 255;
        }
    // A 4 x 4 tile map; 8, 16 and 56 sit on the atlas's row boundaries.
    const uint8_t kinds[16] = { 9, 0, 7, 8, 16, 63, 56, 1, 2, 3, 4, 5, 10, 20, 30, 40 };
    GLuint textures[2];
    qzglGenTextures(2, textures);
    qzglBindTexture(GL_TEXTURE_2D, textures[0]);
    qzglTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, atlas_side, atlas_side, 0, GL_RGBA, GL_UNSIGNED_BYTE, atlas.data());
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    qzglActiveTexture(GL_TEXTURE0 + 1);
    qzglBindTexture(GL_TEXTURE_2D, textures[1]);
    qzglTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 4, 4, 0, GL_RED, GL_UNSIGNED_BYTE, kinds);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    qzglActiveTexture(GL_TEXTURE0);

    qzglUseProgram(slot_tilemap);
    // Tiles of 16 pixels: the tile coordinate is x z / spacing / 2 with spacing 8.
    qzglSetTilemapParams(1.0f / 8, 1.0f / 4, 1.0f / 8);
    // The ground plane seen from above: world z runs up the screen.
    const float xz_to_screen[16] = { 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1 };
    qzglLoadMatrixf(xz_to_screen);
    qzglBegin(GL_QUADS);
    qzglVertex3f(0, 0, 0);
    qzglVertex3f(64, 0, 0);
    qzglVertex3f(64, 0, 64);
    qzglVertex3f(0, 0, 64);
    qzglEnd();
    std::vector<uint8_t> pixels = read_back();
    for (int ty = 0; ty < 4; ty++)
        for (int tx = 0; tx < 4; tx++) {
            int k = kinds[ty * 4 + tx];
            char what[64];
            snprintf(what, sizeof what, "tile (%d, %d) of kind %d", tx, ty, k);
            for (int py : { 1, 8, 14 })
                for (int px : { 1, 8, 14 })
                    expect_colour(at(pixels, tx * 16 + px, ty * 16 + py), tile_colour(k % 8, k / 8), 0, what);
        }
    std::string path = test_output_path("tilemap.png");
    ASSERT_TRUE(write_test_png(path, size, size, pixels));
    printf("tile map saved to %s\n", path.c_str());
    qzglDeleteTextures(2, textures);
    EXPECT_EQ(qzglGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
