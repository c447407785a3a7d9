#include "terrain/terrain_inputs.h"

#include "platform/log.h"

// The menu defaults: mask 5 ("High" and "Low"), 1024-pixel tiles, mipmaps,
// 0.125 over the "Ground Geometric Detail" default of 50, 100000 treadmarks.
render_options_record render_options = {0, 4, 5, 1024, 1, 0.125f / 50.0f, 100000};

track_lighting lighting = {{0.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}};

char track_folder[track_folder_bytes];

loading_screen_hooks loading_screen;

void begin_loading_step(const char* text)
{
    if (loading_screen.begin_step) {
        loading_screen.begin_step(text);
    } else if (text[0]) {
        log_printf("%s\n", text);
    }
}

void show_loading_progress(const char* text)
{
    if (loading_screen.progress) loading_screen.progress(text);
}

void show_loading_done(const char* text)
{
    if (loading_screen.done) loading_screen.done(text);
}
