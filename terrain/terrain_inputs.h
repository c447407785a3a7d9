// What the terrain takes from the layers above it. The front end fills the
// render settings from its menus and command line, the track loader reads the
// lighting and names the track folder; they live here so that the terrain
// reads them without depending on those layers.
#pragma once
#include <cstdint>

struct render_options_record {
    int32_t verbose;               // nonzero: loaders print progress; 2 also logs the height digest
    int32_t patch_level;           // 0 .. 4, patch meshes of (2 << v) + 1 vertices per side
    int32_t ground_texture_levels; // mask of the pyramid's detail levels, bits 0 .. 3
    int32_t ground_tile_resolution;// pixels per pyramid level side, 128 .. 4096
    int32_t ground_mipmaps;        // 1: pyramid levels carry mipmaps
    float terrain_detail_tolerance;
    int32_t treadmark_limit;       // most treadmarks made per loaded track, 0 .. 10,000,000
};
extern render_options_record render_options;

struct track_lighting {
    float sun[3];                  // toward the sun, unit length
    float sun_colour[3];           // diffuse and specular colour of the terrain
    float ambient[3];
    float global_ambient[3];
};
extern track_lighting lighting;

// The loaded track's folder name, without '@'; saving writes into it.
const int track_folder_bytes = 256;
extern char track_folder[track_folder_bytes];

// The loading screen of the track loader: a step begins (its text also goes
// to the log), shows progress while it runs, and is done. Unset hooks are
// skipped; a step's text is then still logged.
struct loading_screen_hooks {
    void (*begin_step)(const char* text);
    void (*progress)(const char* text);
    void (*done)(const char* text);
};
extern loading_screen_hooks loading_screen;

void begin_loading_step(const char* text);
void show_loading_progress(const char* text);
void show_loading_done(const char* text);
