/*
 * Creates, updates and deletes the GL textures made from the terrain's arrays: heights, height
 * steps, shadows and tile map. The create functions share a helper that returns with the new
 * texture still bound; they set its filters and then unbind it. Heights and shadows have n
 * elements a side but fill textures of n - 1, leaving out the last row and column. A name of 0
 * means no texture, and deletion relies on that.
 */
#include "terrain/terrain_textures.h"

#include <algorithm>

#include "core/alloc.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "terrain/tile_map.h"

namespace {

// `row_length` is the width of a source row in elements. With n = 1025, 1024 texels are taken from
// each row and the last element is stepped over.
texture_id single_channel_texture(GLint internal_format, GLenum type, int32_t side, int32_t row_length,
                                  const void* pixels)
{
    GLuint id = 0;
    qzglGenTextures(1, &id);
    qzglBindTexture(GL_TEXTURE_2D, id);
    qzglPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    qzglTexImage2D(GL_TEXTURE_2D, 0, internal_format, side, side, 0, GL_RED, type, pixels);
    // Back to the default, as this is global GL state and later uploads of tightly packed rows
    // would read at the wrong stride.
    qzglPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return id;
}

void delete_texture(texture_id* id)
{
    if (*id) qzglDeleteTextures(1, id);
    *id = 0;
}

} // namespace

void create_height_texture(terrain* t)
{
    t->height_texture = single_channel_texture(GL_R32F, GL_FLOAT, t->n - 1, t->n, t->heights);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    qzglBindTexture(GL_TEXTURE_2D, 0);
}

// Refreshes the differences between neighbouring heights after the heights in columns x0 to x1 - 1
// and rows z0 to z1 - 1 changed. When either texture is missing, the rectangle is ignored and both
// are built whole. For n = 1025 the X steps are 1025 x 1024 texels and the Z steps 1024 x 1025.
void update_height_steps(terrain* t, int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    if (!t->heights) return;
    const int32_t m = t->n - 1;
    const bool whole = !t->height_step_textures[0] || !t->height_step_textures[1];
    if (whole) {
        x0 = z0 = 0;
        x1 = z1 = m;
    }
    x0 = std::max(x0, 0);
    z0 = std::max(z0, 0);
    x1 = std::min(x1, m);
    z1 = std::min(z1, m);
    // A rectangle that is empty or lies wholly outside the field leaves nothing to upload.
    if (x0 >= x1 || z0 >= z1) return;
    auto h = [t, m](int32_t i, int32_t j) {
        // Clamping makes the steps on the outer border 0: column 0 subtracts height 0 from itself,
        // and column m reads m - 1 twice.
        i = std::clamp(i, 0, m - 1);
        j = std::clamp(j, 0, m - 1);
        return t->heights[(int64_t)j * t->n + i];
    };
    // Steps across X at columns x0 .. x1 (the step at column x1 reads x1 - 1),
    // rows z0 .. z1 - 1; across Z the other way round.
    const int32_t w = x1 - x0 + 1, d = z1 - z0 + 1;
    // Large enough for either axis, each of which uses one row or one column less. Heights changed
    // in columns 10 and 11 (x0 = 10, x1 = 12) give w = 3, as the step at column 12 depends on
    // column 11 too.
    float* steps = (float*)xmalloc((uint32_t)((int64_t)w * d * sizeof(float)));
    for (int axis = 0; axis < 2; axis++) {
        const int32_t columns = axis == 0 ? w : w - 1, rows = axis == 0 ? d - 1 : d;
        for (int32_t r = 0; r < rows; r++)
            for (int32_t c = 0; c < columns; c++) {
                const int32_t i = x0 + c, j = z0 + r;
                steps[(int64_t)r * columns + c] = axis == 0 ? h(i, j) - h(i - 1, j) : h(i, j) - h(i, j - 1);
            }
        texture_id& id = t->height_step_textures[axis];
        if (whole) {
            // One of the two may exist already; it is replaced so that its name isn't lost.
            delete_texture(&id);
            qzglGenTextures(1, &id);
            qzglBindTexture(GL_TEXTURE_2D, id);
            qzglTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, columns, rows, 0, GL_RED, GL_FLOAT, steps);
            qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        } else {
            qzglBindTexture(GL_TEXTURE_2D, id);
            qzglTexSubImage2D(GL_TEXTURE_2D, 0, x0, z0, columns, rows, GL_RED, GL_FLOAT, steps);
        }
    }
    qzglBindTexture(GL_TEXTURE_2D, 0);
    checked_free(steps);
}

void create_shadow_texture(terrain* t)
{
    t->shadow_texture = single_channel_texture(GL_R8, GL_UNSIGNED_BYTE, t->n - 1, t->n, t->shadows);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The minification filter reads mipmaps, so they have to be made once the base level is
    // uploaded.
    qzglGenerateMipmap(GL_TEXTURE_2D);
    qzglBindTexture(GL_TEXTURE_2D, 0);
}

void create_tile_map_texture(terrain* t)
{
    const int32_t side = tile_map_side(t);
    t->tile_map_texture = single_channel_texture(GL_R8, GL_UNSIGNED_BYTE, side, side, t->tile_map);
    // Texels are tile kind numbers; blending kinds 2 and 4 would give the unrelated kind 3.
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    qzglBindTexture(GL_TEXTURE_2D, 0);
}

// Each name is set to 0 once deleted, so a second call or a half-loaded record does no harm.
void delete_terrain_gl_objects(terrain* t)
{
    if (t->pyramid_framebuffer) qzglDeleteFramebuffers(1, &t->pyramid_framebuffer);
    t->pyramid_framebuffer = 0;
    for (pyramid_level& level : t->pyramid) {
        delete_texture(&level.colour);
        delete_texture(&level.normal);
        delete_texture(&level.specular);
    }
    delete_texture(&t->tile_atlas);
    for (texture_id& id : t->treadmark_atlas) delete_texture(&id);
    delete_texture(&t->height_texture);
    for (texture_id& id : t->height_step_textures) delete_texture(&id);
    delete_texture(&t->shadow_texture);
    delete_texture(&t->tile_map_texture);
}

void hand_spacing_to_terrain_program(const terrain* t)
{
    qzglUseProgram(slot_terrain);
    qzglSetSpacing(t->spacing);
    // The reciprocal of the height texture's side, which turns element positions into texture
    // coordinates.
    qzglSetHeightsDimInv(1.0f / (float)(t->n - 1));
    // Leaves the unlit program selected for whatever draws next.
    qzglUseProgram(slot_unlit);
}
