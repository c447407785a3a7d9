// The binding capture of the Customize Controls screen: activating a row
// waits for the first named key or button, or for an analog axis pushed
// well away from where it rested and held there, and binds the row's
// control to it. While a capture runs the input dispatch hands it every
// pressed key (which reaches neither the menus nor the rider) and each tic
// once; the binding keeps its old value until something is bound, and Esc
// cancels. Every axis opened to watch is closed when the capture ends, the
// one bound excepted, which the binding keeps. Main thread only.
#pragma once
#include <cstdint>

#include "frontend/bindings.h"
#include "platform/axis_handle.h"

struct axis_watch {
    const char* name;     // the display's axis name
    axis_handle* handle;  // NULL when the axis did not open
    float rest, farthest; // readings / 32768
};

struct binding_capture_state {
    control_binding* binding; // NULL while no capture runs
    uint32_t key_code;        // 0 until a key is captured
    const char* key_name;
    double last_change;       // running_time of the last key or of the last axis going farther
    axis_watch* watches;
    int32_t watch_count;
};
extern binding_capture_state binding_capture;

// A key or an axis wins once it has stood still this long.
const double capture_settle_seconds = 0.25;

// Starts a capture of the binding when the key activates its row (Enter,
// keypad Enter, or a click inside the row).
void start_binding_capture(control_binding* binding, uint32_t key);
// 1 while a capture runs.
int binding_capture_running();
// A pressed key while a capture runs: Esc cancels, the first named key is
// captured.
void binding_capture_key(uint32_t code);
// Once per tic while a capture runs: the axis watch, then the binding.
void binding_capture_tic();
// Ends a running capture without binding anything.
void cancel_binding_capture();
