#include "platform/input_device_cursor.h"

#include "platform/control_names.h"
#include "platform/display_input.h"

#include <SDL2/SDL.h>
#include <cstdlib>

namespace {

int32_t cursor_enable(input_device*)
{
    return 1;
}

void cursor_nothing(input_device*)
{
}

// Client-area pixels. SDL keeps the cursor in the coordinates of the window
// it was last over, which is ours unless another window has it; once it has
// left every window it reads where it left ours (not every video driver can
// tell where it went).
int32_t cursor_read(input_device* device, int32_t axis)
{
    SDL_Window* window = (SDL_Window*)device->owner->window;
    SDL_Window* focus = SDL_GetMouseFocus();
    int x = 0, y = 0;
    if (!window || !focus || focus == window) {
        SDL_GetMouseState(&x, &y);
    } else {
        int window_x = 0, window_y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        SDL_GetWindowPosition(window, &window_x, &window_y);
        x -= window_x;
        y -= window_y;
    }
    return axis == 0 ? x : y;
}

void cursor_destroy(input_device* device)
{
    free(device);
}

const input_device_ops cursor_ops = {
    cursor_enable, cursor_enable, cursor_nothing, cursor_read, cursor_nothing, cursor_destroy,
};

} // namespace

int add_cursor_device(display_input* input)
{
    input_device* cursor = (input_device*)calloc(1, sizeof(input_device));
    if (!cursor)
        return 0;
    cursor->name = "cursor";
    cursor->axis_count = 2;
    cursor->ops = &cursor_ops;
    cursor->device_id = make_device_id(input, cursor->name);
    add_device(input, cursor);
    add_alias("cursor-x", "cursor.axis[0]");
    add_alias("cursor-y", "cursor.axis[1]");
    return 1;
}
