#include "terrain/ground_pyramid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "platform/log.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_dispatch.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"
#include "terrain/decals.h"
#include "terrain/terrain_inputs.h"

int32_t pyramid_torture = -1;
int32_t ground_texture_update_rate = 1;

namespace {

const int32_t colour_attribute = 3;
const int32_t subtiles = 16;

pyramid_level& work(terrain* t)
{
    return t->pyramid[pyramid_work_slot];
}

// The level textures of the last freed pyramid, kept for the next load of
// the same resolution: making a fresh set of them is most of a track load's
// GL work. They belong to the GL layer's start they were made in.
struct spare_textures {
    int32_t resolution;
    int32_t gl_start;
    PFNGLGENTEXTURESPROC made_by; // the GL table's entry they were made through
    int32_t count;
    texture_id names[3 * pyramid_slots];
};
spare_textures spares;

// Forgets spares whose context is gone, or that were made through another GL
// table (their names mean nothing now).
void check_spares_context()
{
    if (spares.gl_start != gl_layer_starts || spares.made_by != gl.GenTextures) spares.count = 0;
}

texture_id make_level_texture(int32_t resolution)
{
    check_spares_context();
    if (spares.count > 0 && spares.resolution == resolution) {
        // Its size and wrapping are as made; the filter follows today's
        // mipmap option.
        const texture_id kept = spares.names[--spares.count];
        qzglBindTexture(GL_TEXTURE_2D, kept);
        qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                          render_options.ground_mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        qzglBindTexture(GL_TEXTURE_2D, 0);
        return kept;
    }
    GLuint name = 0;
    qzglGenTextures(1, &name);
    if (!name) return 0;
    qzglBindTexture(GL_TEXTURE_2D, name);
    // Every mip level is made here, whatever the mipmap option, so that a
    // level texture (kept ones too) is cleared level by level rather than
    // cleared and then filtered down.
    for (int32_t level = 0, side = resolution; side >= 1; level++, side /= 2)
        qzglTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      render_options.ground_mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

int bind_level_framebuffer(terrain* t, texture_id texture)
{
    const int32_t r = t->tile_resolution;
    qzglDepthMask(GL_FALSE);
    qzglDisable(GL_DEPTH_TEST);
    qzglViewport(0, 0, r, r);
    qzglBindFramebuffer(GL_FRAMEBUFFER, t->pyramid_framebuffer);
    qzglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    GLenum status = qzglCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char text[64];
        snprintf(text, sizeof text, "Framebuffer error %x", (unsigned)status);
        console_print(text);
        qzglBindFramebuffer(GL_FRAMEBUFFER, 0);
        return 0;
    }
    qzglMatrixMode(GL_PROJECTION);
    qzglLoadIdentity();
    qzglOrtho(-1, 1, -1, 1, -100, 100);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
    return 1;
}

void release_level_framebuffer()
{
    qzglFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    qzglBindFramebuffer(GL_FRAMEBUFFER, 0);
    qzglDepthMask(GL_TRUE);
}

void generate_mipmaps(texture_id texture)
{
    if (!render_options.ground_mipmaps) return;
    qzglBindTexture(GL_TEXTURE_2D, texture);
    qzglGenerateMipmap(GL_TEXTURE_2D);
}

// Maps the world rectangle of tiles [a, a + w] x [b, b + h] (two height
// elements each), drawn at y = -1, onto the whole viewport, z = 2b spacing at
// the bottom row.
void set_tile_projection(const terrain* t, float a, float b, float w, float h)
{
    const float sp = t->spacing;
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
    qzglRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    qzglTranslatef(-1.0f, 0.0f, 1.0f);
    qzglScalef(2.0f / (2.0f * w * sp), 1.0f, -2.0f / (2.0f * h * sp));
    qzglTranslatef(-2.0f * a * sp, 0.0f, -2.0f * b * sp);
}

void work_tile_projection(terrain* t)
{
    const pyramid_level& w = work(t);
    set_tile_projection(t, (float)w.x0 / 2.0f, (float)w.z0 / 2.0f, (float)w.side / 2.0f, (float)w.side / 2.0f);
}

void set_colour(float r, float g, float b, float a)
{
    immediate_batch.current_color[0] = r;
    immediate_batch.current_color[1] = g;
    immediate_batch.current_color[2] = b;
    immediate_batch.current_color[3] = a;
}

void set_texcoord(float s, float tc)
{
    immediate_batch.current_texcoord[0] = s;
    immediate_batch.current_texcoord[1] = tc;
    immediate_batch.current_texcoord[2] = 0.0f;
    immediate_batch.current_texcoord[3] = 1.0f;
}

void draw_terrain_rectangle(const terrain* t)
{
    const float e = t->extent;
    qzglBegin(GL_QUADS);
    set_texcoord(0, 0);
    qzglVertex3f(0, -1, 0);
    set_texcoord(1, 0);
    qzglVertex3f(e, -1, 0);
    set_texcoord(1, 1);
    qzglVertex3f(e, -1, e);
    set_texcoord(0, 1);
    qzglVertex3f(0, -1, e);
    qzglEnd();
}

void begin_normal_pass(terrain* t)
{
    qzglDisable(GL_BLEND);
    qzglMatrixMode(GL_MODELVIEW);
    qzglUseProgram(slot_terrain_normals);
    qzglActiveTexture(GL_TEXTURE1);
    qzglBindTexture(GL_TEXTURE_2D, t->shadow_texture);
    const float k = 1.0f / (t->spacing * (float)(t->n - 1));
    qzglMatrixMode(GL_TEXTURE);
    qzglLoadIdentity();
    qzglRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    qzglScalef(k, 1.0f, k);
    qzglMatrixMode(GL_MODELVIEW);
    qzglActiveTexture(GL_TEXTURE0);
}

void end_normal_pass()
{
    qzglActiveTexture(GL_TEXTURE1);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    qzglMatrixMode(GL_TEXTURE);
    qzglLoadIdentity();
    qzglMatrixMode(GL_MODELVIEW);
    qzglActiveTexture(GL_TEXTURE0);
    qzglUseProgram(slot_unlit);
}

// Draws a group list from its vertex array with the pass's textures (0
// colour, 1 normal, 2 specular); every decal of the list counts as drawn.
void draw_group_list(terrain* t, const growable_array& groups, uint32_t vertex_array, int32_t pass)
{
    if (groups.count == 0) return;
    qzglBindVertexArray(vertex_array);
    qzglVertexAttrib4f(colour_attribute, 1.0f, 1.0f, 1.0f, 1.0f);
    const decal_group* g = (const decal_group*)groups.items;
    int32_t before = 0;
    for (int32_t k = 0; k < groups.count; k++) {
        const int32_t textures[3] = {g[k].colour, g[k].normal, g[k].specular};
        texture_id texture = (texture_id)textures[pass];
        if (texture) {
            qzglBindTexture(GL_TEXTURE_2D, texture);
            qzglDrawArrays(GL_TRIANGLES, 6 * before, 6 * g[k].count);
        }
        before += g[k].count;
    }
    t->decals_drawn += before;
    qzglBindVertexArray(0);
}

// Copies the part of `source` (a level at its own origin) that overlaps the
// work square into `target`, replacing what is there. Returns the sub-tiles
// lying wholly inside the overlap, 0 when the squares do not meet.
uint32_t copy_square_overlap(terrain* t, texture_id target, texture_id source, int32_t dx, int32_t dz, int32_t side)
{
    const int32_t adx = dx < 0 ? -dx : dx, adz = dz < 0 ? -dz : dz;
    if (adx >= side || adz >= side) return 0;
    if (!bind_level_framebuffer(t, target)) return 0;
    qzglDisable(GL_BLEND);
    qzglActiveTexture(GL_TEXTURE0);
    qzglBindTexture(GL_TEXTURE_2D, source);
    set_colour(1, 1, 1, 1);
    const float s = (float)side;
    const float x0 = (float)(dx < 0 ? -dx : 0), z0 = (float)(dz < 0 ? -dz : 0);
    const float w = (float)(side - adx), h = (float)(side - adz);
    const float u0 = dx >= 0 ? (float)dx / s : 0.0f, v0 = dz >= 0 ? (float)dz / s : 0.0f;
    auto ndc = [s](float e) { return e / s * 2.0f - 1.0f; };
    qzglBegin(GL_QUADS);
    set_texcoord(u0, v0);
    qzglVertex3f(ndc(x0), ndc(z0), 0);
    set_texcoord(u0 + w / s, v0);
    qzglVertex3f(ndc(x0 + w), ndc(z0), 0);
    set_texcoord(u0 + w / s, v0 + h / s);
    qzglVertex3f(ndc(x0 + w), ndc(z0 + h), 0);
    set_texcoord(u0, v0 + h / s);
    qzglVertex3f(ndc(x0), ndc(z0 + h), 0);
    qzglEnd();
    release_level_framebuffer();

    const int32_t column0 = dx < 0 ? adx * 4 / side : 0, columns = (side - adx) * 4 / side;
    const int32_t row0 = dz < 0 ? adz * 4 / side : 0, rows = (side - adz) * 4 / side;
    uint32_t mask = 0;
    for (int32_t r = row0; r < row0 + rows; r++)
        for (int32_t c = column0; c < column0 + columns; c++) mask |= 1u << (4 * r + c);
    return mask;
}

uint32_t copy_level_overlap(terrain* t, int which)
{
    const pyramid_level& level = t->pyramid[t->pyramid_current];
    if (level.flags & pyramid_pending) return 0;
    pyramid_level& w = work(t);
    texture_id targets[3] = {w.colour, w.normal, w.specular};
    texture_id sources[3] = {level.colour, level.normal, level.specular};
    return copy_square_overlap(t, targets[which], sources[which], w.x0 - level.x0, w.z0 - level.z0, level.side);
}

// Draws the decals of the buckets under each sub-tile not yet in `mask`,
// each bucket clipped to its own square so a decal in several buckets is
// blended once. Stops after `budget` sub-tiles.
uint32_t render_decal_subtiles(terrain* t, int32_t pass, int32_t budget, uint32_t mask)
{
    const pyramid_level& w = work(t);
    const int32_t r = t->tile_resolution;
    const int32_t quarter = w.side / 4;
    const float bucket_side = (float)(t->n - 1) / (float)decal_bucket_side;  // height elements
    int32_t done = 0;
    for (int32_t k = 0; k < subtiles; k++) {
        if (mask & (1u << k)) continue;
        if (done == budget) return mask;
        const int32_t sc = k & 3, sr = k >> 2;
        const float sx0 = (float)(w.x0 + sc * quarter), sz0 = (float)(w.z0 + sr * quarter);
        const float sx1 = sx0 + (float)quarter, sz1 = sz0 + (float)quarter;
        qzglEnable(GL_BLEND);
        qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        auto bucket_of = [&](float e) {
            int32_t b = (int32_t)std::floor(e * t->spacing * 8.0f / t->extent);
            return b < 0 ? 0 : b > 7 ? 7 : b;
        };
        for (int32_t br = bucket_of(sz0); br <= bucket_of(sz1); br++) {
            for (int32_t bc = bucket_of(sx0); bc <= bucket_of(sx1); bc++) {
                const int32_t b = br * decal_bucket_side + bc;
                if (t->decals.bucket_groups[b].count == 0) continue;
                const float ix0 = std::fmax(sx0, (float)bc * bucket_side), ix1 = std::fmin(sx1, (float)(bc + 1) * bucket_side);
                const float iz0 = std::fmax(sz0, (float)br * bucket_side), iz1 = std::fmin(sz1, (float)(br + 1) * bucket_side);
                if (ix1 <= ix0 || iz1 <= iz0) continue;
                const float scale = (float)r / (float)w.side;
                const int32_t px0 = (int32_t)std::lround((ix0 - (float)w.x0) * scale);
                const int32_t pz0 = (int32_t)std::lround((iz0 - (float)w.z0) * scale);
                const int32_t px1 = (int32_t)std::lround((ix1 - (float)w.x0) * scale);
                const int32_t pz1 = (int32_t)std::lround((iz1 - (float)w.z0) * scale);
                qzglViewport(px0, pz0, px1 - px0, pz1 - pz0);
                set_tile_projection(t, ix0 / 2.0f, iz0 / 2.0f, (ix1 - ix0) / 2.0f, (iz1 - iz0) / 2.0f);
                draw_group_list(t, t->decals.bucket_groups[b], t->decals.bucket_vertex_arrays[b], pass);
            }
        }
        qzglViewport(0, 0, r, r);
        qzglMatrixMode(GL_MODELVIEW);
        qzglLoadIdentity();
        mask |= 1u << k;
        done++;
    }
    return pyramid_all_subtiles;
}

// Swaps the finished spare set in for `level`, its three mipmap chains made
// first: nothing samples a spare texture before then. Sampling a texture
// that a frame still in flight draws into makes the software driver wait
// until every frame in flight has been rasterized, and a mipmap chain
// samples each level it has just drawn; made together here, the three
// chains wait behind one such drain instead of three, each costing the
// program's thread about 10 ms of a frame while the viewer moves.
void swap_with_spare(terrain* t, pyramid_level& level)
{
    pyramid_level& w = work(t);
    for (texture_id texture : {w.colour, w.normal, w.specular}) generate_mipmaps(texture);
    texture_id c = level.colour, n = level.normal, s = level.specular;
    level.colour = w.colour, level.normal = w.normal, level.specular = w.specular;
    w.colour = c, w.normal = n, w.specular = s;
}

int recent_pending(const terrain* t)
{
    return t->decals.recent_groups.count > 0;
}

// The decal sub-tile state: runs the pass, then the next state when all 16
// are done, else stays with the new mask.
int32_t decal_state(terrain* t, int32_t state, int32_t pass, uint32_t mask, texture_id target, int normal)
{
    uint32_t next = mask;
    if (bind_level_framebuffer(t, target)) {
        if (normal) begin_normal_pass(t);
        next = render_decal_subtiles(t, pass, ground_texture_update_rate, mask);
        if (normal) end_normal_pass();
        release_level_framebuffer();
    } else {
        next = pyramid_all_subtiles;
    }
    return next == pyramid_all_subtiles ? state + 1 : (int32_t)next * 15 + state;
}

// A recent-decal update of one texture of the current level: the level's
// texture copied whole into the spare, the recent decals blended on top.
void recent_update(terrain* t, int which)
{
    pyramid_level& level = t->pyramid[t->pyramid_current];
    pyramid_level& w = work(t);
    texture_id targets[3] = {w.colour, w.normal, w.specular};
    texture_id sources[3] = {level.colour, level.normal, level.specular};
    copy_square_overlap(t, targets[which], sources[which], 0, 0, level.side);
    if (bind_level_framebuffer(t, targets[which])) {
        if (which == 1) begin_normal_pass(t);
        qzglEnable(GL_BLEND);
        qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        qzglViewport(0, 0, t->tile_resolution, t->tile_resolution);
        work_tile_projection(t);
        draw_group_list(t, t->decals.recent_groups, t->decals.recent_vertex_array, which);
        if (which == 1) end_normal_pass();
        release_level_framebuffer();
    }
}

// One state of the level in work; returns 1 when the caller should go on
// with the next state in the same step.
int run_state(terrain* t)
{
    pyramid_level& w = work(t);
    pyramid_level& level = t->pyramid[t->pyramid_current];
    const int32_t code = (int32_t)w.flags;
    const int32_t state = code % 15;
    const uint32_t mask = (uint32_t)(code / 15);
    switch (state) {
    case 0: {
        if (bind_level_framebuffer(t, w.colour)) {
            qzglUseProgram(slot_tilemap);
            int32_t g = 1;
            while (g * g < t->tile_kind_count) g *= 2;
            qzglSetTilemapParams(1.0f / t->spacing, 1.0f / (float)(1 << t->level), 1.0f / (float)g);
            work_tile_projection(t);
            qzglDisable(GL_BLEND);
            set_colour(1, 1, 1, 1);
            int32_t texels = 2 * t->tile_resolution / w.side;
            if (texels < 1) texels = 1;
            int32_t lod = 0;
            while (lod < 16 && !(texels >= ((256 / g) >> lod))) lod++;
            qzglActiveTexture(GL_TEXTURE0);
            qzglBindTexture(GL_TEXTURE_2D, t->tile_atlas);
            if (t->tile_atlas) {
                qzglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, (float)lod);
                qzglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, (float)lod);
            }
            qzglActiveTexture(GL_TEXTURE1);
            qzglBindTexture(GL_TEXTURE_2D, t->tile_map_texture);
            qzglActiveTexture(GL_TEXTURE0);
            draw_terrain_rectangle(t);
            qzglUseProgram(slot_unlit);
            release_level_framebuffer();
        }
        w.flags = 1;
        return 0;
    }
    case 1:
    case 5:
    case 9: {
        uint32_t copied = copy_level_overlap(t, state / 4);
        if (copied) {
            w.flags = copied * 15 + state + 1;
            return 0;
        }
        w.flags = state + 1;
        return 1;
    }
    case 2: w.flags = decal_state(t, 2, 0, mask, w.colour, 0); return 0;
    case 6: w.flags = decal_state(t, 6, 1, mask, w.normal, 1); return 0;
    case 10: w.flags = decal_state(t, 10, 2, mask, w.specular, 0); return 0;
    // The colour's and the normals' mipmaps are made with the specular's
    // when the set is swapped in.
    case 3: w.flags = 4; return 0;
    case 7: w.flags = 8; return 0;
    case 4:
        if (bind_level_framebuffer(t, w.normal)) {
            begin_normal_pass(t);
            qzglEnable(GL_BLEND);
            qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            set_colour(1, 1, 1, 1);
            work_tile_projection(t);
            qzglBindTexture(GL_TEXTURE_2D, flat_normal_texture);
            draw_terrain_rectangle(t);
            end_normal_pass();
            release_level_framebuffer();
        }
        w.flags = 5;
        return 0;
    case 8:
        if (bind_level_framebuffer(t, w.specular)) {
            qzglActiveTexture(GL_TEXTURE0);
            qzglBindTexture(GL_TEXTURE_2D, white_texture);
            qzglDisable(GL_BLEND);
            set_colour(0, 1, 1, 1);
            set_texcoord(0, 0);
            qzglBegin(GL_QUADS);
            qzglVertex3f(-1, 1, -1);
            qzglVertex3f(-1, -1, -1);
            qzglVertex3f(1, -1, -1);
            qzglVertex3f(1, 1, -1);
            qzglEnd();
            release_level_framebuffer();
        }
        w.flags = 9;
        return 0;
    case 11:
        swap_with_spare(t, level);
        level.x0 = w.x0;
        level.z0 = w.z0;
        level.flags &= pyramid_marks;
        t->pyramid_current = pyramid_work_slot;
        w.flags = pyramid_level_done;
        return 0;
    case 12:
        // The appended decals' own marks are satisfied here; a full
        // re-render asked for by another change stays asked for.
        level.flags &= ~pyramid_rerender;
        recent_update(t, 0);
        w.flags = 13;
        return 0;
    case 13: recent_update(t, 1); w.flags = 14; return 0;
    case 14:
        recent_update(t, 2);
        swap_with_spare(t, level);
        if (t->pyramid_current + 1 < t->pyramid_level_count) {
            t->pyramid_current++;
            const pyramid_level& next = t->pyramid[t->pyramid_current];
            w.x0 = next.x0;
            w.z0 = next.z0;
            w.side = next.side;
            w.flags = 12;
        } else {
            t->pyramid_current = pyramid_work_slot;
            t->decals.recent_groups.count = 0;
            t->decals.recent.count = 0;
            w.flags = pyramid_level_done;
        }
        return 0;
    }
    return 0;
}

