// A real GL context (Mesa through SDL's offscreen driver) with a small
// terrain set up for drawing: height, shadow and tile map textures, a
// two-kind tile atlas, the patch meshes, the pyramid and the error radii.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/array.h"
#include "platform/display.h"
#include "render/command_queue.h"
#include "render/gl_dispatch.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"
#include "terrain/decals.h"
#include "terrain/ground_pyramid.h"
#include "terrain/lod_nodes.h"
#include "terrain/patch_mesh.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"
#include "tests/render/test_png.h"
#include "tests/terrain/terrain_fixture.h"
#include "tests/support/subprocess.h"

const int gl_view = 128;

// The other tests of this program run on a recording GL table; a test with a
// real context puts that table back, with the layer set up on it again, once
// its context is gone.
struct recorded_layer_keeper {
    gl_dispatch saved = gl;
    void restore()
    {
        gl = saved;
        immediate_batch.buffers_created = 0;
        immediate_batch.loop_pending = 0;
        start_gl_layer();
        qzglPlayQueue();
        qzglCreatePrograms();
    }
};

inline texture_id make_texture(int32_t w, int32_t h, GLint internal, GLenum format, GLenum type, const void* data,
                               GLint filter, int32_t row_length = 0)
{
    GLuint name = 0;
    qzglGenTextures(1, &name);
    qzglBindTexture(GL_TEXTURE_2D, name);
    qzglPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    qzglTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, data);
    qzglPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// Kind 0 red, kind 1 blue, in a 2 x 2 atlas of 2 x 2-pixel tiles.
inline texture_id make_two_kind_atlas()
{
    const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255}, grey[3] = {128, 128, 128};
    uint8_t pixels[4 * 4 * 3];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            int tile = (r / 2) * 2 + c / 2;
            memcpy(pixels + (r * 4 + c) * 3, tile == 0 ? red : tile == 1 ? blue : grey, 3);
        }
    return make_texture(4, 4, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, pixels, GL_NEAREST);
}

class GlTerrain : public ::testing::Test {
protected:
    display* d = nullptr;
    test_terrain* field = nullptr;
    terrain* t = nullptr;
    std::vector<uint8_t> tiles;
    render_options_record saved_options = render_options;
    recorded_layer_keeper keeper;
    int32_t mipmaps = 0;  // the ground mipmap flag open_terrain sets

    void open_terrain(int32_t level, float spacing, int32_t resolution, int32_t levels_mask)
    {
        request_gl_version(3, 1, 1);
        d = open_gl_display("Velmoor terrain test", gl_view, gl_view, 32, 0, 24, 0, 0);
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
        qzglUseProgram(slot_unlit);

        render_options.ground_tile_resolution = resolution;
        render_options.ground_texture_levels = levels_mask;
        render_options.ground_mipmaps = mipmaps;
        field = new test_terrain(level, spacing, [](int32_t c, int32_t r) { return 0.05f * (float)((c * 7 + r * 3) % 5); });
        t = field->t;
        t->detail_tolerance = 0.125f / 50.0f;
        allocate_lod_errors(t);
        const int32_t n = t->n, side = 1 << level;
        t->shadows = (uint8_t*)xmalloc((uint32_t)(n * n));
        memset(t->shadows, 0, (size_t)(n * n));
        t->tile_map = (uint8_t*)xmalloc((uint32_t)(side * side));
        for (int32_t r = 0; r < side; r++)
            for (int32_t c = 0; c < side; c++) t->tile_map[r * side + c] = c < side / 2 ? 0 : 1;
        t->tile_kind_count = 2;
        t->height_texture = make_texture(n - 1, n - 1, GL_R32F, GL_RED, GL_FLOAT, t->heights, GL_LINEAR, n);
        t->shadow_texture = make_texture(n - 1, n - 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, t->shadows, GL_LINEAR, n);
        t->tile_map_texture = make_texture(side, side, GL_R8, GL_RED, GL_UNSIGNED_BYTE, t->tile_map, GL_NEAREST);
        t->tile_atlas = make_two_kind_atlas();
        build_patch_meshes(t);
        create_pyramid_framebuffer(t);
        choose_pyramid_levels(t);
        setup_pyramid_levels(t);
        qzglUseProgram(slot_terrain);
        qzglSetSpacing(t->spacing);
        qzglSetHeightsDimInv(1.0f / (float)(n - 1));
        qzglUseProgram(slot_unlit);
        compute_lod_errors(t, lod_unlimited_budget);
        lighting.ambient[0] = lighting.ambient[1] = lighting.ambient[2] = 0.5f;
        lighting.sun_colour[0] = lighting.sun_colour[1] = lighting.sun_colour[2] = 0.5f;
        // The decals, then the rebuild that ends the loading: it turns the
        // levels' marks into pending re-renders.
        create_decal_buffers(t);
        add_decals();
        rebuild_decal_buckets(t);
        rebuild_changed_buckets(t);
    }
    virtual void add_decals() {}

    void TearDown() override
    {
        render_options = saved_options;
        if (!d) return;
        qzglPlayQueue();
        delete field;
        delete_programs();
        end_frame(d);
        close_gl_display(d);
        d = nullptr;
        keeper.restore();
    }

    // The viewer above the middle looking down.
    void place_viewer(float x, float z)
    {
        t->viewer_position[0] = x, t->viewer_position[1] = 200.0f, t->viewer_position[2] = z;
        t->viewer_direction[0] = 0, t->viewer_direction[1] = -1, t->viewer_direction[2] = 0;
    }

    // Draws the whole terrain from straight above into the window: x to the
    // right, z = 0 at the top.
    std::vector<uint8_t> draw_from_above()
    {
        qzglViewport(0, 0, gl_view, gl_view);
        qzglClearColor(0, 0, 0, 1);
        qzglEnable(GL_DEPTH_TEST);
        qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qzglMatrixMode(GL_PROJECTION);
        qzglLoadIdentity();
        qzglOrtho(0, t->extent, -t->extent, 0, -1000, 1000);
        qzglMatrixMode(GL_MODELVIEW);
        qzglLoadIdentity();
        qzglRotatef(90, 1, 0, 0);
        qzglUseProgram(slot_terrain);
        const float up[3] = {0, 0, 1};
        qzglSetLightPosition(up);
        terrain_draw(t);
        qzglPlayQueue();
        std::vector<uint8_t> pixels(gl_view * gl_view * 4);
        qzglReadPixels(0, 0, gl_view, gl_view, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The pixel over world (x, z) in what draw_from_above read back.
    const uint8_t* pixel_at(const std::vector<uint8_t>& pixels, float x, float z)
    {
        int px = (int)(x / t->extent * gl_view), pz = (int)(z / t->extent * gl_view);
        return &pixels[((gl_view - 1 - pz) * gl_view + px) * 4];
    }

    void run_pyramid_until_idle()
    {
        for (int k = 0; k < 1000 && terrain_update_textures(t); k++) {
        }
    }

    void save(const std::string& name, const std::vector<uint8_t>& pixels)
    {
        write_test_png(test_output_path(name), gl_view, gl_view, pixels);
    }
};
