/*
 * Drains SDL's event queue on the calling thread and turns events of the display's window into
 * queued input codes, a size update or a mode change. The pump passes events one by one to the
 * dispatcher, which drops those of other windows and picks a handler; input handlers convert SDL's
 * time stamp to the game's clock before queuing. Mode requests are posted as user events, so the
 * switch runs where the queue is pumped. Focus changes and requests share mode_flags, whose
 * fullscreen bit decides whether a focus change touches the display mode.
 */
#include "platform/window_events.h"

#include "platform/clock.h"
#include "platform/display_modes.h"
#include "platform/display_record.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/sdl_keys.h"

#include <SDL.h>

namespace {

// The number is registered on the first call and kept, so the poster and the dispatcher compare
// against the same type whichever of them calls first.
uint32_t private_event_type()
{
    static const uint32_t type = SDL_RegisterEvents(1);
    return type;
}

void push_at(display* d, uint32_t code, int32_t pressed, int64_t ms)
{
    // The queue takes seconds and microseconds: 12345 ms becomes 12 and 345000.
    queue_input_event(d, code, pressed, (int32_t)(ms / 1000), (int32_t)(ms % 1000) * 1000);
}

// Typed characters queue as presses only, with no matching release, and all carry the time stamp
// of the one text event.
void push_typed_text(display* d, const char* text, uint16_t modifiers, int64_t ms)
{
    uint32_t codes[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    int32_t count = translate_text_input(text, modifiers, codes, SDL_TEXTINPUTEVENT_TEXT_SIZE);
    for (int32_t i = 0; i < count; i++)
        push_at(d, codes[i], 1, ms);
}

void handle_key(display* d, const SDL_KeyboardEvent& key)
{
    key_translation out;
    translate_key_event(&d->input.keyboard, key.keysym.scancode, key.keysym.sym, key.keysym.mod,
                        key.state == SDL_PRESSED, &out);
    int64_t ms = event_time_ms(key.timestamp);
    for (int32_t i = 0; i < out.count; i++)
        push_at(d, out.codes[i], out.pressed[i], ms);
}

void handle_mouse_button(display* d, const SDL_MouseButtonEvent& button)
{
    uint32_t code;
    switch (button.button) {
    case SDL_BUTTON_LEFT: code = input_code_mouse_left; break;
    case SDL_BUTTON_MIDDLE: code = input_code_mouse_middle; break;
    case SDL_BUTTON_RIGHT: code = input_code_mouse_right; break;
    default: return;
    }
    push_at(d, code, button.state == SDL_PRESSED, event_time_ms(button.timestamp));
}

void handle_size(display* d)
{
    if (d->gl_context) {
        int w = 0, h = 0;
        // The drawable size is in pixels, which can differ from the window size on a high-density
        // display.
        SDL_GL_GetDrawableSize(d->window, &w, &h);
        pthread_mutex_lock(&d->display_mutex);
        d->requested_width = w;
        d->requested_height = h;
        pthread_mutex_unlock(&d->display_mutex);
    }
    log_printf("WM_SIZE message %dx%d\n", d->requested_width, d->requested_height);
}

// In fullscreen, losing the focus gives the desktop its own mode back and
// gets the game out of the way; getting it back returns to the game's mode.
void handle_focus(display* d, bool gained)
{
    // Losing the focus leaves the fullscreen bit set, so that the later gain still finds it and
    // restores the game's mode.
    if (d->mode_flags & display_flag_fullscreen) {
        set_display_busy(d, 1);
        if (gained) {
            enter_fullscreen(d, d->fullscreen_width, d->fullscreen_height);
        } else {
            SDL_MinimizeWindow(d->window); // SDL restores the desktop's mode
        }
        set_display_busy(d, 0);
    }
    if (gained)
        SDL_RaiseWindow(d->window);
}

void handle_window(display* d, const SDL_WindowEvent& window)
{
    switch (window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: handle_size(d); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: handle_focus(d, true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: handle_focus(d, false); break;
    case SDL_WINDOWEVENT_CLOSE: queue_input_event_now(d, input_code_close, 1); break;
    default: break;
    }
}

void enter_windowed(display* d, int32_t w, int32_t h)
{
    d->mode_flags &= (uint8_t)~display_flag_fullscreen;
    SDL_HideWindow(d->window);
    SDL_SetWindowFullscreen(d->window, 0); // back to the desktop's mode
    SDL_SetWindowBordered(d->window, SDL_TRUE);
    // A zero width or height asks for the desktop's size; if SDL cannot report it, no new size is
    // set.
    if (w == 0 || h == 0) {
        SDL_DisplayMode desktop;
        int index = SDL_GetWindowDisplayIndex(d->window);
        if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &desktop) == 0) {
            w = desktop.w;
            h = desktop.h;
        }
    }
    if (w > 0 && h > 0)
        SDL_SetWindowSize(d->window, w, h);
    SDL_SetWindowAlwaysOnTop(d->window, SDL_FALSE);
    SDL_SetWindowPosition(d->window, 0, 0);
    SDL_ShowWindow(d->window);
}

void handle_private(display* d, const SDL_UserEvent& user)
{
    uint32_t data = (uint32_t)(uintptr_t)user.data1;
    // 1920 x 1080 travels as 0x07800438: the upper 16 bits give 1920, the lower 16 give 1080.
    int32_t w = (int32_t)(data >> 16), h = (int32_t)(data & 0xffff);
    if (user.code == display_message_fullscreen) {
        set_display_busy(d, 1);
        enter_fullscreen(d, w, h);
        d->mode_flags |= display_flag_fullscreen;
        set_display_busy(d, 0);
    } else if (user.code == display_message_windowed) {
        set_display_busy(d, 1);
        enter_windowed(d, w, h);
        set_display_busy(d, 0);
    }
}

} // namespace