void start_level(terrain* t, int32_t k, int32_t x0, int32_t z0)
{
    pyramid_level& w = work(t);
    t->pyramid_current = k;
    w.x0 = x0;
    w.z0 = z0;
    w.side = t->pyramid[k].side;
    w.flags = (uint32_t)pyramid_level_start;
}

int pyramid_pass(terrain* t)
{
    if (t->pyramid_level_count == 0) return 0;
    if (t->pyramid_current == pyramid_work_slot) {
        if (recent_pending(t)) {
            start_level(t, 0, t->pyramid[0].x0, t->pyramid[0].z0);
        } else {
            int32_t chosen = -1, tx = 0, tz = 0;
            for (int32_t k = t->pyramid_level_count - 1; k >= 0 && chosen < 0; k--) {
                const pyramid_level& p = t->pyramid[k];
                pyramid_level_target(t, p, &tx, &tz);
                if ((pyramid_level_off_centre(t, p) && (tx != p.x0 || tz != p.z0)) || (p.flags & pyramid_pending))
                    chosen = k;
            }
            if (chosen < 0) return 0;
            start_level(t, chosen, tx, tz);
        }
    }
    pyramid_level& w = work(t);
    if ((int32_t)w.flags == pyramid_level_start) w.flags = recent_pending(t) ? 12 : 0;
    while (run_state(t)) {
    }
    return 1;
}

} // namespace

