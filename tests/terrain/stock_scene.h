// The stock track set up for drawing on the current GL context, without the
// track loader: heights, shadows and tile map from the stock generator, a
// tile atlas and decal textures of plain generated colours standing in for
// the track's texture files, the decals at the stock places, the patch
// meshes, the pyramid and the error radii; and a camera looking over it.
// The benchmark draws it; the drawing tests load the generated track files.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "terrain/decals.h"
#include "terrain/ground_pyramid.h"
#include "terrain/heightfield.h"
#include "terrain/lod_nodes.h"
#include "terrain/patch_mesh.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"
#include "terrain/terrain_record.h"
#include "tests/terrain/ground_view.h"
#include "tools/stock_track.h"

namespace stock_scene {

inline texture_id texture_of(int32_t w, int32_t h, GLint internal, GLenum format, GLenum type, const void* data,
                             GLint min_filter, int32_t row_length = 0)
{
    GLuint name = 0;
    qzglGenTextures(1, &name);
    qzglBindTexture(GL_TEXTURE_2D, name);
    qzglPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    qzglTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, data);
    qzglPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, min_filter == GL_NEAREST ? GL_NEAREST : GL_LINEAR);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (min_filter == GL_LINEAR_MIPMAP_LINEAR) qzglGenerateMipmap(GL_TEXTURE_2D);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// Dirt, loam and grass in a 2 x 2 atlas of 128-pixel tiles with a grain.
inline texture_id make_atlas()
{
    const int side = 256;
    const uint8_t colours[4][3] = {{150, 112, 70}, {105, 78, 52}, {78, 128, 52}, {128, 128, 128}};
    std::vector<uint8_t> pixels(side * side * 3);
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++) {
            const int kind = (r / 128) * 2 + c / 128;
            uint32_t h = (uint32_t)(c * 2654435761u) ^ (uint32_t)(r * 40503u);
            h ^= h >> 15;
            const int grain = (int)(h % 41) - 20;
            for (int k = 0; k < 3; k++) {
                int v = colours[kind][k] + grain;
                pixels[(r * side + c) * 3 + k] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return texture_of(side, side, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, pixels.data(), GL_LINEAR_MIPMAP_LINEAR);
}

inline texture_id solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t texel[4] = {r, g, b, a};
    return texture_of(1, 1, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, texel, GL_NEAREST);
}

struct scene {
    terrain* t = nullptr;
    std::vector<texture_id> textures;

    // Needs a current context with the programs built.
    void build()
    {
        stock_track::terrain_data data = stock_track::make_terrain();
        t = new terrain();
        reset_terrain_record(t);
        set_heightfield_geometry(t, stock_track::level, stock_track::spacing, data.min_height, data.max_height);
        allocate_heights(t);
        const int32_t n = t->n, tiles = 1 << t->level;
        for (int64_t k = 0; k < (int64_t)n * n; k++) t->heights[k] = data.heights[k];
        keep_loaded_heights(t);
        allocate_lod_errors(t);
        t->shadows = (uint8_t*)xmalloc((uint32_t)(n * n));
        memcpy(t->shadows, data.shadow.data(), (size_t)n * n);
        t->tile_map = (uint8_t*)xmalloc((uint32_t)(tiles * tiles));
        memcpy(t->tile_map, data.tile_map.data(), (size_t)tiles * tiles);
        t->tile_kind_count = 3;
        const int32_t b = height_blocks_per_side(t);
        t->dirty_blocks = (uint8_t*)xmalloc((uint32_t)((b * b + 7) / 8));
        memset(t->dirty_blocks, 0, (size_t)((b * b + 7) / 8));

        t->height_texture = texture_of(n - 1, n - 1, GL_R32F, GL_RED, GL_FLOAT, t->heights, GL_LINEAR, n);
        t->shadow_texture = texture_of(n - 1, n - 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, t->shadows, GL_LINEAR, n);
        t->tile_map_texture = texture_of(tiles, tiles, GL_R8, GL_RED, GL_UNSIGNED_BYTE, t->tile_map, GL_NEAREST);
        t->tile_atlas = make_atlas();
        build_patch_meshes(t);
        create_pyramid_framebuffer(t);
        choose_pyramid_levels(t);
        setup_pyramid_levels(t);
        create_decal_buffers(t);

        // The stock decals, each kind of mark in a colour of its own.
        texture_id concrete = solid(190, 186, 178, 230), line = solid(250, 250, 250, 240), checker = solid(30, 30, 30, 220);
        textures = {concrete, line, checker};
        std::istringstream marks(stock_track::decals_text(data.line, ""));
        std::string entry;
        while (std::getline(marks, entry)) {
            decal d = {};
            char name[64] = {};
            if (sscanf(entry.c_str(), "[%f %f] %f %f %f %63s", &d.x, &d.z, &d.angle, &d.size, &d.aspect, name) != 6)
                continue;
            d.colour = strstr(name, "line") ? line : strstr(name, "checker") ? checker : concrete;
            d.sin_angle = (float)std::sin((double)d.angle);
            d.cos_angle = (float)std::cos((double)d.angle);
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            memcpy(d.corners, corners, sizeof corners);
            decal_insert(t, d, decal_count(t));
        }
        rebuild_decal_buckets(t);
        rebuild_changed_buckets(t);

        qzglUseProgram(slot_terrain);
        qzglSetSpacing(t->spacing);
        qzglSetHeightsDimInv(1.0f / (float)(n - 1));
        qzglUseProgram(slot_unlit);
        compute_lod_errors(t, lod_unlimited_budget);
        for (int k = 0; k < 3; k++) {
            lighting.sun[k] = stock_track::sun[k];
            lighting.ambient[k] = 0.45f;
            lighting.sun_colour[k] = 0.75f;
        }
    }

    void release()
    {
        if (!t) return;
        free_terrain(t);
        for (texture_id id : textures) qzglDeleteTextures(1, &id);
        qzglDeleteTextures(1, &t->height_texture);
        delete t;
        t = nullptr;
    }
};

// A camera at `eye` turned by yaw about y and pitched down.
inline void look(terrain* t, const float eye[3], float yaw, float pitch, int width, int height)
{
    look_from_camera(t, terrain_camera{{eye[0], eye[1], eye[2]}, yaw, pitch}, width, height);
}

// One frame: the pyramid's step, then the terrain.
inline void draw_frame(terrain* t, const float eye[3], float yaw, float pitch, int width, int height)
{
    look(t, eye, yaw, pitch, width, height);
    terrain_update_textures(t);
    look(t, eye, yaw, pitch, width, height);
    qzglClearColor(0.55f, 0.7f, 0.9f, 1.0f);
    qzglEnable(GL_DEPTH_TEST);
    qzglDepthMask(GL_TRUE);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    terrain_draw(t);
    qzglPlayQueue();
}

} // namespace stock_scene
