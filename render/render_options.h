// The settings that the front end fills from its menus and the command line
// and that rendering, the terrain and the riders read. They live at the
// lowest layer that reads them.
#pragma once
#include <cstdint>

struct render_options_record {
    int32_t verbose;                 // nonzero: loaders print progress; 2 also logs the height digest
    int32_t roost_density;           // 0 .. 1000
    int32_t texture_reduction;       // 0 .. 10 top levels dropped from texture files
    int32_t texture_compression;     // 0 never, 1 when the info text holds "[compress]", 2 always
    int32_t patch_level;             // 0 .. 4, patch meshes of (2 << v) + 1 vertices per side
    int32_t ground_texture_levels;   // mask of the pyramid's detail levels, bits 0 .. 3
    int32_t ground_tile_resolution;  // pixels per pyramid level side, 128 .. 4096
    int32_t ground_texture_update_rate;
    int32_t ground_mipmaps;          // 1: pyramid levels carry mipmaps
    int32_t reflections;
    int32_t seq_frame_budget;        // most pixels of an animated texture's image
    int32_t treadmark_limit;
    float terrain_detail_tolerance;
    float model_lod_bias;
    float model_lod_scale;
};

// Starts with the defaults of the settings behind it.
extern render_options_record render_options;
