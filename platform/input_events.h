// The display's timed input event ring: every key, character, mouse button
// and close request reaches the program as an input_event taken from it.
#pragma once
#include <cstdint>

struct display;
struct input_device;

// Identifiers of keys and buttons.
const uint32_t input_code_key_base = 0x1000;  // + scancode (bit 8: extended key)
const uint32_t input_code_mouse_left = 0x2000;
const uint32_t input_code_mouse_middle = 0x2001;
const uint32_t input_code_mouse_right = 0x2002;
const uint32_t input_code_close = 0xDEAD;     // the window's close button

const int32_t event_ring_size = 256;

// First in, first out in order of arrival. A release is stored with bit 31
// set on its code.
struct event_ring {
    int32_t head;  // slot of the oldest event
    int32_t count;
    uint32_t codes[event_ring_size];
    int32_t seconds[event_ring_size];
    int32_t microseconds[event_ring_size];
};
static_assert(sizeof(event_ring) == 3080, "the ring's layout is fixed");

struct input_event {
    uint32_t code;  // bit 31 cleared
    int32_t pressed; // 1 press, 0 release
    int32_t seconds;
    int32_t microseconds;
};

// The ring itself, without locking: the caller holds the event mutex.
// A push into a full ring drops the new event.
void push_input_event(event_ring* ring, uint32_t code, int32_t pressed, int32_t seconds,
                      int32_t microseconds);
// 1 with the oldest event, 0 when the ring is empty.
int pop_input_event(event_ring* ring, input_event* out);

// Pushes an event with a given time stamp under the event mutex.
void queue_input_event(display* d, uint32_t code, int32_t pressed, int32_t seconds,
                       int32_t microseconds);
// The same, stamped with get_time.
void queue_input_event_now(display* d, uint32_t code, int32_t pressed);

// Handles the window's pending events first (when the window is on this
// thread), then takes the oldest event. 1 with an event, 0 when none.
int poll_input_event(display* d, uint32_t* code, int32_t* pressed);

// The PC keyboard scancode (set 1, extended keys with bit 8) of an SDL
// scancode, or -1 when it has none.
int32_t pc_scancode_from_sdl(int32_t sdl_scancode);

// Steps of opening, polling and closing that the input devices fill.
void find_input_devices(display* d);
void add_cursor_aliases(display* d);
void poll_devices(input_device* first);
void close_devices(display* d);
