/*
 * Fills the shared table by expanding one lookup per entry in the list; each pointer is stored as
 * found, and a null one is logged without stopping, so one run reports every missing name.
 */
#include "render/gl_dispatch.h"

#include "platform/log.h"

gl_dispatch gl;

int load_gl_entry_points(void* (*lookup)(void* context, const char* name), void* context)
{
    int all_found = 1;
#define QZGL_LOOK_UP_ENTRY(type, name)                                    \
    gl.name = reinterpret_cast<type>(lookup(context, "gl" #name));        \
    if (!gl.name) {                                                       \
        log_printf("Error: Missing GL entry point %s\n", "gl" #name);     \
        all_found = 0;                                                    \
    }
    QZGL_ENTRY_POINTS(QZGL_LOOK_UP_ENTRY)
#undef QZGL_LOOK_UP_ENTRY
    return all_found;
}
