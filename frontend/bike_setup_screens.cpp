// The Bike Setup, Suspension and Gearing and Advanced Stability Setup screens.
#include "frontend/bike_setup_screens.h"

#include <cstdio>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/race_shared.h"
#include "core/console.h"
#include "race/race_state.h"
#include "frontend/list_chooser.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/net_hooks.h"
#include "frontend/rider_setup.h"
#include "frontend/variants.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_direct.h"

// Three menu screens edit the rider's setup through shared menu controls. Each screen has a draw
// function, a key function and an item table, and all three must agree on the item numbers,
// because menu_item is the only link between them. Key functions first move the selection, then
// pass the key to the selected control, and push setup changes to the locally simulated rider.
// Changes to the bike, name, number or appearance instead raise this flag, which
// report_identity_change clears once the player has left the screens where they are made.
int32_t identity_changed;

namespace {

// Distance from one row to the next: the item's height of 1 plus three borders. Rows go down the
// screen, so it is used negated.
const float row_step = 1.0f + 3.0f * item_border;
const float wide_width = 41.997f;
// Width of one of two side by side columns. The second starts 21.663 to the right of the first, so
// both end at 41.996, level with the wide rows.
const float column_width = 20.333f;

// A code of 0 matches nothing, not even a key of 0, so a binding left at zero cannot fire.
int is_key(uint32_t key, uint32_t code)
{
    return code != 0 && key == code;
}

// Enter, keypad Enter or a click on the choice itself open its list.
int opens_list(const menu_choice* choice, uint32_t key)
{
    return is_key(key, menu_keys.enter) || is_key(key, menu_keys.keypad_enter) ||
           (is_key(key, menu_keys.cursor_left) && mouse_in_rect(&choice->rect));
}

// The graphics list depends on the bike, so an index into the old list would mean something else
// in the new one; it goes back to 0. Both callers set bike_choice.index before calling.
void bike_changed()
{
    rebuild_bike_graphics_list();
    bike_texture_choice.index = 0;
    identity_changed = 1;
}

// ---- Bike Setup ----

menu_choice* const appearance_items[4] = {&rider_texture_choice, &head_texture_choice, &bike_texture_choice,
                                          &wheel_texture_choice};
// Runs parallel to appearance_items: the same index must give a choice and the title of its list.
const char* const appearance_titles[4] = {"Choose Riding Gear", "Choose Helmet", "Choose Bike Graphics",
                                          "Choose Wheel Graphics"};
// Items 10 to 14 of the screen, in this order. The first one, stability, has its own branch in
// bike_setup_key.
menu_slider* const bike_sliders[5] = {&stability_slider, &auto_clutch_rpms_slider, &brake_torque_slider,
                                      &rear_brake_torque_slider, &max_dab_speed_slider};
// Items 15 to 19, the left column from top to bottom.
menu_choice* const left_choices[5] = {&arcade_choice, &front_brake_choice, &rear_brake_choice,
                                      &stop_wheelies_choice, &auto_shift_choice};
// Items 20 to 24, the right column from top to bottom.
menu_choice* const right_choices[5] = {&auto_dab_choice, &sticky_dab_choice, &auto_align_choice,
                                       &reverse_steering_choice, &lean_indicator_choice};

// Items 0..24 in screen order.
hit_rect* const bike_setup_table[] = {
    &bike_setup_back_button.rect,   &suspension_setup_button.rect, &stability_setup_button.rect,
    &bike_choice.rect,              &name_field.rect,              &number_field.rect,
    &rider_texture_choice.rect,     &head_texture_choice.rect,     &bike_texture_choice.rect,
    &wheel_texture_choice.rect,     &stability_slider.rect,        &auto_clutch_rpms_slider.rect,
    &brake_torque_slider.rect,      &rear_brake_torque_slider.rect, &max_dab_speed_slider.rect,
    &arcade_choice.rect,            &front_brake_choice.rect,      &rear_brake_choice.rect,
    &stop_wheelies_choice.rect,     &auto_shift_choice.rect,       &auto_dab_choice.rect,
    &sticky_dab_choice.rect,        &auto_align_choice.rect,       &reverse_steering_choice.rect,
    &lean_indicator_choice.rect,    nullptr};
// The closing null pointer is not counted. Adding an item means changing the table, this count,
// and the item numbers in both draw_bike_setup and bike_setup_key.
const int32_t bike_setup_count = 25;

// ---- Suspension and Gearing ----

menu_slider* const suspension_sliders[20] = {
    &fork_compression_slider,      &fork_slow_compression_slider, &fork_rebound_slider,
    &fork_slow_rebound_slider,     &fork_spring_rate_slider,      &fork_preload_slider,
    &fork_oil_level_slider,        &shock_compression_slider,     &shock_slow_compression_slider,
    &shock_rebound_slider,         &shock_slow_rebound_slider,    &shock_spring_rate_slider,
    &shock_preload_slider,         &front_sprocket_slider,        &rear_sprocket_slider,
    &rider_yspring_slider,         &rider_ydamping_slider,        &rider_zspring_slider,
    &rider_zdamping_slider,        &rider_mass_distribution_slider};

// ---- Advanced Stability Setup ----

menu_slider* const stability_sliders[16] = {
    &leveling_slider,           &roll_damping_slider,         &roll_limit_angle_slider,
    &roll_limit_factor_slider,  &steering_damping_slider,     &steering_strength_slider,
    &max_steering_force_slider, &direct_steering_slider,      &slow_damping_speed_slider,
    &slow_damping_factor_slider, &land_damping_rampup_slider, &land_damping_falloff_slider,
    &land_damping_factor_slider, &full_lock_speed_slider,     &restricted_lock_speed_slider,
    &restricted_lock_slider};

// A Back button then the sliders: the item table of a slider screen.
template <int N>
hit_rect* const* slider_table(hit_rect* (&table)[N + 2], menu_button* back, menu_slider* const (&sliders)[N])
{
    // Back takes item 0 and slider i takes item i + 1, with a null pointer at the end; hence the N
    // + 2 places, 22 for 20 sliders.
    table[0] = &back->rect;
    for (int i = 0; i < N; i++) table[i + 1] = &sliders[i]->rect;
    table[N + 1] = nullptr;
    return table;
}

// The physical readout beside a Suspension and Gearing slider, "" for none.
void suspension_readout(const bike_info* bike, const menu_slider* slider, char* out, size_t size)
{
    out[0] = 0;
    // The spring, preload and oil level functions take the slider as a fraction, so 50 becomes
    // 0.5. The sprockets do not use it: their slider value is a number of teeth added to the
    // bike's own, so 13 teeth and a slider at 2 read "15.00 teeth".
    const float s = (float)(slider->value / 100.0);
    if (slider == &fork_spring_rate_slider)
        snprintf(out, size, "%.3f kg/mm", (double)bike_info_get_fork_spring_rate(bike, s));
    else if (slider == &fork_preload_slider)
        snprintf(out, size, "%.2f mm", (double)bike_info_get_fork_preload(bike, s));
    else if (slider == &fork_oil_level_slider)
        snprintf(out, size, "%.2f mm", (double)bike_info_get_fork_oil_level(bike, s));
    else if (slider == &shock_spring_rate_slider)
        snprintf(out, size, "%.2f kg/mm", (double)bike_info_get_shock_spring_rate(bike, s));
    else if (slider == &shock_preload_slider)
        snprintf(out, size, "%.2f mm", (double)bike_info_get_shock_preload(bike, s));
    else if (slider == &front_sprocket_slider)
        snprintf(out, size, "%.2f teeth", (double)bike_info_get_front_sprocket(bike) + slider->value);
    else if (slider == &rear_sprocket_slider)
        snprintf(out, size, "%.2f teeth", (double)bike_info_get_rear_sprocket(bike) + slider->value);
}

// The slider screens' keys: the slider's handler, then the mechanic's rule.
template <int N>
void slider_screen_key(uint32_t key, menu_button* back, menu_slider* const (&sliders)[N])
{
    // The count is the sliders plus Back. The selection moves first, so the rest of the function
    // works on the item the key has just led to.
    move_menu_item(key, N + 1);
    if (menu_item == 0) {
        if (menu_key_activates(back, key))
            open_menu_screen(menu_parent_screen(menu_screen));
        return;
    }
    // Item 0 has returned above, so the index is at least 0; item 1 is the first slider.
    handle_slider_key(sliders[menu_item - 1], key);
    apply_setup_to_local_rider();
}

} // namespace

