// Bindable controls: each of the 20 controls is bound to a named key or
// button, to a range of a named analog axis, or to nothing. The names are
// what the configuration file keeps; resolving them gives the input code or
// the open axis that the input dispatch reads.
#pragma once
#include "frontend/widgets.h"
#include "platform/axis_handle.h"

struct vfs_file;

struct control_binding {
    const char* label;
    const char* key_name;  // interned, or NULL
    uint32_t key_code;
    const char* axis_name; // interned, or NULL
    axis_handle* axis;
    float axis_low, axis_high;
    hit_rect rect;
};

const int binding_count = 20;

// The 20 bindings in the order of the configuration file and of the
// Customize Controls screen.
enum binding_id {
    binding_throttle,
    binding_front_brake,
    binding_rear_brake,
    binding_left,
    binding_right,
    binding_clutch,
    binding_upshift,
    binding_downshift,
    binding_dab,
    binding_back_up,
    binding_lean_forward,
    binding_lean_backward,
    binding_pause,
    binding_step,
    binding_rewind,
    binding_skip,
    binding_previous_bike,
    binding_next_bike,
    binding_chat,
    binding_screenshot,
};

extern control_binding control_bindings[binding_count];
// The configuration key of each binding ("throttle_key" ...).
extern const char* const binding_config_keys[binding_count];

// Parses a stored value: "(low,high)axis name" binds an axis, anything else
// (with or without a leading "(k)") names a key.
void read_binding(control_binding* binding, const char* text);
// One configuration line; nothing for an unbound control.
void write_binding(vfs_file* file, const char* key, const control_binding* binding);
// Turns the names into a key code or an open axis on the main display.
void resolve_binding(control_binding* binding);
// Gives every binding its default key name again (nothing resolved).
void reset_bindings_to_defaults();