int pyramid_level_off_centre(const terrain* t, const pyramid_level& p)
{
    const int64_t cx = t->viewer_cell[0], cz = t->viewer_cell[1];
    const int64_t half = p.side / 2;
    const int64_t ox = p.x0 + half - cx, oz = p.z0 + half - cz;
    return (int64_t)p.side < 4 * (ox < 0 ? -ox : ox) || (int64_t)p.side < 4 * (oz < 0 ? -oz : oz);
}

static int32_t target_origin(int64_t cell, int32_t side, int32_t n)
{
    const int64_t shifted = cell + side / 8;
    int64_t origin = shifted - shifted % (side / 4) - side / 2;
    if (origin < 0) return 0;
    return (int32_t)(origin < n - 1 - side ? origin : n - 1 - side);
}

void pyramid_level_target(const terrain* t, const pyramid_level& p, int32_t* tx, int32_t* tz)
{
    *tx = target_origin(t->viewer_cell[0], p.side, t->n);
    *tz = target_origin(t->viewer_cell[1], p.side, t->n);
}

int pyramid_step(terrain* t)
{
    int worked = 0;
    for (;;) {
        int did = pyramid_pass(t);
        worked |= did;
        if (!did || t->pyramid_level_count == 0 || t->pyramid[t->pyramid_level_count - 1].x0 == 0) break;
    }
    return worked;
}

