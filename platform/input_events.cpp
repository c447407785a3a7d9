#include "platform/input_events.h"

#include "platform/clock.h"
#include "platform/display_record.h"
#include "platform/window_events.h"

#include <sched.h>

void push_input_event(event_ring* ring, uint32_t code, int32_t pressed, int32_t seconds,
                      int32_t microseconds)
{
    if (ring->count >= event_ring_size)
        return;
    int32_t slot = (ring->head + ring->count) % event_ring_size;
    ring->codes[slot] = pressed ? code & 0x7fffffffu : code | 0x80000000u;
    ring->seconds[slot] = seconds;
    ring->microseconds[slot] = microseconds;
    ring->count++;
}

int pop_input_event(event_ring* ring, input_event* out)
{
    if (ring->count <= 0)
        return 0;
    uint32_t stored = ring->codes[ring->head];
    out->code = stored & 0x7fffffffu;
    out->pressed = (stored & 0x80000000u) ? 0 : 1;
    out->seconds = ring->seconds[ring->head];
    out->microseconds = ring->microseconds[ring->head];
    ring->head = (ring->head + 1) % event_ring_size;
    ring->count--;
    return 1;
}

void queue_input_event(display* d, uint32_t code, int32_t pressed, int32_t seconds,
                       int32_t microseconds)
{
    pthread_mutex_lock(&d->event_mutex);
    push_input_event(&d->events, code, pressed, seconds, microseconds);
    pthread_mutex_unlock(&d->event_mutex);
}

void queue_input_event_now(display* d, uint32_t code, int32_t pressed)
{
    int32_t s, us;
    get_time(&s, &us);
    queue_input_event(d, code, pressed, s, us);
}

static int pop_locked(display* d, uint32_t* code, int32_t* pressed)
{
    input_event e;
    pthread_mutex_lock(&d->event_mutex);
    int got = pop_input_event(&d->events, &e);
    pthread_mutex_unlock(&d->event_mutex);
    if (got) {
        *code = e.code;
        *pressed = e.pressed;
    }
    return got;
}

int poll_input_event(display* d, uint32_t* code, int32_t* pressed)
{
    if (d->mode_flags & display_flag_threaded)
        sched_yield();
    else
        pump_window_messages(d);
    if (pop_locked(d, code, pressed))
        return 1;
    poll_devices(d->devices);
    return pop_locked(d, code, pressed);
}

int32_t pc_scancode_from_sdl(int32_t sdl_scancode)
{
    // The keyboard table (SDL scancodes to the PC set-1 scancodes that the
    // configuration stores) comes with the control names; until then no key
    // has a code.
    (void)sdl_scancode;
    return -1;
}

void find_input_devices(display* d)
{
    // Will add the joysticks, the game controllers and the cursor device to
    // the display's device list and their axis names to the list under
    // construction.
    (void)d;
}

void add_cursor_aliases(display* d)
{
    // Will add the control aliases "cursor-left", "cursor-middle" and
    // "cursor-right" for the mouse buttons.
    (void)d;
}

void poll_devices(input_device* first)
{
    // Will call the poll operation of every device whose key events are on.
    (void)first;
}

void close_devices(display* d)
{
    // Will close every device's open axes and destroy every device.
    (void)d;
}
