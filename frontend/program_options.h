// The start-up settings that the layers below the front end, the scene and
// the HUD read: derived from the graphics settings once the configuration is
// read, then overwritten by the command line, then handed down to the render
// and terrain records that those layers actually read.
#pragma once
#include <cstdint>

struct program_options_record {
    int32_t window_width, window_height;
    int32_t plain_look;
    int32_t no_vertex_arrays;
    int32_t roost_limit;
    int32_t debug_level;             // 0, 1 or 2
    int32_t practice;
    int32_t texture_reduction;
    int32_t ground_mesh_index;
    int32_t ground_texture_level_mask;
    int32_t ground_tile_resolution;
    int32_t ground_texture_update_rate;
    int32_t ground_mipmaps;
    int32_t texture_compression;     // 0 No, 1 Yes, 2 Always
    int32_t reflections;
    int32_t treadmark_limit;
    float terrain_detail;
    float near_model_detail, far_model_detail;
    float model_lod_bias;
    float model_lod_scale;
    int32_t terrain_upload_budget;   // set every frame by the main loop
    int32_t terrain_mesh;            // 0: terrain nodes as CPU fans
};

extern program_options_record program_options;

// The record's values before anything is derived or read.
program_options_record default_program_options();

// The graphics settings the derivation reads (slider values, choice indexes).
struct graphics_settings {
    float ground_detail;
    int32_t ground_mesh_dim;
    int32_t ground_texture_levels;
    int32_t ground_texture_dim_new;
    float ground_texture_update_rate;
    float model_detail;
    float model_texture_detail;
    int32_t texture_compress;
    float roost_density;
    float treadmark_limit;
    int32_t reflections;
};

// The smallest model LOD scale: a scale of 0 would put every model at its
// finest level at any distance and leave nothing to divide by.
const float model_lod_scale_min = 0.000001f;
const float model_lod_scale_max = 1000000.0f;

// Writes the derived fields into `options` (the others stay).
void derive_program_options(const graphics_settings& settings, program_options_record* options);

// The settings as the menu records hold them now.
graphics_settings current_graphics_settings();

// Copies the record into the render options, the terrain's switches and the
// debug level that the lower layers read.
void apply_program_options(const program_options_record& options, int32_t terrain_wireframe_flag);