int terrain_update_textures(terrain* t)
{
    if (pyramid_torture < 0) {
        const char* value = getenv("QZ_TERRAIN_TEXTURE_TORTURE");
        pyramid_torture = value && atof(value) > 0.0 ? 1 : 0;
        if (pyramid_torture) fputs("Terrain texture torture test enabled!\n", stderr);
    }
    qzglUseProgram(slot_unlit);
    // The decal rebuild waits while a level still owes a re-render (the
    // rebuild's shift would turn that into a different request), but not for
    // levels that only need moving: a viewer that keeps moving keeps some
    // level behind it, and waiting for those would hold back new treadmarks
    // for as long as the viewer moves. A moved level is rendered from the
    // rebuilt buckets, so it shows the new decals too.
    if (t->pyramid_current == pyramid_work_slot) {
        int stopped = 0;
        for (int32_t k = 0; k < t->pyramid_level_count && !stopped; k++)
            if (t->pyramid[k].flags & pyramid_pending) stopped = 1;
        if (!stopped) rebuild_changed_buckets(t);
    }
    t->decals_drawn = 0;
    t->viewer_cell[0] = (int32_t)std::floor(t->viewer_position[0] / t->spacing);
    t->viewer_cell[1] = (int32_t)std::floor(t->viewer_position[2] / t->spacing);

    qzglMatrixMode(GL_PROJECTION);
    qzglPushMatrix();
    qzglMatrixMode(GL_MODELVIEW);
    qzglPushMatrix();
    int result;
    if (!pyramid_torture) {
        result = pyramid_step(t);
    } else {
        terrain_mark_pyramid_dirty(t, 0, 0, t->n, t->n);
        result = 0;
        while (pyramid_step(t)) result = 1;
    }
    qzglMatrixMode(GL_PROJECTION);
    qzglPopMatrix();
    qzglMatrixMode(GL_MODELVIEW);
    qzglPopMatrix();
    return result;
}

