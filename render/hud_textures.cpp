/*
 * Loads four pictures through the texture registry into shared names, which forget_gl_context sets
 * back to 0 with the context.
 */
#include "render/hud_textures.h"

#include "render/texture_registry.h"

texture_id tach_texture;
texture_id shifter_texture;
texture_id pitboard_texture;
texture_id title_texture;

void load_hud_textures()
{
    tach_texture = load_texture("!@tach.png");
    shifter_texture = load_texture("!@shifter.png");
    pitboard_texture = load_texture("!@pitboard.png");
    title_texture = load_texture("!@title.png");
}
