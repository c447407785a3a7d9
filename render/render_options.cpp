/*
 * Defines the one settings record that its readers share, with the values that hold until
 * something overwrites them.
 */
#include "render/render_options.h"

// Patch level 4 means (2 << 4) + 1 = 33 vertices per side; level mask 5 sets bits 0 and 2.
render_options_record render_options = {
    .verbose = 0,
    .roost_density = 1000,
    .texture_reduction = 1,
    .texture_compression = 0,
    .patch_level = 4,
    .ground_texture_levels = 5,
    .ground_tile_resolution = 1024,
    .ground_texture_update_rate = 1,
    .ground_mipmaps = 1,
    .reflections = 0,
    .seq_frame_budget = 262144,
    .treadmark_limit = 100000,
    // 0.125 over the "Ground Geometric Detail" default of 50.
    .terrain_detail_tolerance = 0.125f / 50,
    .model_lod_bias = 0,
    .model_lod_scale = 1,
};
