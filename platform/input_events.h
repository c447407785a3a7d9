// The display's input: time-stamped key, character, mouse-button and close
// events taken from its event ring, controls named and bound, analog axes
// opened, and the input devices the display found when it opened.
#pragma once
#include "platform/axis_handle.h"
#include "platform/input_codes.h"

#include <cstdint>

struct display;
struct input_device;

// An event as callers see it.
struct input_event {
    uint32_t code;   // bit 31 cleared
    int32_t pressed; // 1 press, 0 release
    int32_t seconds;
    int32_t microseconds;
};

// Pushes an event with a given time stamp (get_time's base) under the event
// mutex; a device with its own time stamps uses this.
void queue_input_event(display* d, uint32_t code, int32_t pressed, int32_t seconds,
                       int32_t microseconds);
// The same, stamped with get_time.
void queue_input_event_now(display* d, uint32_t code, int32_t pressed);

// Handles the window's pending events first, then takes the oldest event
// (polling the devices when there is none). 1 with an event, 0 when none.
int poll_input_event(display* d, uint32_t* code, int32_t* pressed);
// The same, but only an event stamped no later than (seconds, microseconds):
// a tic takes exactly the events up to its own time.
int poll_input_event_before(display* d, uint32_t* code, int32_t* pressed, int32_t seconds,
                            int32_t microseconds);

// A control name as an input code (see control_names.h). 1 or 0.
int key_code_from_name(display* d, uint32_t* code, const char* name);
// The name of an input code, or NULL.
const char* key_name_from_code(display* d, uint32_t code);
// Opens an axis by name, or NULL; read_axis and close_axis take the handle.
axis_handle* open_axis(display* d, const char* name);

// A free device id for a new device of this name.
uint32_t make_device_id(display* d, const char* device_name);
// Puts the device at the head of the display's list. Returns 1.
int add_device(display* d, input_device* device);
// Closes every device's open axes and destroys every device.
void close_devices(display* d);

// Steps of opening the display: find the devices (joysticks, pads, then the
// cursor) while the axis names are collected, then add the control aliases
// of the window's mouse buttons.
void find_input_devices(display* d);
void add_cursor_aliases(display* d);
