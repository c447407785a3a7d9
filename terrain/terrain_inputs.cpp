#include "terrain/terrain_inputs.h"

#include "platform/log.h"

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