void pick_bike(int32_t index)
{
    // Also the callback of the bike list. Picking the current bike again changes nothing, which
    // keeps the chosen bike graphics; an index outside the list is ignored.
    if (index == bike_choice.index || index < 0 || index >= bike_choice.count)
        return;
    bike_choice.index = index;
    bike_changed();
}

// The player's own slot, whichever rider is watched: the server's slot for
// this client online, else the one slot simulated from the local controls.
static int32_t local_rider_slot()
{
    if (race_status.online)
        return race_status.local_slot;
    // Offline the first occupied slot of the simulated kind is taken. With none, for instance when
    // no rider is loaded, the result is -1.
    for (int32_t slot = 0; slot < RIDER_SLOTS; slot++)
        if (race.riders[slot] && race.slot_kinds[slot] == SLOT_SIMULATED)
            return slot;
    return -1;
}

// Finds the player's own rider and hands it the setup. The slot is checked again in full because
// the online one comes straight from race_status, without a test of its range, its rider or its
// kind.
void apply_setup_to_local_rider()
{
    const int32_t slot = local_rider_slot();
    if (slot < 0 || slot >= RIDER_SLOTS || !race.riders[slot] || race.slot_kinds[slot] != SLOT_SIMULATED)
        return;
    apply_setup_if_stopped(race.riders[slot]);
}

