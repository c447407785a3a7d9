// What the terrain takes from the layers above it. The front end fills the
// render settings from its menus and command line, the track loader reads the
// lighting and names the track folder; they live here so that the terrain
// reads them without depending on those layers.
#pragma once
#include "render/render_options.h"

#include <cstdint>

// The render settings (render_options) are the rendering layer's record.

// The track's "lighting" file fills it (race/lighting.h reads it); these are
// also the values of a track without one.
struct track_lighting {
    float sun[3];                  // toward the sun, unit length once a file set it
    float sun_colour[3];           // diffuse and specular colour of the terrain
    float ambient[3];
    float global_ambient[3];
    float near_plane = 0.25f;      // feet
    float far_plane = 5000.0f;     // feet
    int32_t dynamic_lighting = 0;
};
static_assert(sizeof(track_lighting) == 15 * 4);
extern const track_lighting default_lighting;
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
    // Nonzero once the program was asked to end: a load then gives up.
    int (*stop_requested)();
};
extern loading_screen_hooks loading_screen;

// The terrain loader reports its steps through these, which call the hooks.
void terrain_loading_step(const char* text);
void terrain_loading_progress(const char* text);
void terrain_loading_done(const char* text);
// Whether the load is to be given up because the program is ending: the
// loaders leave their long per-object loops early and the track loader frees
// what it loaded. 0 without the hook.
int terrain_loading_stopped();
