// The input half of a display: the event ring with its mutex, the input
// devices and the names of their axes. The window's events and the devices'
// button changes go in; the front end takes them out once per tic.
#pragma once
#include "platform/event_ring.h"
#include "platform/growable_array.h"
#include "platform/input_device.h"
#include "platform/sdl_keys.h"

#include <cstdint>
#include <pthread.h>

struct display_input {
    pthread_mutex_t event_mutex; // guards the ring: pushes come from the window's thread too
    event_ring ring;
    keyboard_state keyboard;              // which delivered presses await their release
    input_device* devices;                // newest first
    growable_array* axis_names_building;  // while the devices are being found
    const char** axis_names;              // NULL-terminated, once they are found
    void* window;                         // the SDL_Window* the cursor is measured in
};

// Sets up an empty record (no devices, empty ring); the record may be
// zeroed memory. free_display_input undoes it (the devices are closed first).
void init_display_input(display_input* input);
void free_display_input(display_input* input);

// Pushes an event with a given time stamp, under the event mutex.
void queue_input_event(display_input* input, uint32_t code, int32_t pressed, int32_t seconds,
                       int32_t microseconds);
// The same, stamped with get_time.
void queue_input_event_now(display_input* input, uint32_t code, int32_t pressed);

// Takes the oldest event (steps after the window's events were handled): from
// the ring, else after polling the devices. 1 with an event. Out pointers may
// be NULL.
int take_input_event(display_input* input, uint32_t* code, int32_t* pressed, int32_t* seconds,
                     int32_t* microseconds);
// The same, only for an event stamped no later than the limit.
int take_input_event_before(display_input* input, uint32_t* code, int32_t* pressed,
                            int32_t limit_seconds, int32_t limit_microseconds);

// A free device id for a device of this name: bits 16-30 from the name's
// characters, never 0 and never one another device has.
uint32_t make_device_id(display_input* input, const char* device_name);

// Puts the device at the head of the list and makes the input its owner.
// Returns 1.
int add_device(display_input* input, input_device* device);

// The device with exactly this name, or NULL.
input_device* find_device(display_input* input, const char* name);

// Calls the poll operation of every device from `first` on whose key events
// are on.
void poll_devices(input_device* first);

// Closes every device's open axes and destroys every device; the list becomes
// empty.
void close_devices(display_input* input);

// Starts, and finishes into axis_names, the list of axis names built while
// the devices are found. Finishing always leaves a NULL-terminated list.
void begin_axis_names(display_input* input);
void finish_axis_names(display_input* input);
// Frees the finished list.
void free_axis_names(display_input* input);

// Records an axis name once. 1, or 0 when the list cannot grow.
int add_axis_name(display_input* input, const char* name);
