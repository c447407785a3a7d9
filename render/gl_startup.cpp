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
    // Whatever the layer ran on before (a closed context, a recording
    // table) is forgotten without calling into it: nothing made there is
    // valid here, and the old table may not be callable any more.
    gl = gl_dispatch{};
    forget_gl_context();
    set_gl_close_hook(forget_gl_context);
    if (!load_gl_entry_points(look_up_in_display, d)) {
        forget_gl_context();
        return 0;
    }
    start_gl_layer();
    return 1;
}
