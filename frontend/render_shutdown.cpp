#include "frontend/render_shutdown.h"

#include "frontend/loading_screen.h"
#include "render/font.h"
#include "render/hud_textures.h"
#include "render/model.h"
#include "render/texture_registry.h"
#include "terrain/ground_pyramid.h"

void delete_textures_models_and_fonts()
{
    show_loading_message("Deleting textures");
    purge_textures(1);
    free_spare_pyramid_textures();
    // The last loading frames draw the title screen without its picture.
    title_texture = tach_texture = shifter_texture = pitboard_texture = 0;
    show_loading_message("Deleting models");
    release_models(1);
    free_fonts();
}