// Online, the network client's own step sends the identity text (it waits
// for the same screens to close); offline the player is told it went nowhere.
void report_identity_change()
{
    // The list chooser counts as part of Bike Setup, since it is opened from there. Waiting for
    // both to close turns any number of edits into one report.
    if (!identity_changed || menu_screen == screen_bike_setup || menu_screen == screen_list_chooser)
        return;
    // Cleared before the branch, so an offline change is reported once and not on every later
    // call.
    identity_changed = 0;
    if (net_hooks.connected())
        net_hooks.mark_setup_changed();
    else
        console_print("Not connected to server");
}

// Lays the items out with one pen that each move shifts by an offset. The numbers compared with
// menu_item decide which item is highlighted and must follow the order of bike_setup_table.
void draw_bike_setup()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Bike Setup", &bike_setup_back_button, &pen, &scale);
    // Remembered because moves are relative: after the right-hand fields, left + 0.33 - pen.x is
    // the offset that brings the pen back to the left side.
    const float left = pen.x;
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_item(&suspension_setup_button, menu_item == 1, &pen, &scale, item_width, 0.5f);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_item(&stability_setup_button, menu_item == 2, &pen, &scale, item_width, 0.5f);

    // Bike, Name and Number beside the two buttons.
    menu_move_pen(&pen, &scale, 21.993f, 0.875f);
    draw_menu_choice(&bike_choice, menu_item == 3, &pen, &scale, column_width, 0.0f, 0.33f);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_text_field(&name_field, menu_item == 4, &pen, &scale, column_width, 0.0f, 0.33f);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_text_field(&number_field, menu_item == 5, &pen, &scale, column_width, 0.0f, 0.33f);

    // The four appearance choices across the screen.
    menu_move_pen(&pen, &scale, left + 0.33f - pen.x, -1.875f);
    // The move above has already placed the first row, so only the later ones step down.
    for (int i = 0; i < 4; i++) {
        if (i)
            menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_choice(appearance_items[i], menu_item == 6 + i, &pen, &scale, wide_width, 0.0f, 0.33f);
    }
    menu_move_pen(&pen, &scale, 0.0f, -0.5f);
    for (int i = 0; i < 5; i++) {
        menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_slider(bike_sliders[i], menu_item == 10 + i, &pen, &scale, wide_width, 0.0f, 0.5f);
    }
    menu_move_pen(&pen, &scale, 0.0f, -0.5f);
    // The pen now stands one row above the first choice, as both column loops step down before
    // drawing. Saving it lets the right column start at the same height.
    const menu_pen column = pen;
    for (int i = 0; i < 5; i++) {
        menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_choice(left_choices[i], menu_item == 15 + i, &pen, &scale, column_width, 0.0f, 0.67f);
    }
    // Undoes the five rows of the left column and moves 21.663 to the right of its edge.
    menu_move_pen(&pen, &scale, column.x + 21.663f - pen.x, column.y - pen.y);
    for (int i = 0; i < 5; i++) {
        menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_choice(right_choices[i], menu_item == 20 + i, &pen, &scale, column_width, 0.0f, 0.67f);
    }
    end_standard_frame(&pen, &scale);
}

