#include "platform/message_box.h"

#include <SDL.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool names_headless_driver(const char* driver)
{
    return driver && (strncmp(driver, "offscreen", 9) == 0 || strncmp(driver, "dummy", 5) == 0);
}

int message_box_has_screen()
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver)
        driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (names_headless_driver(driver))
        return 0;
    const char* x_display = getenv("DISPLAY");
    const char* wayland_display = getenv("WAYLAND_DISPLAY");
    return (x_display && *x_display) || (wayland_display && *wayland_display);
}

int show_message_box(const char* caption, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);

    // Standard error always gets the text: it is all a user without a screen
    // (or a log reader) will see.
    size_t length = strlen(text);
    fprintf(stderr, "%s: %s%s", caption, text, length && text[length - 1] == '\n' ? "" : "\n");
    fflush(stderr);

    if (!message_box_has_screen())
        return 0;
    return SDL_ShowSimpleMessageBox(0, caption, text, nullptr) == 0;
}