void terrain_mark_pyramid_dirty(terrain* t, int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    for (int32_t k = 0; k < t->pyramid_level_count; k++) {
        pyramid_level& p = t->pyramid[k];
        if (p.x0 <= x1 && p.x0 + p.side >= x0 && p.z0 <= z1 && p.z0 + p.side >= z0) p.flags |= pyramid_marks;
    }
}

void create_pyramid_framebuffer(terrain* t)
{
    qzglGenFramebuffers(1, &t->pyramid_framebuffer);
    t->tile_resolution = render_options.ground_tile_resolution;
}

// Textures are cleared by uploading zeros a band of rows at a time. Through
// the framebuffer every cleared level is a pass of its own for the driver,
// and a software driver's threads spend several times the processor time of
// copying the zeros on clearing even the top level.
const int32_t zero_band_texels = 512 * 512;

// Clears the texture to (0, 0, 0, 0); with mipmaps on, every mip level is
// cleared too, which leaves the same texels as filtering the cleared level
// down without reading it back.
static void clear_level_texture(terrain* t, texture_id texture)
{
    static uint8_t zero_texels[zero_band_texels * 4]; // never written: zero pages
    if (!texture) return;
    qzglBindTexture(GL_TEXTURE_2D, texture);
    for (int32_t level = 0, side = t->tile_resolution; side >= 1; level++, side /= 2) {
        if (level > 0 && !render_options.ground_mipmaps) break;
        const int32_t band = std::max(1, std::min(side, zero_band_texels / side));
        for (int32_t row = 0; row < side; row += band)
            qzglTexSubImage2D(GL_TEXTURE_2D, level, 0, row, side, std::min(band, side - row), GL_RGBA,
                              GL_UNSIGNED_BYTE, zero_texels);
    }
    qzglBindTexture(GL_TEXTURE_2D, 0);
}

