#include "terrain/terrain_textures.h"

#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "terrain/tile_map.h"

namespace {

texture_id single_channel_texture(GLint internal_format, GLenum type, int32_t side, int32_t row_length,
                                  const void* pixels)
{
    GLuint id = 0;
    qzglGenTextures(1, &id);
    qzglBindTexture(GL_TEXTURE_2D, id);
    qzglPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    qzglTexImage2D(GL_TEXTURE_2D, 0, internal_format, side, side, 0, GL_RED, type, pixels);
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

void create_shadow_texture(terrain* t)
{
    t->shadow_texture = single_channel_texture(GL_R8, GL_UNSIGNED_BYTE, t->n - 1, t->n, t->shadows);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    qzglGenerateMipmap(GL_TEXTURE_2D);
    qzglBindTexture(GL_TEXTURE_2D, 0);
}

void create_tile_map_texture(terrain* t)
{
    const int32_t side = tile_map_side(t);
    t->tile_map_texture = single_channel_texture(GL_R8, GL_UNSIGNED_BYTE, side, side, t->tile_map);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    qzglTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    qzglBindTexture(GL_TEXTURE_2D, 0);
}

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
    delete_texture(&t->shadow_texture);
    delete_texture(&t->tile_map_texture);
}

void hand_spacing_to_terrain_program(const terrain* t)
{
    qzglUseProgram(slot_terrain);
    qzglSetSpacing(t->spacing);
    qzglSetHeightsDimInv(1.0f / (float)(t->n - 1));
    qzglUseProgram(slot_unlit);
}