void bike_setup_key(uint32_t key)
{
    // The tests below run in rising item order and each one returns, so every range relies on the
    // lower items having been dealt with.
    move_menu_item(key, bike_setup_count);
    const int32_t item = menu_item;
    if (item <= 2) {
        // Indexed by item: Back leads to the parent screen, items 1 and 2 to the two slider
        // screens.
        const int32_t opens[3] = {menu_parent_screen(screen_bike_setup), screen_suspension, screen_stability};
        menu_button* const buttons[3] = {&bike_setup_back_button, &suspension_setup_button, &stability_setup_button};
        if (menu_key_activates(buttons[item], key))
            open_menu_screen(opens[item]);
        return;
    }
    if (item == 3) {
        // Opening the list comes before the ordinary choice handling, so the same key press does
        // not also step the choice. The chooser reports back through pick_bike.
        if (opens_list(&bike_choice, key)) {
            open_list_chooser("Choose Bike", &bike_choice, pick_bike);
            return;
        }
        // The index is compared before and after, so a key that leaves the bike alone does not
        // reset its graphics.
        const int32_t before = bike_choice.index;
        handle_choice_key(&bike_choice, key);
        if (bike_choice.index != before)
            bike_changed();
        return;
    }
    if (item == 4 || item == 5) {
        handle_text_field_key(item == 4 ? &name_field : &number_field, key);
        identity_changed = 1;
        return;
    }
    if (item <= 9) {
        // Item 8, for example, is appearance_items[2], the bike graphics, with the title "Choose
        // Bike Graphics".
        menu_choice* choice = appearance_items[item - 6];
        if (opens_list(choice, key))
            open_list_chooser(appearance_titles[item - 6], choice, pick_option);
        else
            handle_choice_key(choice, key);
        identity_changed = 1;
        return;
    }
    if (item == 10) {
        // A shortcut from the single stability slider to the screen with the detailed ones.
        if (key == '*') {
            open_menu_screen(screen_stability);
            return;
        }
        // Whole numbers are compared: going from 50.2 to 50.8 does not call apply_stability, going
        // from 50.8 to 51.1 does. The rider is given the setup in either case.
        const int before = (int)stability_slider.value;
        handle_slider_key(&stability_slider, key);
        if ((int)stability_slider.value != before)
            apply_stability((int)stability_slider.value);
        apply_setup_to_local_rider();
        return;
    }
    if (item <= 14) {
        handle_slider_key(bike_sliders[item - 10], key);
        apply_setup_to_local_rider();
        return;
    }
    // Items 15 to 24 remain. Item 17 is left_choices[2], the rear brake, and item 22 is
    // right_choices[2], auto align.
    menu_choice* choice = item < 20 ? left_choices[item - 15] : right_choices[item - 20];
    handle_choice_key(choice, key);
    // Sticky Sit/Dab, Reversed Steering and the Lean Indicator are read where
    // they are used; the others are part of the bike's setup.
    if (choice != &sticky_dab_choice && choice != &reverse_steering_choice && choice != &lean_indicator_choice)
        apply_setup_to_local_rider();
}

