/*
 * Builds the folder's path from the environment, taking XDG_DATA_HOME only when it is absolute.
 */
#include "platform/home_folder.h"

#include <cstdio>
#include <cstdlib>

int local_app_data_folder(char* out, int out_size)
{
    const char* xdg = getenv("XDG_DATA_HOME");
    int written;
    if (xdg && xdg[0] == '/') {
        written = snprintf(out, (size_t)out_size, "%s", xdg);
    } else {
        const char* home = getenv("HOME");
        if (!home || !home[0])
            return 0;
        written = snprintf(out, (size_t)out_size, "%s/.local/share", home);
    }
    // snprintf returns the length it needed, so out_size or more means the path was cut.
    return written > 0 && written < out_size;
}
