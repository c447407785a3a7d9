/*
 * Routes each event to the first taker in a fixed chain: close request, running binding capture,
 * Esc, open menu, game keys. The held-key rows and the mouse button are updated ahead of that
 * chain, so a release gets through whoever takes the event. Both entry points share menu_screen,
 * key_swallow and the remembered screen: when an event finds another screen open than the last one
 * did, key_swallow is set and menu keys are held back. The mouse step renews the remembered
 * screen, which is why it has to run before the frame's events.
 */
#include "frontend/input_dispatch.h"

#include <ode/ode.h>

#include "bike/bike_assembly.h"
#include "bike/ground_contacts.h"
#include "bike/race_shared.h"
#include "frontend/bindings.h"
#include "frontend/cameras.h"
#include "frontend/control_table.h"
#include "frontend/frame_timing.h"
#include "frontend/editor_hooks.h"
#include "frontend/binding_capture.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/net_hooks.h"
#include "frontend/screenshot.h"
#include "frontend/settings.h"
#include "frontend/widgets.h"
#include "platform/input_codes.h"
#include "race/demo_playback.h"
#include "race/race_state.h"
#include "race/race_tic.h"
#include "race/standings.h"
#include "race/track_cameras.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"

namespace {

const uint32_t typed_tab = 9;
const int32_t console_screen = 16;
// Leaving the editor lifts each rider at most this many steps of 0.25 ft
// (256 ft): ground it cannot clear must not hang the program.
const int32_t max_lift_steps = 1024;

// The value of menu_screen when the last event arrived or the last mouse step ended; -1 means no
// menu.
int32_t screen_before_previous_event = -1;
int32_t last_hover_x = -1, last_hover_y = -1;

int is_pressed_binding(int binding, uint32_t code, int32_t pressed)
{
    // A key code of 0 marks an unbound control and matches nothing, not even an event with code 0.
    const uint32_t key = control_bindings[binding].key_code;
    return pressed && key != 0 && key == code;
}

int track_loaded()
{
    return track_folder[0] != 0;
}

void lift_riders_clear_of_ground()
{
    for (int32_t slot = 0; slot < RIDER_SLOTS; slot++) {
        rider_slot* rider = race.riders[slot];
        if (!rider)
            continue;
        // Contact is tested with the rider raised by 0.125 ft, and the same amount is taken off
        // afterwards, so a wheel resting lightly on the ground does not cause a lift. A rider who
        // comes clear at 0.3 ft is tested at 0.125 and 0.375 and ends up 0.25 ft higher.
        translate_rider(rider, 0.0f, 0.125f, 0.0f);
        for (int32_t step = 0; step < max_lift_steps && rider_ground_contacts(rider); step++) {
            translate_rider(rider, 0.0f, 0.25f, 0.0f);
            // Emptied after every step so that contact joints do not pile up over a long lift; the
            // call after the loop clears what the last tests left.
            if (race.contact_group)
                dJointGroupEmpty(race.contact_group);
        }
        translate_rider(rider, 0.0f, -0.125f, 0.0f);
    }
    if (race.contact_group)
        dJointGroupEmpty(race.contact_group);
}

void cycle_view_state()
{
    switch (view_state) {
    case view_editor:
        // The terrain's background work is finished before the lift tests riders against the
        // ground.
        if (track_loaded())
            terrain_finish_background(&track_terrain);
        lift_riders_clear_of_ground();
        view_state = view_third_person;
        break;
    case view_third_person:
        view_state = view_trackside;
        break;
    case view_first_person:
        // First person closes the circle: third person, trackside, first person, then the editor
        // if enabled, else third person again.
        view_state = loop.editor_enabled ? view_editor : view_third_person;
        break;
    default:
        view_state = view_first_person;
        break;
    }
}

void change_viewed_rider(int32_t step)
{
    if (standings_count <= 0)
        return;
    const int warm_up = net_hooks.connected() && net_hooks.grid_position() == WARM_UP_POSITION;
    // While local_flag is set the view stays where it is, unless spying or waiting in an online
    // warm-up.
    if (local_flag && !spy_mode && !warm_up)
        return;
    race.viewed_slot = standings_neighbour(race.viewed_slot, step);
}


// The game keys; the first that applies uses the event up.
void game_keys(uint32_t code, int32_t pressed)
{
    // The editor gets the first look at its keys, and chat cannot be opened from it. In the title
    // view chat is the only game key that works.
    if (view_state == view_editor) {
        if (editor_uses_key(code, pressed))
            return;
    } else {
        if (is_pressed_binding(binding_chat, code, pressed)) {
            menu_screen = console_screen;
            menu_item = 0;
            return;
        }
        if (view_state == view_title)
            return;
    }
    if (is_pressed_binding(binding_pause, code, pressed)) {
        if (!loop.connect_target) // online the race clock is the server's
            paused = !paused;
        return;
    }
    // Outside a pause the step key is not used up and goes on to the tests below.
    if (paused && is_pressed_binding(binding_step, code, pressed)) {
        simulate_tic();
        return;
    }
    if (pressed && code == typed_tab) {
        cycle_view_state();
        return;
    }
    if (is_pressed_binding(binding_rewind, code, pressed)) {
        seek_demo_playback(-1.0f);
        return;
    }
    if (is_pressed_binding(binding_skip, code, pressed)) {
        seek_demo_playback(1.0f);
        return;
    }
    if (is_pressed_binding(binding_previous_bike, code, pressed)) {
        change_viewed_rider(-1);
        return;
    }
    if (is_pressed_binding(binding_next_bike, code, pressed)) {
        change_viewed_rider(1);
        return;
    }
    if (is_pressed_binding(binding_screenshot, code, pressed) && view_state != view_editor) {
        request_screenshot();
        return;
    }
    // Digits come last, so a digit bound to one of the actions above does that instead of choosing
    // a camera.
    if (pressed && code >= '0' && code <= '9')
        select_camera_by_digit((int32_t)(code - '0'));
}

} // namespace

