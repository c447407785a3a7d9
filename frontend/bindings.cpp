/*
 * Holds the table of control bindings and converts it between its stored text, its names and the
 * live input codes or axes. read_binding parses a value into a key name or an axis name with a
 * range, and write_binding puts the same form back into a settings line. Neither touches the
 * display: resolve_binding must run after reading or resetting before a binding has a key code or
 * an open axis. When both names are set, the key name wins.
 */
#include "frontend/bindings.h"

#include "core/intern.h"
#include "core/vfs_stream.h"
#include "frontend/settings_files.h"
#include "platform/input_events.h"
#include "platform/main_handles.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

struct binding_default {
    const char* label;
    const char* key_name;
};

// The rows stand in the order of binding_id, as do the configuration keys below; a new control
// needs its place in all three.
static const binding_default binding_defaults[binding_count] = {
    {"Throttle", "x"},
    {"Front Brake", "c"},
    {"Rear Brake", "v"},
    {"Left", "left"},
    {"Right", "right"},
    {"Clutch", "z"},
    {"Upshift", "up"},
    {"Downshift", "down"},
    {"Sit/Dab", "right ctrl"},
    {"Back up", "b"},
    {"Lean Forward", "n"},
    {"Lean Backward", "m"},
    {"Pause", "pause"},
    {"Step", "."},
    {"Rewind", "\\"},
    {"Skip", "/"},
    {"Previous Bike", "["},
    {"Next Bike", "]"},
    {"Chat", "t"},
    {"Screenshot", "s"},
};

#define BINDING(i) {binding_defaults[i].label, binding_defaults[i].key_name, 0, nullptr, nullptr, 0.0f, 1.0f, {-1, -1, -1, -1}}
control_binding control_bindings[binding_count] = {
    BINDING(0),  BINDING(1),  BINDING(2),  BINDING(3),  BINDING(4),  BINDING(5),  BINDING(6),
    BINDING(7),  BINDING(8),  BINDING(9),  BINDING(10), BINDING(11), BINDING(12), BINDING(13),
    BINDING(14), BINDING(15), BINDING(16), BINDING(17), BINDING(18), BINDING(19)};
#undef BINDING

const char* const binding_config_keys[binding_count] = {
    "throttle_key", "front_brake_key", "rear_brake_key", "left_key", "right_key", "clutch_key",
    "upshift_key", "downshift_key", "dab_key", "back_up_key", "lean_forward_key", "lean_backward_key",
    "pause_key", "step_key", "rewind_key", "skip_key", "prev_key", "next_key", "console_key",
    "screenshot_key"};

void reset_bindings_to_defaults()
{
    for (int i = 0; i < binding_count; i++) {
        control_binding* b = &control_bindings[i];
        b->label = binding_defaults[i].label;
        b->key_name = binding_defaults[i].key_name;
        b->key_code = 0;
        b->axis_name = nullptr;
        b->axis = nullptr;
        b->axis_low = 0.0f;
        b->axis_high = 1.0f;
    }
}

// "(%f,%f)" at the start of the text: the two ends and where the name begins.
static int read_axis_range(const char* text, float* low, float* high, const char** name)
{
    if (text[0] != '(' || !strchr(text, ')'))
        return 0;
    // sscanf does not count %n in its result, so a missing ")" after the second number shows only
    // by consumed staying 0.
    int consumed = 0;
    if (sscanf(text, "(%f,%f)%n", low, high, &consumed) != 2 || consumed == 0)
        return 0;
    // A NaN end would reach the rider's controls.
    if (!std::isfinite(*low) || !std::isfinite(*high))
        return 0;
    *name = text + consumed;
    return 1;
}

void read_binding(control_binding* binding, const char* text)
{
    // The cast matters: isspace is undefined for negative char values.
    while (isspace((unsigned char)*text))
        text++;
    binding->key_name = nullptr;
    binding->key_code = 0;
    binding->axis_name = nullptr;
    binding->axis = nullptr;
    binding->axis_low = 0.0f;
    binding->axis_high = 1.0f;
    float low, high;
    const char* name;
    // "(0.05,0.75)Stick" gives low 0.05, high 0.75 and the axis name "Stick".
    if (read_axis_range(text, &low, &high, &name)) {
        binding->axis_low = low;
        binding->axis_high = high;
        binding->axis_name = intern_string(name);
        return;
    }
    // The prefix lets a key whose own name looks like a range be stored without being read as an
    // axis.
    if (strncmp(text, "(k)", 3) == 0)
        text += 3;
    binding->key_name = intern_string(text);
}

// The line never grows past what the reader takes: "(k)" and the digits of
// "%f" can make it longer than the line it was read from, and a longer line
// would be skipped on the next read, so the name is cut to fit.
void write_binding(vfs_file* file, const char* key, const control_binding* binding)
{
    // Large enough for any two finite floats: the longest takes 47 characters with its sign, so
    // the prefix needs at most 97 and the terminator.
    char prefix[128];
    const char* name;
    if (binding->key_name) {
        snprintf(prefix, sizeof prefix, "(k)");
        name = binding->key_name;
    } else if (binding->axis_name) {
        snprintf(prefix, sizeof prefix, "(%f,%f)", binding->axis_low, binding->axis_high);
        name = binding->axis_name;
    } else {
        return;
    }
    // Counts the key, "=", the prefix and the newline, and keeps one byte back. For "throttle_key"
    // with "(k)" that is 12 + 1 + 3 + 1 = 17, which leaves settings_line_bytes - 18 for the name.
    int room = settings_line_bytes - 1 - (int)(strlen(key) + 1 + strlen(prefix) + 1);
    // A negative precision would make printf write the whole name, hence the 0.
    vfs_printf(file, "%s=%s%.*s\n", key, prefix, room < 0 ? 0 : room, name);
}

void resolve_binding(control_binding* binding)
{
    // Without a display the names stay as they are and can be resolved later.
    if (!main_display)
        return;
    if (binding->key_name) {
        uint32_t code = 0;
        // An unknown name gives code 0, which stands for no key; the name itself is kept and so is
        // still saved.
        if (!key_code_from_name(main_display, &code, binding->key_name))
            code = 0;
        binding->key_code = code;
    } else if (binding->axis_name) {
        binding->axis = open_axis(main_display, binding->axis_name);
    }
}