void setup_pyramid_level(terrain* t, int32_t level, int32_t side, int32_t resolution)
{
    pyramid_level& p = t->pyramid[level];
    p.colour = make_level_texture(resolution);
    p.normal = make_level_texture(resolution);
    p.specular = make_level_texture(resolution);
    p.x0 = t->n - 1;
    p.z0 = 0;
    p.side = side;
    p.flags = pyramid_marks;
    log_printf("Detail level %d is %dx%d covering %dx%d height elements\n", level, resolution, resolution, side, side);
}

void setup_pyramid_levels(terrain* t)
{
    const int32_t r = t->tile_resolution;
    for (int32_t k = 0; k < t->pyramid_level_count; k++) setup_pyramid_level(t, k, t->pyramid[k].side, r);

    pyramid_level& w = work(t);
    w.colour = make_level_texture(r);
    w.normal = make_level_texture(r);
    w.specular = make_level_texture(r);
    w.x0 = t->n - 1;
    w.z0 = 0;
    w.side = t->n - 1;
    w.flags = 1;
    t->pyramid_current = pyramid_work_slot;

    for (int32_t k = 0; k < pyramid_slots; k++) {
        if (k >= t->pyramid_level_count && k != pyramid_work_slot) continue;
        clear_level_texture(t, t->pyramid[k].colour);
        clear_level_texture(t, t->pyramid[k].normal);
        clear_level_texture(t, t->pyramid[k].specular);
    }
}

void free_spare_pyramid_textures()
{
    check_spares_context();
    if (spares.count > 0) qzglDeleteTextures(spares.count, spares.names);
    spares.count = 0;
}

void free_ground_pyramid(terrain* t)
{
    check_spares_context();
    if (spares.resolution != t->tile_resolution) {
        free_spare_pyramid_textures();
        spares.resolution = t->tile_resolution;
    }
    spares.gl_start = gl_layer_starts;
    spares.made_by = gl.GenTextures;
    for (int32_t k = 0; k < pyramid_slots; k++) {
        pyramid_level& p = t->pyramid[k];
        texture_id names[3] = {p.colour, p.normal, p.specular};
        for (texture_id name : names) {
            if (!name) continue;
            if (spares.count < 3 * pyramid_slots)
                spares.names[spares.count++] = name;
            else
                qzglDeleteTextures(1, &name);
        }
        p.colour = p.normal = p.specular = 0;
    }
    if (t->pyramid_framebuffer) qzglDeleteFramebuffers(1, &t->pyramid_framebuffer);
    t->pyramid_framebuffer = 0;
    t->pyramid_level_count = 0;
    t->pyramid_current = pyramid_work_slot;
}