int32_t standings_neighbour(int32_t viewed, int32_t step)
{
    const int32_t count = standings_count;
    if (count <= 0)
        return viewed;
    // From past the end, either step is clamped to the last row: with 5 rows, -1 gives row 4, and
    // +1 gives 6, cut to 4. Listed riders stop at the ends without wrapping.
    int32_t row = count; // not in the standings: after the last row
    for (int32_t i = 0; i < count; i++)
        if (standings[i].slot == viewed) {
            row = i;
            break;
        }
    row += step;
    if (row < 0)
        row = 0;
    if (row > count - 1)
        row = count - 1;
    return standings[row].slot;
}

void dispatch_input_event(uint32_t code, int32_t pressed)
{
    if (code == input_code_close) {
        quit_requested = 1;
        return;
    }
    // A screen changed by the previous event must not take keys meant for
    // the screen that was open then.
    if (menu_screen != screen_before_previous_event)
        key_swallow = 1;
    // Stored before the event is handled, so that a screen change it makes is noticed at the next
    // event.
    screen_before_previous_event = menu_screen;

    // A key pressed for the binding capture is not the rider's; releases
    // still let go of what is held.
    if (!(pressed && binding_capture_running()))
        set_key_rows(code, pressed);
    if (menu_keys.cursor_left && code == menu_keys.cursor_left)
        mouse_left_held = pressed;

    // The capture takes presses only; releases still reach the game keys when no menu is open.
    if (binding_capture_running()) {
        if (pressed)
            binding_capture_key(code);
        else if (menu_screen == -1)
            game_keys(code, pressed);
        return;
    }
    if (menu_keys.esc && code == menu_keys.esc) {
        if (pressed) {
            menu_screen = menu_screen == -1 ? 0 : -1;
            menu_item = 0;
            // The press that opens the menu is also handed to it. The press that closes it falls
            // through to the game keys.
            if (menu_screen != -1) {
                if (!key_swallow)
                    menu_key(code);
                return;
            }
        } else if (menu_screen != -1) {
            return;
        }
        game_keys(code, pressed);
        return;
    }
    if (menu_screen != -1) {
        if (pressed) {
            if (!key_swallow)
                menu_key(code);
            // With no track loaded there is nothing to view, so a menu key press ends in the title
            // view.
            if (!track_loaded())
                view_state = view_title;
        }
        return;
    }
    game_keys(code, pressed);
}

void menu_mouse_motion(int32_t x, int32_t y, int32_t previous_x, int32_t previous_y)
{
    if (menu_screen != -1) {
        if (mouse_left_held) {
            // Dragging repeats the drag code only when the pointer has moved, so a button held
            // still changes nothing.
            if ((x != previous_x || y != previous_y) && !key_swallow)
                menu_key(menu_drag_code);
        } else if (!binding_capture_running() && (x != last_hover_x || y != last_hover_y)) {
            // Remembering the point lets a resting pointer leave alone a selection made with the
            // keyboard.
            last_hover_x = x;
            last_hover_y = y;
            const int item = find_rect_under_mouse(open_screen_item_table());
            if (item >= 0)
                menu_item = item;
        }
    }
    // A screen changed by a drag or between frames thus does not count as a change at the next
    // event.
    screen_before_previous_event = menu_screen;
}
