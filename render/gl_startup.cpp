// qzglInit sits in a file of its own: it is the one place that reaches the
// platform's display for the entry points.
#include "render/gl_init.h"

#include "render/gl_dispatch.h"

// Declared by the platform's display module.
struct display;
extern display* main_display;
void* gl_proc_address(display* d, const char* name);

namespace {

void* look_up_in_main_display(void* context, const char* name)
{
    return gl_proc_address(static_cast<display*>(context), name);
}

} // namespace

int qzglInit()
{
    if (!load_gl_entry_points(look_up_in_main_display, main_display))
        return 0;
    start_gl_layer();
    return 1;
}
