/*
 * Gives callers that hold a display its input functions, nearly all by passing the display's own
 * input member to an overload of the same name. The two polling functions first let the window's
 * messages be handled, so events they produce can be taken in the same call. Device discovery runs
 * as one fixed sequence between the start and finish of axis naming.
 */
#include "platform/input_events.h"

#include "platform/control_names.h"
#include "platform/display_input.h"
#include "platform/display_record.h"
#include "platform/input_device_cursor.h"
#include "platform/input_device_joystick.h"
#include "platform/input_device_pad.h"
#include "platform/window_events.h"

#include <sched.h>

void queue_input_event(display* d, uint32_t code, int32_t pressed, int32_t seconds,
                       int32_t microseconds)
{
    queue_input_event(&d->input, code, pressed, seconds, microseconds);
}

void queue_input_event_now(display* d, uint32_t code, int32_t pressed)
{
    queue_input_event_now(&d->input, code, pressed);
}

// Without a window thread of its own the window's events are handled here,
// so that polling keeps the window responsive.
static void handle_window_first(display* d)
{
    // With the threaded flag set this thread leaves the messages alone and only yields the
    // processor, giving other threads a chance to run.
    if (d->mode_flags & display_flag_threaded)
        sched_yield();
    else
        pump_window_messages(d);
}

int poll_input_event(display* d, uint32_t* code, int32_t* pressed)
{
    handle_window_first(d);
    // The two nulls are the time stamp outputs, which this call does not hand on.
    return take_input_event(&d->input, code, pressed, nullptr, nullptr);
}

int poll_input_event_before(display* d, uint32_t* code, int32_t* pressed, int32_t seconds,
                            int32_t microseconds)
{
    handle_window_first(d);
    return take_input_event_before(&d->input, code, pressed, seconds, microseconds);
}

int key_code_from_name(display* d, uint32_t* code, const char* name)
{
    return key_code_from_name(&d->input, code, name);
}

const char* key_name_from_code(display* d, uint32_t code)
{
    return key_name_from_code(&d->input, code);
}

axis_handle* open_axis(display* d, const char* name)
{
    return open_axis(&d->input, name);
}

uint32_t make_device_id(display* d, const char* device_name)
{
    return make_device_id(&d->input, device_name);
}

int add_device(display* d, input_device* device)
{
    return add_device(&d->input, device);
}

void close_devices(display* d)
{
    close_devices(&d->input);
}

void find_input_devices(display* d)
{
    // The window is copied in before any discovery runs. The results of the discoveries are
    // ignored, so pads being switched off does not keep the cursor from being added.
    d->input.window = d->window;
    begin_axis_names(&d->input);
    discover_directinput(&d->input);
    discover_xinput(&d->input);
    add_cursor_device(&d->input);
    finish_axis_names(&d->input);
}

void add_cursor_aliases(display*)
{
    add_alias("cursor-left", "Mouse Left");
    add_alias("cursor-middle", "Mouse Middle");
    add_alias("cursor-right", "Mouse Right");
}