void pump_window_messages(display* d)
{
    // SDL hands out only the events pending when a pump starts; a mode
    // switch makes size and focus events of its own, which are handled in a
    // second pass so that the switch is complete when the poll returns.
    for (int pass = 0; pass < 2; pass++) {
        bool switched = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switched = switched || event.type == private_event_type();
            handle_window_event(d, &event);
        }
        if (!switched)
            break;
    }
}

void handle_window_event(display* d, const SDL_Event* event)
{
    // Tested for each event, so when the close flag goes up midway through a pump the events
    // behind it are dropped.
    if (!d || !d->window || d->close_flag)
        return;
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (event->key.windowID == d->window_id)
            handle_key(d, event->key);
        break;
    case SDL_TEXTINPUT:
        if (event->text.windowID == d->window_id)
            push_typed_text(d, event->text.text, (uint16_t)SDL_GetModState(),
                            event_time_ms(event->text.timestamp));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event->button.windowID == d->window_id)
            handle_mouse_button(d, event->button);
        break;
    case SDL_WINDOWEVENT:
        if (event->window.windowID == d->window_id)
            handle_window(d, event->window);
        break;
    case SDL_QUIT: // asked to end by the session or a signal
        queue_input_event_now(d, input_code_close, 1);
        break;
    default:
        if (event->type == private_event_type() && event->user.windowID == d->window_id)
            handle_private(d, event->user);
        break;
    }
}

// The data word travels inside the pointer field itself, so nothing is allocated or needs freeing.
// window_id has to be filled in, as the dispatcher discards private events carrying another
// window's id.
int post_display_message(display* d, int32_t message, uint32_t data)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = private_event_type();
    event.user.windowID = d->window_id;
    event.user.code = message;
    event.user.data1 = (void*)(uintptr_t)data;
    return SDL_PushEvent(&event) == 1;
}

// With SDL at 5000 ms and a stamp of 4990 the age is 10, so a game clock at 90000 gives 89990. The
// unsigned subtraction stays right when SDL's counter wraps. A stamp of 5003 would give
// 4294967293, which the range test turns into 0.
int64_t event_time_ms(uint32_t sdl_timestamp)
{
    // Both clocks are monotonic milliseconds; only their starts differ.
    uint32_t age = SDL_GetTicks() - sdl_timestamp;
    if (age > 0x7fffffffu) // stamped after the reading: treat as now
        age = 0;
    return platform_timer_ms() - (int64_t)age;
}

int window_flags_allow_drawing(uint32_t flags)
{
    return !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

void enter_fullscreen(display* d, int32_t w, int32_t h)
{
    if (!(d->mode_flags & display_flag_opengl))
        return;
    d->mode_flags &= (uint8_t)~display_flag_fullscreen;
    // SDL applies the window's display mode when it goes fullscreen, so the mode is chosen first.
    set_display_mode(d, w, h);
    SDL_SetWindowFullscreen(d->window, SDL_WINDOW_FULLSCREEN);
    SDL_ShowWindow(d->window);
    d->mode_flags |= display_flag_fullscreen;
}
