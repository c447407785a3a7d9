/*
 * Carries the graphics settings from the menu items to the values the renderer and terrain read. A
 * snapshot of the menu items is converted into a program_options_record, and a separate step
 * copies that record into render_options and the terrain globals. A change to the menu or the
 * record therefore has no effect on drawing until that last step runs. Start-up relies on the
 * split: it fills in defaults, derives from the settings, lets the command line override the
 * record, and only then applies it.
 */
#include "frontend/program_options.h"

#include <cmath>

#include "frontend/menu_items.h"
#include "render/render_options.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain_draw.h"

program_options_record program_options = default_program_options();

program_options_record default_program_options()
{
    // Fields not set below, such as debug_level and texture_reduction, start at zero.
    program_options_record o = {};
    o.window_width = 640;
    o.window_height = 480;
    o.ground_tile_resolution = 1024;
    o.ground_texture_level_mask = 5;
    o.ground_texture_update_rate = 1;
    o.ground_mipmaps = 1;
    o.texture_compression = 1;
    o.reflections = 1;
    o.roost_limit = 250;
    o.treadmark_limit = 100000;
    o.terrain_detail = 0.02f;
    o.near_model_detail = 70.0f;
    o.far_model_detail = 75.0f;
    o.model_lod_bias = 0.0f;
    o.model_lod_scale = 1.0f;
    o.terrain_upload_budget = 1;
    o.terrain_mesh = 1;
    return o;
}

static float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The smallest geometric detail the ground setting stands for: its slider
// steps by 1, and 0 must not divide by zero.
static const float ground_detail_min = 1.0f;

// Overwrites only the fields that depend on the settings. The window size, ground_mipmaps and
// terrain_upload_budget keep their values, so the record must already be filled in.
void derive_program_options(const graphics_settings& s, program_options_record* o)
{
    const float ground_detail = s.ground_detail < ground_detail_min ? ground_detail_min : s.ground_detail;
    // The tolerance shrinks as detail rises: a setting of 50 gives 0.0025, and the minimum of 1
    // gives 0.125.
    o->terrain_detail = 0.125f / ground_detail;
    o->ground_mesh_index = s.ground_mesh_dim;
    o->ground_texture_level_mask = s.ground_texture_levels;
    // Each step doubles the resolution: index 3 gives 1024 and index 5 gives 4096. The index must
    // not be negative, as it is a shift count.
    o->ground_tile_resolution = 128 << s.ground_texture_dim_new;
    o->ground_texture_update_rate = (int32_t)s.ground_texture_update_rate;
    float scale = clampf(100.0f - s.model_detail, 0.0f, 100.0f) * 0.02f;
    // Cubing steepens the scale below detail 50 and joins smoothly at 1: detail 25 gives 1.5,
    // cubed to 3.375, while 75 stays at 0.5. The limits are applied afterwards.
    if (scale > 1.0f)
        scale = scale * scale * scale;
    o->model_lod_scale = clampf(scale, model_lod_scale_min, model_lod_scale_max);
    // The bias is 50 up to detail 10, falls evenly to 0 at 30 and stays there; detail 25 gives
    // 12.5.
    o->model_lod_bias = 50.0f - 50.0f * clampf((s.model_detail - 10.0f) * 0.05f, 0.0f, 1.0f);
    // Runs opposite to the slider: 10 gives no reduction and 7 gives 3.
    o->texture_reduction = (int32_t)clampf(10.0f - s.model_texture_detail, 0.0f, 10.0f);
    o->texture_compression = s.texture_compress;
    o->roost_limit = (int32_t)s.roost_density;
    o->treadmark_limit = (int32_t)s.treadmark_limit;
    o->reflections = s.reflections;
}

graphics_settings current_graphics_settings()
{
    graphics_settings s;
    s.ground_detail = (float)ground_detail_slider.value;
    s.ground_mesh_dim = ground_mesh_dim_choice.index;
    s.ground_texture_levels = ground_texture_levels_choice.index;
    s.ground_texture_dim_new = ground_texture_dim_new_choice.index;
    s.ground_texture_update_rate = (float)ground_texture_update_rate_slider.value;
    s.model_detail = (float)model_detail_slider.value;
    s.model_texture_detail = (float)model_texture_detail_slider.value;
    s.texture_compress = texture_compress_choice.index;
    s.roost_density = (float)roost_density_slider.value;
    s.treadmark_limit = (float)treadmark_limit_slider.value;
    s.reflections = reflections_choice.index;
    return s;
}

void apply_program_options(const program_options_record& o, int32_t terrain_wireframe_flag)
{
    render_options.verbose = o.debug_level;
    render_options.roost_density = o.roost_limit;
    render_options.texture_reduction = o.texture_reduction;
    render_options.texture_compression = o.texture_compression;
    render_options.patch_level = o.ground_mesh_index;
    render_options.ground_texture_levels = o.ground_texture_level_mask;
    render_options.ground_tile_resolution = o.ground_tile_resolution;
    render_options.ground_texture_update_rate = o.ground_texture_update_rate;
    render_options.ground_mipmaps = o.ground_mipmaps;
    render_options.reflections = o.reflections;
    render_options.treadmark_limit = o.treadmark_limit;
    render_options.terrain_detail_tolerance = o.terrain_detail;
    render_options.model_lod_bias = o.model_lod_bias;
    render_options.model_lod_scale = o.model_lod_scale;
    // The terrain's own copy is held to at least 1, while render_options keeps the rate as given.
    ground_texture_update_rate = o.ground_texture_update_rate < 1 ? 1 : o.ground_texture_update_rate;
    use_patch_meshes = o.terrain_mesh;
    terrain_wireframe = terrain_wireframe_flag;
    height_upload_budget = o.terrain_upload_budget;
}
