// qzglInit sits in a file of its own: it is the one place that reaches the
// platform's display for the entry points.
#include "render/gl_init.h"

#include "render/gl_dispatch.h"
#include "platform/display.h"

namespace {

void* look_up_in_display(void* context, const char* name)
{
    return gl_proc_address(static_cast<display*>(context), name);
}

} // namespace

int qzglInit(display* d)
{
    if (!load_gl_entry_points(look_up_in_display, d))
        return 0;
    start_gl_layer();
    return 1;
}
