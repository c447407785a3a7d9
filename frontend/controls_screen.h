// The Customize Controls screen: the 20 bindable controls, one row each with
// the control's name and what it is bound to; activating a row captures a
// new binding for it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frontend/bindings.h"
#include "frontend/widgets.h"

extern menu_button controls_back_button;

// The text a row shows for its binding: "<<PRESS A KEY>>" while it is being
// captured, else the key name, the axis name with its direction, or "None".
void binding_value_text(const control_binding* binding, char* out, size_t size);
void draw_binding_item(control_binding* binding, int selected, const menu_pen* pen, const menu_scale* scale);

void draw_controls_screen();
void controls_screen_key(uint32_t key);
hit_rect* const* controls_screen_items();
