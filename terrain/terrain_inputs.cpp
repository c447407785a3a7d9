/*
 * Holds the lighting, the track folder name and the loading screen hooks for other layers to fill,
 * and passes the loader's reports to the hooks that are set.
 */
#include "terrain/terrain_inputs.h"

#include "platform/log.h"

// The members not listed keep the struct's own initialisers.
const track_lighting default_lighting = {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}};
track_lighting lighting = default_lighting;

char track_folder[track_folder_bytes];

loading_screen_hooks loading_screen;

void terrain_loading_step(const char* text)
{
    if (loading_screen.begin_step) {
        // With this hook set, logging the text is left to it.
        loading_screen.begin_step(text);
    } else if (text[0]) {
        log_printf("%s\n", text);
    }
}

void terrain_loading_progress(const char* text)
{
    if (loading_screen.progress) loading_screen.progress(text);
}

void terrain_loading_done(const char* text)
{
    if (loading_screen.done) loading_screen.done(text);
}

int terrain_loading_stopped()
{
    return loading_screen.stop_requested ? loading_screen.stop_requested() : 0;
}
