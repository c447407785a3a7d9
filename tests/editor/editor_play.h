// The pieces the editor's program runs are played with from the frame loop's
// tic hook, beside the front end's (tests/frontend/program_run.h): the mouse
// is moved with SDL's warp, which the loop reads at the start of the next
// frame, and buttons and typed characters go into the window's event queue
// stamped with the tic's moment, so this very tic takes them.
#pragma once
#include <SDL.h>
#include <cmath>
#include <cstdint>

#include "platform/input_events.h"
#include "platform/main_handles.h"

namespace editor_play {

// The program's window (the only one it opens).
inline SDL_Window* program_window()
{
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; id++) window = SDL_GetWindowFromID(id);
    return window;
}

inline void move_mouse_to(int x, int y)
{
    SDL_WarpMouseInWindow(program_window(), x, y);
}

// An input code (a mouse button, a typed character) pressed or released at
// `moment`.
inline void queue_code(uint32_t code, int pressed, double moment)
{
    const double whole = std::floor(moment);
    queue_input_event(main_display, code, pressed, (int32_t)whole, (int32_t)((moment - whole) * 1e6));
}

} // namespace editor_play
