// The Customize Controls screen.
#include "frontend/controls_screen.h"

#include <cstdio>

#include "frontend/binding_capture.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_direct.h"

namespace {

const float row_step = 1.0f + 3.0f * item_border;
const float row_width = 41.997f;

} // namespace

menu_button controls_back_button = {"Back to Main Menu", {-1, -1, -1, -1}};

void binding_value_text(const control_binding* binding, char* out, size_t size)
{
    // Capture is tested first so the prompt hides the old binding's name; after that a key name
    // wins over an axis name.
    if (binding_capture.binding == binding)
        snprintf(out, size, "<<PRESS A KEY>>");
    else if (binding->key_name)
        snprintf(out, size, "%.1023s", binding->key_name);
    else if (binding->axis_name)
        snprintf(out, size, "%.1000s %s", binding->axis_name, binding->axis_high < 0.0f ? "(Negative)" : "(Positive)");
    else
        snprintf(out, size, "None");
}

void draw_binding_item(control_binding* binding, int selected, const menu_pen* pen, const menu_scale* scale)
{
    // The rectangle is kept in the binding itself, where the table from controls_screen_items
    // points, so it follows the latest drawing.
    binding->rect = item_hit_rect(pen, scale, row_width);
    // Room for the longest text: a key name needs up to 1024 bytes with its ending zero, an axis
    // name 1000 + 11 + 1 = 1012.
    char value[1100];
    binding_value_text(binding, value, sizeof value);
    // The name takes a quarter of the row and the value the rest. Each gives up one border at the
    // join, leaving a gap of two.
    draw_menu_label(binding->label, &colours_label.text, &colours_label.box, row_width / 4.0f - item_border, 0.0f);
    qzglPushMatrix();
    qzglTranslatef(row_width / 4.0f + item_border, 0.0f, 0.0f);
    const item_colours* colours = selected ? &colours_item_selected : &colours_item;
    draw_menu_label(value, &colours->text, &colours->box, row_width * 0.75f - item_border, 0.0f);
    qzglPopMatrix();
}

void draw_controls_screen()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Customize Controls", &controls_back_button, &pen, &scale);
    menu_move_pen(&pen, &scale, 0.0f, -1.875f);
    for (int i = 0; i < binding_count; i++) {
        if (i)
            menu_move_pen(&pen, &scale, 0.0f, -row_step);
        // Item 0 is the back button, so binding i is item i + 1 here, in the key handler and in
        // the item table.
        draw_binding_item(&control_bindings[i], menu_item == i + 1, &pen, &scale);
    }
    end_standard_frame(&pen, &scale);
}

void controls_screen_key(uint32_t key)
{
    // The move comes first, so the code below acts on the item selected after this key.
    move_menu_item(key, binding_count + 1);
    if (menu_item == 0) {
        if (menu_key_activates(&controls_back_button, key))
            open_menu_screen(menu_parent_screen(screen_controls));
        // Returning for item 0 whatever the key was keeps menu_item - 1 below from becoming -1.
        return;
    }
    start_binding_capture(&control_bindings[menu_item - 1], key);
}

hit_rect* const* controls_screen_items()
{
    // Static because the caller gets a pointer to it; the two extra places hold the back button
    // and the null that ends the table.
    static hit_rect* table[binding_count + 2];
    table[0] = &controls_back_button.rect;
    for (int i = 0; i < binding_count; i++) table[i + 1] = &control_bindings[i].rect;
    table[binding_count + 1] = nullptr;
    return table;
}
