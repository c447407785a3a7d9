/*
 * Turns key events and axis readings into the summed inputs of a tic through one shared table.
 * Both sources write a row's value, and the summing step adds value times weight into that row's
 * slot. Row values last between calls, so a held key keeps acting without new events, while the
 * sums are rebuilt from zero. The loops over the table stop at the row with a null binding.
 */
#include "frontend/control_table.h"

#include "platform/axis_handle.h"

// Opposed controls share a slot with opposite weights: left at 1 and right at 0.25 give a steer of
// 0.75, and both fully held cancel out.
control_row control_table[control_row_count + 1] = {
    {&control_bindings[binding_left], input_steer, 1.0f, 0.0f},
    {&control_bindings[binding_right], input_steer, -1.0f, 0.0f},
    {&control_bindings[binding_throttle], input_throttle, 1.0f, 0.0f},
    {&control_bindings[binding_front_brake], input_front_brake, 1.0f, 0.0f},
    {&control_bindings[binding_rear_brake], input_rear_brake, 1.0f, 0.0f},
    {&control_bindings[binding_upshift], input_shift, 1.0f, 0.0f},
    {&control_bindings[binding_downshift], input_shift, -1.0f, 0.0f},
    {&control_bindings[binding_clutch], input_clutch, 1.0f, 0.0f},
    {&control_bindings[binding_dab], input_dab, 1.0f, 0.0f},
    {&control_bindings[binding_back_up], input_back_up, 1.0f, 0.0f},
    {&control_bindings[binding_lean_forward], input_lean, -1.0f, 0.0f},
    {&control_bindings[binding_lean_backward], input_lean, 1.0f, 0.0f},
    {nullptr, 0, 0.0f, 0.0f},
};

float control_inputs[control_input_count];
int32_t mouse_left_held;

void clear_control_inputs()
{
    for (float& input : control_inputs) input = 0.0f;
}

void set_key_rows(uint32_t code, int32_t pressed)
{
    if (code == 0)
        return;
    // The loop does not stop at the first match, so one key bound to several controls moves them
    // all.
    for (control_row* row = control_table; row->binding; row++)
        if (row->binding->key_code == code)
            row->value = pressed ? 1.0f : 0.0f;
}

int axis_binding_usable(const control_binding* binding)
{
    return binding->axis && binding->axis_high != binding->axis_low;
}

float axis_control_value(int32_t reading, float low, float high)
{
    if (high == low)
        return 0.0f;
    // The ends may run downward: with low 0 and high -1, a reading of -16384 gives -0.5 / -1 =
    // 0.5.
    const float v = ((float)reading / 32768.0f - low) / (high - low);
    if (!(v > 0.0f)) // also catches NaN
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

void read_axis_rows()
{
    for (control_row* row = control_table; row->binding; row++) {
        const control_binding* b = row->binding;
        if (axis_binding_usable(b))
            row->value = axis_control_value(read_axis(b->axis), b->axis_low, b->axis_high);
    }
}

void sum_control_inputs()
{
    clear_control_inputs();
    for (const control_row* row = control_table; row->binding; row++)
        control_inputs[row->slot] += row->value * row->weight;
}

void release_held_controls()
{
    for (control_row* row = control_table; row->binding; row++) row->value = 0.0f;
    mouse_left_held = 0;
}
