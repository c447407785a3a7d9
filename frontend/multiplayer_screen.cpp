// The Multiplayer screen.
#include "frontend/multiplayer_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bike/race_shared.h"
#include "core/console.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/net_hooks.h"
#include "frontend/presets.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_direct.h"

namespace {

// Lays out four selectable items, sends keys to the selected one and turns presses into calls on
// the net_hooks table. The connection is asked for afresh on every draw and press, so the connect
// button's label and action, and whether the rider table shows, follow the hooks' current answers.
// menu_item ties drawing to key handling, and server_browse_position carries the place in the
// server history from one key press to the next.
const float row_step = 1.0f + 3.0f * item_border;

// The order must match the item numbers used in the drawing and key code: 0 Back, 1 connect, 2
// restart, 3 the Server field.
hit_rect* const multiplayer_table[] = {&multiplayer_back_button.rect, &connect_button.rect,
                                       &request_restart_button.rect, &server_field.rect, nullptr};

// connected() is tested first because the connection state only has meaning while the socket is
// open.
int racing_online()
{
    return net_hooks.connected() && net_hooks.connection_state() == net_racing;
}

// Works in the caller's current matrix and moves it down by 1 for each listed rider without
// restoring it: after three riders the origin is 3 lower.
void draw_rider_table()
{
    draw_filled_rect(0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 1.0f, 39.5f, 0.0f);
    struct column {
        const char* title;
        float x0, x1;
    };
    const column columns[5] = {{"Slot", 0.5f, 4.0f}, {"Ping", 4.0f, 8.0f}, {"No.", 8.0f, 12.0f},
                               {"Bike", 12.0f, 20.0f}, {"Name", 20.0f, 39.5f}};
    for (const column& c : columns) draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, 1.0f, c.x0, c.x1, c.title);
    int32_t line = 0;
    for (int32_t slot = 0; slot < RIDER_SLOTS; slot++) {
        const int32_t code = net_hooks.server_grid_code(slot);
        if (code != 1 && code != 5)
            continue;
        // Comes after the skip, so empty slots leave no gap. The stripe below likewise counts
        // listed rows rather than slots, shading the second, fourth and so on.
        qzglTranslatef(0.0f, -1.0f, 0.0f);
        if (line++ & 1)
            draw_filled_rect(1.0f, 1.0f, 1.0f, 0.25f, 0.5f, 1.0f, 39.5f, 0.0f);
        const char *number = "", *bike = "", *name = "";
        net_hooks.slot_description(slot, &number, &bike, &name);
        char text[32];
        snprintf(text, sizeof text, "%d", slot);
        draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 4.0f, text);
        // Tics become whole milliseconds, cut off rather than rounded: 16 tics of 0.0078125 s show
        // as 125.
        snprintf(text, sizeof text, "%d", (int)(net_hooks.rider_ping_tics(slot) * 1000.0 * race.tic_length));
        draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, 1.0f, 4.0f, 8.0f, text);
        draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, 1.0f, 8.0f, 12.0f, number ? number : "");
        draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, 1.0f, 12.0f, 20.0f, bike ? bike : "");
        qzglPushMatrix();
        qzglTranslatef(20.0f, 0.0f, 0.0f);
        draw_text_shadowed(1.0f, 1.0f, 1.0f, 1.0f, name ? name : "");
        qzglPopMatrix();
    }
}

// Acts on the connection as it is at the press. Going online only records the target and sets
// loop.connect_target; the contact itself is left to the network step.
void press_connect()
{
    if (!net_hooks.connected()) {
        if (!net_hooks.client_ready()) {
            show_menu_notice("The network client is not available yet");
            return;
        }
        remember_server_name();
        net_hooks.set_connect_target(server_field.text);
        loop.connect_target = 1;
        menu_item = 0;
        close_menus();
        return;
    }
    // While still contacting, the connection is simply reset here; in any later state the server
    // is asked to let the client go.
    if (net_hooks.connection_state() == net_contacting) {
        console_print("Disconnected\n");
        net_hooks.reset();
    } else {
        net_hooks.request_close();
    }
}

void copy_history_entry(int32_t position)
{
    set_text_field(&server_field, server_name_history[position]);
}

} // namespace

// Position -1 means not browsing and 0 is the newest entry. With history A, B and then empty
// entries, and A in the field, Page Up gives B, and another stays on B. Page Down then gives A,
// and one more returns to -1, leaving A in the field. Text typed before browsing is overwritten,
// not kept.
void browse_server_history(int32_t step)
{
    int32_t& position = server_browse_position;
    if (step > 0) {
        const int32_t was = position;
        position = std::min(position + 1, server_history_entries - 1);
        // The newest entry is what the field already shows: the first Page
        // Up shows the one before it.
        if (was == -1 && server_name_history[0][0] && strcmp(server_name_history[0], server_field.text) == 0)
            position = 1;
        if (!server_name_history[position][0])
            position--;
        else
            copy_history_entry(position);
    } else if (step < 0) {
        if (position == 0) {
            position = -1;
        } else if (position > 0) {
            position--;
            copy_history_entry(position);
        }
    }
    // A recalled name can be shorter than the one it replaces: a cursor at 12 goes back to 8 for a
    // name of 8 characters.
    const int32_t length = (int32_t)strlen(server_field.text);
    if (server_field.cursor > length)
        server_field.cursor = length;
}

void draw_multiplayer_screen()
{
    connect_button.label = net_hooks.connected() ? "Disconnect" : "Connect";
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Multiplayer", &multiplayer_back_button, &pen, &scale);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_item(&connect_button, menu_item == 1, &pen, &scale, item_width, 0.5f);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_item(&request_restart_button, menu_item == 2, &pen, &scale, item_width, 0.5f);
    menu_move_pen(&pen, &scale, 5.333f, -2.875f);
    draw_menu_text_field(&server_field, menu_item == 3, &pen, &scale, 32.0f, 0.0f, 0.1875f);
    menu_move_pen(&pen, &scale, 16.0f, -1.875f);
    if (racing_online()) {
        // Brings the pen back left for the wide table: the sideways moves since the restart button
        // add up to 5.333 + 16 - 20 = 1.333.
        menu_move_pen(&pen, &scale, -20.0f, -0.5f);
        draw_rider_table();
    }
    end_standard_frame(&pen, &scale);
}

void multiplayer_screen_key(uint32_t key)
{
    // The selection moves before the switch, so a key that moves onto an item is also passed to
    // that item.
    move_menu_item(key, 4);
    switch (menu_item) {
    case 0:
        if (menu_key_activates(&multiplayer_back_button, key))
            open_menu_screen(menu_parent_screen(screen_multiplayer));
        return;
    case 1:
        if (menu_key_activates(&connect_button, key))
            press_connect();
        return;
    case 2:
        if (!menu_key_activates(&request_restart_button, key))
            return;
        // The menus close either way; the request goes out only while racing on a server.
        if (racing_online())
            net_hooks.send_restart_request();
        menu_item = 0;
        close_menus();
        return;
    default:
        // A page key code of 0 counts as unset, so it can't match an input code of 0 and start
        // browsing.
        if (menu_keys.page_up && key == menu_keys.page_up)
            browse_server_history(1);
        else if (menu_keys.page_down && key == menu_keys.page_down)
            browse_server_history(-1);
        else
            handle_text_field_key(&server_field, key);
        return;
    }
}

hit_rect* const* multiplayer_screen_items()
{
    return multiplayer_table;
}
