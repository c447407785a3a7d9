// The control table: the twelve rows that turn the rider's bindable controls
// into the nine control inputs of a tic. A row takes its value from its
// binding's key events (1 held, 0 released) or, for a bound axis, from the
// axis reading scaled between the binding's low and high ends; each input is
// the sum of value x weight over its rows.
#pragma once
#include <cstdint>

#include "frontend/bindings.h"

enum control_input_slot {
    input_steer,
    input_throttle,
    input_front_brake,
    input_rear_brake,
    input_shift,
    input_clutch,
    input_dab,
    input_back_up,
    input_lean,
    control_input_count
};

struct control_row {
    control_binding* binding; // NULL ends the table
    int32_t slot;             // a control_input_slot
    float weight;
    float value;              // 0..1
};

const int control_row_count = 12;
// The rows, ended by one without a binding.
extern control_row control_table[control_row_count + 1];
// Cleared at the start of every tic, summed after its events.
extern float control_inputs[control_input_count];
// The pointer's left button is down.
extern int32_t mouse_left_held;

void clear_control_inputs();
// Every row whose binding's key code is `code` takes 1 when pressed, 0 when
// released. Code 0 (an unbound key) matches nothing.
void set_key_rows(uint32_t code, int32_t pressed);
// An axis binding counts only when its axis opened and its two ends differ;
// ends that are equal would divide by zero.
int axis_binding_usable(const control_binding* binding);
// clamp((reading / 32768 - low) / (high - low), 0, 1); 0 for equal ends.
float axis_control_value(int32_t reading, float low, float high);
// Rows of a usable axis binding take the axis's value; the rest keep theirs.
void read_axis_rows();
// control_inputs from the rows' values and weights.
void sum_control_inputs();
// Lets go of everything held: every row's value 0 and the left button up
// (the loading screen calls it, since the releases it swallows never arrive).
void release_held_controls();
