// Opened analog axes: a handle names one axis of one input device, and a
// device's axes stay open while any handle uses them.
#pragma once
#include <cstdint>

struct display_input;
struct input_device;

struct axis_handle {
    input_device* device;
    int32_t axis;
};

// Opens an axis by name ("Name.axis[1]", "Name axis 1" or an alias of one).
// NULL when the name names no axis or the device refuses to open its axes.
axis_handle* open_axis(display_input* input, const char* name);

// The axis's current value: sticks -32768..32767 (up positive), triggers
// 0..32767, the cursor in client-area pixels, relative axes the motion since
// the last read.
int32_t read_axis(axis_handle* handle);

// Ends the handle's use of its device and frees it; the caller forgets it.
void close_axis(axis_handle* handle);