hit_rect* const* bike_setup_items()
{
    return bike_setup_table;
}

void draw_suspension_setup()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Suspension and Gearing", &suspension_back_button, &pen, &scale);
    // The standard frame is closed with only its title and Back button; the sliders go into a
    // second layout with its own pen and scale, closed by end_layout.
    end_standard_frame(&pen, &scale);

    begin_menu_layout(40.0f, 0.0f, -1.125f, &pen, &scale);
    // With no entry for the chosen bike the sliders are still drawn, just without their readouts.
    const bike_info* bike = bike_info_lookup(choice_text(&bike_choice));
    menu_move_pen(&pen, &scale, 0.0f, -6.094f);
    for (int i = 0; i < 20; i++) {
        const int item = i + 1;
        if (i)
            menu_move_pen(&pen, &scale, 0.0f, -row_step);
        // Extra space before an item that begins a new group: the shock at 8, the sprockets at 14,
        // the rider's y and z pairs at 16 and 18, and mass distribution at 20.
        if (item == 8 || item == 14 || item == 16 || item == 18 || item == 20)
            menu_move_pen(&pen, &scale, 0.0f, -0.5f);
        draw_menu_slider(suspension_sliders[i], menu_item == item, &pen, &scale, 52.663f, 0.0f, 0.5f);
        char readout[64];
        if (bike) {
            suspension_readout(bike, suspension_sliders[i], readout, sizeof readout);
            if (readout[0]) {
                // On a dark plate of its own: the bar under it is light where
                // it is filled and dark where it is not, and no one colour of
                // text reads on both.
                const float middle = (20.998f + 52.663f) / 2, half = text_width(readout) / 2 + 0.25f;
                // The plate has to be drawn before its text. It is as wide as the text plus 0.25
                // on either side: a readout 10 wide, centred at 36.83, gets a plate from about
                // 31.58 to 42.08.
                draw_filled_rect(0.0f, 0.0f, 0.0f, 0.8f, middle - half, 0.92f, middle + half, 0.08f);
                draw_text_centred(0.9f, 0.9f, 0.9f, 1.0f, 20.998f, 52.663f, readout);
            }
        }
    }
    end_layout();
}

void suspension_setup_key(uint32_t key)
{
    // The number of sliders is deduced from the array, so the selection runs over 21 items here.
    slider_screen_key(key, &suspension_back_button, suspension_sliders);
}

hit_rect* const* suspension_setup_items()
{
    // Static because the caller receives a pointer to it after this function has returned. Each
    // call fills in the same pointers again.
    static hit_rect* table[22];
    return slider_table<20>(table, &suspension_back_button, suspension_sliders);
}

void draw_stability_setup()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Advanced Stability Setup", &stability_back_button, &pen, &scale);
    menu_move_pen(&pen, &scale, 0.0f, -2.875f);
    // Slider i is item i + 1, as in slider_table, since Back is item 0.
    for (int i = 0; i < 16; i++) {
        if (i)
            menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_slider(stability_sliders[i], menu_item == i + 1, &pen, &scale, wide_width, 0.0f, 0.5f);
    }
    end_standard_frame(&pen, &scale);
}

void stability_setup_key(uint32_t key)
{
    slider_screen_key(key, &stability_back_button, stability_sliders);
}

hit_rect* const* stability_setup_items()
{
    // Sixteen sliders, Back and the closing null pointer; the size must change with
    // stability_sliders, or the call does not compile.
    static hit_rect* table[18];
    return slider_table<16>(table, &stability_back_button, stability_sliders);
}
