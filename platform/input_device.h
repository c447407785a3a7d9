// An input device: one controller behind the named controls (a pad, the
// window's cursor, a joystick or the mouse). Every kind offers the same six
// operations; the naming and event code drives them.
#pragma once
#include <cstdint>

struct input_device;
struct display_input;

struct input_device_ops {
    // Prepares the device for button events; the result becomes key_events.
    int32_t (*enable_keys)(input_device* device);
    // Prepares the axes for reading; 0 refuses.
    int32_t (*open_axes)(input_device* device);
    // The last axis user is gone.
    void (*close_axes)(input_device* device);
    // The current value of an axis.
    int32_t (*read)(input_device* device, int32_t axis);
    // Looks for button changes and queues their events.
    void (*poll)(input_device* device);
    // Frees the device.
    void (*destroy)(input_device* device);
};

struct input_device {
    input_device* next;      // next device of the owner's list
    display_input* owner;    // the input half of the display the device belongs to
    const char* name;        // the device's control name: no blanks, no dots, at most 63 bytes
    uint32_t device_id;      // bits 16-30: the high half of the device's button codes
    int32_t axis_users;      // open axis handles on the device
    int32_t key_events;      // non-zero once one of its buttons was bound; only then is it polled
    int32_t button_count;
    int32_t axis_count;
    const input_device_ops* ops;
};

// Device names hold at most this many bytes, so that every name shown can
// also be read back from a control name.
const int32_t device_name_max = 63;

// Turns a system's device name into a control name in `out` (at least
// device_name_max + 1 bytes): blanks, other white space and dots removed, a
// missing or empty name becomes "Joystick", cut to device_name_max bytes (never
// inside a UTF-8 character), and made unique among the owner's devices by
// "#2", "#3", ... behind it (cutting the name further to make room).
void make_device_name(display_input* owner, const char* system_name, char* out);
