// Forgetting the GL context: everything made in it goes, the table empties.
#include "render/gl_init.h"

#include "render/command_queue.h"
#include "render/font.h"
#include "render/gl_direct.h"
#include "render/gl_dispatch.h"
#include "render/hud_textures.h"
#include "render/matrix_stack.h"
#include "render/model.h"
#include "render/shader_programs.h"
#include "render/texture_registry.h"
#include "render/vertex_batch.h"

int32_t gl_context_generation = 0;

void forget_gl_context()
{
    // Queued state changes would only be played into the closing context.
    drop_command_queue();
    purge_textures(1);
    release_models(1);
    free_fonts();
    delete_programs();
    delete_batch_buffers();
    white_texture = black_texture = flat_normal_texture = 0;
    tach_texture = shifter_texture = pitboard_texture = title_texture = 0;
    gl_info = gl_info_record{};
    gl = gl_dispatch{};
    gl_names_made = gl_names_record{};
    gl_context_generation++;
}
