// The New Race, Time Trial and Playback Race screens and their starts.
#include "frontend/race_setup_screens.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "frontend/editor_hooks.h"
#include "frontend/frame_timing.h"
#include "frontend/list_chooser.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/net_hooks.h"
#include "frontend/program.h"
#include "frontend/race_start.h"
#include "frontend/start_lists.h"
#include "frontend/track_choice.h"
#include "race/demo_file.h"
#include "race/track_load.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"

int32_t offline_race_grid[RIDER_SLOTS];
const char* demo_play_name;
int32_t demo_page;

namespace {

const float row_step = 1.0f + 3.0f * item_border;
const float wide_width = 41.997f;
const char* const default_demo_name = "@demos/default.qzdemo";

// New Race items 0..6, then the gates.
const int32_t new_race_gate_item = 7;
// One past the last item number. With 40 gates the items run from 0 to 46, and the drawing, the
// key handler and the rectangle list must all use this numbering.
const int32_t new_race_item_count = new_race_gate_item + gate_count;

// Playback Race items.
const int32_t playback_mode_item = 1, playback_prev_item = 2, playback_first_row = 3, playback_next_item = 23;

// Turns a key into a list step: 1 down, -1 up, 0 for other keys. A key code of 0 counts as
// unassigned and is never matched.
int32_t step_of(uint32_t key)
{
    if (menu_keys.down && key == menu_keys.down)
        return 1;
    if (menu_keys.up && key == menu_keys.up)
        return -1;
    return 0;
}

// Every start: the menus close, a race server is left and the network
// client starts afresh; the loader takes the chosen track and the player.
void leave_menus_for_race()
{
    // The disconnect is sent before the reset because it needs the connection that the reset
    // clears. The settings go to the loader last, so callers must run this before
    // reset_and_load_track.
    close_menus();
    if (net_hooks.connected())
        net_hooks.send_disconnect();
    net_hooks.reset();
    hand_settings_to_track_loader();
}

void back_to_parent(const menu_button* back, uint32_t key)
{
    if (menu_key_activates(back, key))
        open_menu_screen(menu_parent_screen(menu_screen));
}

void start_time_trial()
{
    // Asked before anything changes: on a refusal the menu stays open and the network connection
    // is untouched.
    if (!may_leave_edited_track(track_choice.index))
        return;
    leave_menus_for_race();
    // A time trial has no start grid, no recording and no time limit; 1000 stands in the place
    // where start_new_race passes its laps.
    reset_and_load_track(nullptr, 0, 0, 0, 1000, robot_skill_choice.index);
}

void play_demo_row(int32_t row)
{
    // Pages hold 20 demos, so row 3 of page 2 is list entry 43. An index past the list's end
    // returns before any state is touched.
    const int32_t d = demo_page * 20 + row;
    if (d < 0 || d >= demo_list_count)
        return;
    demo_play_name = demo_list[d].name;
    // In playback-only mode the grid stays all zero, so no place is given to the player; racing
    // against the demo fills one in.
    int32_t grid[RIDER_SLOTS] = {};
    const int race_against = playback_mode_choice.index == 1;
    if (race_against)
        race_against_grid(grid);
    const int record = playback_record_flag(race_against, demo_play_name, record_demo_choice.index);
    leave_menus_for_race();
    // The loader finds the demo through this pointer during the reset. Both names are cleared
    // afterwards so that the next race started doesn't play the demo again.
    demo.playback_file = demo_play_name;
    reset_and_load_track(grid, 1, record, 0, 10, robot_skill_choice.index);
    demo.playback_file = nullptr;
    demo_play_name = nullptr;
}

} // namespace

void rotate_start_grid(int32_t n)
{
    int32_t rotated[RIDER_SLOTS];
    // The remainder of a negative n is negative in C++, so the slot count is added and the
    // remainder taken again: with 160 slots, -1 becomes 159, which moves each entry one place
    // back.
    const int32_t shift = ((n % RIDER_SLOTS) + RIDER_SLOTS) % RIDER_SLOTS;
    // The entries go to a second array because moving them in place would overwrite some that are
    // still to be read.
    for (int32_t i = 0; i < RIDER_SLOTS; i++) rotated[(i + shift) % RIDER_SLOTS] = offline_race_grid[i];
    memcpy(offline_race_grid, rotated, sizeof rotated);
}

void race_against_grid(int32_t grid[RIDER_SLOTS])
{
    for (int32_t s = 0; s < RIDER_SLOTS; s++) grid[s] = 0;
    // Place 0 stands when no gate holds code 1. Robots chosen at the gates are ignored here, and
    // later gates with code 1 as well.
    int32_t place = 0;
    for (int32_t g = 0; g < gate_count; g++)
        if (gate_choices[g].index == 1) {
            place = g;
            break;
        }
    grid[place] = 1;
}

int32_t race_tics_of_minutes(double minutes)
{
    // The result is cut to whole tics. With a tic of 1/128 s, 2.5 minutes are 150 s or 19200 tics.
    return (int32_t)(60.0 * minutes / tic_seconds);
}

int playback_record_flag(int race_against, const char* demo_name, int record_choice)
{
    if (!race_against)
        return 0;
    // The message appears only when recording was asked for. The name is tested for null before
    // strcmp reads it.
    if (record_choice && demo_name && strcmp(demo_name, default_demo_name) == 0) {
        console_print("Can't record and play from same file - recording disabled");
        return 0;
    }
    return record_choice;
}

void fill_demo_page(int32_t page)
{
    // The clamp lets the page buttons pass demo_page - 1 or + 1 unchecked: before the first page
    // or past the last one the page simply stays.
    demo_page = std::clamp(page, 0, last_list_page(demo_list_count));
    for (int32_t k = 0; k < 20; k++) {
        const int32_t d = demo_page * 20 + k;
        menu_button& row = demo_page_rows[k];
        // With 45 demos, page 2 fills rows 0 to 4 and the other rows get a null label. Their
        // rectangles are cleared so that the area of a row from the previous page can't still be
        // hit by the mouse.
        row.label = d < demo_list_count ? demo_list[d].label : nullptr;
        if (!row.label)
            clear_hit_rect(&row.rect);
    }
}

void open_track_chooser(uint32_t key)
{
    // A click opens it only on the choice itself, like a button.
    const int opens = (menu_keys.enter && key == menu_keys.enter) ||
                      (menu_keys.keypad_enter && key == menu_keys.keypad_enter) ||
                      (menu_keys.cursor_left && key == menu_keys.cursor_left && mouse_in_rect(&track_choice.rect));
    // pick_option is handed over for the chooser to apply the selected track; keys that don't open
    // it go to the ordinary choice handling.
    if (opens)
        open_list_chooser("Choose Track", &track_choice, pick_option);
    else
        handle_choice_key(&track_choice, key);
}

void start_new_race()
{
    if (!may_leave_edited_track(track_choice.index))
        return;
    // The grid is rebuilt from the gate choices at each start, so changes made on the screen since
    // the last race count.
    starting_line_grid(offline_race_grid);
    leave_menus_for_race();
    reset_and_load_track(offline_race_grid, 0, record_demo_choice.index, race_tics_of_minutes(minutes_slider.value),
                         (int32_t)laps_slider.value, robot_skill_choice.index);
    // The next race starts from rotated places.
    rotate_start_grid(start_options.rotate_lineup);
    // The rotated places are copied back into the gate choices, since the next start rebuilds the
    // grid from those and would otherwise lose the rotation. A code outside a gate's options
    // becomes 0.
    for (int32_t g = 0; g < gate_count; g++) {
        const int32_t code = offline_race_grid[g];
        gate_choices[g].index = code >= 0 && code < gate_choices[g].count ? code : 0;
    }
}

// ---- New Race ----

void draw_new_race_screen()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("New Race", &new_race_back_button, &pen, &scale);
    // Pen moves are relative, so Back's position is kept: subtracting the current pen from it
    // below gives a move to an absolute place.
    const menu_pen back = pen;
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_start_button(&new_race_start_button, menu_item == 1, &pen, &scale, item_width);

    // The second column starts level with Back.
    menu_move_pen(&pen, &scale, back.x + item_width + 0.5f - pen.x, back.y - pen.y);
    const float width = 27.167f, split = 0.375f;
    draw_menu_choice(&track_choice, menu_item == 2, &pen, &scale, width, 0.0f, split);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_choice(&record_demo_choice, menu_item == 3, &pen, &scale, width, 0.0f, split);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_choice(&robot_skill_choice, menu_item == 4, &pen, &scale, width, 0.0f, split);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_slider(&minutes_slider, menu_item == 5, &pen, &scale, width, 0.0f, split);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_slider(&laps_slider, menu_item == 6, &pen, &scale, width, 0.0f, split);
    end_standard_frame(&pen, &scale);

    // The starting line: gates 1 to 20 down the left, 21 to 40 on the right.
    begin_menu_layout(42.0f, 4.667f, -13.5f, &pen, &scale);
    const menu_pen first = pen;
    for (int32_t g = 0; g < gate_count; g++) {
        // Gate index 20 starts the second column, 28 units to the right and level with the first
        // gate. The first gate needs no move.
        if (g == 20)
            menu_move_pen(&pen, &scale, first.x + 28.0f - pen.x, first.y - pen.y);
        else if (g)
            menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_choice(&gate_choices[g], menu_item == new_race_gate_item + g, &pen, &scale, 18.667f, 0.0f, 0.33f);
    }
    end_layout();
}

void new_race_key(uint32_t key)
{
    // The selection moves first, so the switch acts on the item that is selected after the key.
    move_menu_item(key, new_race_item_count);
    switch (menu_item) {
    case 0: back_to_parent(&new_race_back_button, key); break;
    case 1:
        if (menu_key_activates(&new_race_start_button, key))
            start_new_race();
        break;
    case 2: open_track_chooser(key); break;
    case 3: handle_choice_key(&record_demo_choice, key); break;
    case 4: handle_choice_key(&robot_skill_choice, key); break;
    case 5: handle_slider_key(&minutes_slider, key); break;
    case 6: handle_slider_key(&laps_slider, key); break;
    // Items from 7 on are gates: item 12 is gate_choices[5], which is Gate 6.
    default: handle_choice_key(&gate_choices[menu_item - new_race_gate_item], key); break;
    }
}

hit_rect* const* new_race_items()
{
    // Static because the caller keeps using the returned pointer after the call. The extra entry
    // holds the null that ends the list.
    static hit_rect* items[new_race_item_count + 1];
    hit_rect* fixed[] = {&new_race_back_button.rect, &new_race_start_button.rect, &track_choice.rect,
                         &record_demo_choice.rect,   &robot_skill_choice.rect,    &minutes_slider.rect,
                         &laps_slider.rect};
    for (int32_t i = 0; i < new_race_gate_item; i++) items[i] = fixed[i];
    for (int32_t g = 0; g < gate_count; g++) items[new_race_gate_item + g] = &gate_choices[g].rect;
    items[new_race_item_count] = nullptr;
    return items;
}

// ---- Time Trial ----

void draw_time_trial_screen()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Time Trial", &time_trial_back_button, &pen, &scale);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_start_button(&time_trial_start_button, menu_item == 1, &pen, &scale, item_width);
    menu_move_pen(&pen, &scale, 0.33f, -2.375f);
    draw_menu_choice(&track_choice, menu_item == 2, &pen, &scale, wide_width, 0.0f, 0.4f);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_slider(&ghost_fade_distance_slider, menu_item == 3, &pen, &scale, wide_width, 0.0f, 0.4f);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_choice(&time_trial_abort_choice, menu_item == 4, &pen, &scale, wide_width, 0.0f, 0.4f);
    end_standard_frame(&pen, &scale);
}

void time_trial_key(uint32_t key)
{
    // Five items, numbered 0 to 4 as in draw_time_trial_screen and time_trial_items; the three
    // have to change together.
    move_menu_item(key, 5);
    switch (menu_item) {
    case 0: back_to_parent(&time_trial_back_button, key); break;
    case 1:
        if (menu_key_activates(&time_trial_start_button, key))
            start_time_trial();
        break;
    case 2: open_track_chooser(key); break;
    case 3: handle_slider_key(&ghost_fade_distance_slider, key); break;
    default: handle_choice_key(&time_trial_abort_choice, key); break;
    }
}

hit_rect* const* time_trial_items()
{
    static hit_rect* const items[] = {&time_trial_back_button.rect, &time_trial_start_button.rect,
                                      &track_choice.rect, &ghost_fade_distance_slider.rect,
                                      &time_trial_abort_choice.rect, nullptr};
    return items;
}

// ---- Playback Race ----

void draw_playback_screen()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Playback Race", &playback_back_button, &pen, &scale);
    // The mode choice shares Back's line. Its right edge, 21.993 + 20.333 = 42.326, meets that of
    // the wide rows below, 0.33 + 41.997 = 42.327.
    menu_move_pen(&pen, &scale, 21.993f, 0.0f);
    draw_menu_choice(&playback_mode_choice, menu_item == playback_mode_item, &pen, &scale, 20.333f, 0.0f, 0.5f);
    menu_move_pen(&pen, &scale, 0.33f - 21.993f, -2.0f);
    draw_menu_item(&playback_prev_page_button, menu_item == playback_prev_item, &pen, &scale, wide_width, 0.5f);
    menu_move_pen(&pen, &scale, 0.0f, -item_border);
    for (int32_t row = 0; row < 20; row++) {
        // The pen moves for empty rows too, so the next-page button keeps its place on a short
        // last page.
        menu_move_pen(&pen, &scale, 0.0f, -(1.0f + 2.0f * item_border));
        menu_button& entry = demo_page_rows[row];
        if (entry.label)
            draw_list_row(&entry, menu_item == playback_first_row + row, &pen, &scale, wide_width, 0.0f, row);
        else
            clear_hit_rect(&entry.rect);
    }
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_item(&playback_next_page_button, menu_item == playback_next_item, &pen, &scale, wide_width, 0.5f);
    end_standard_frame(&pen, &scale);
}

void playback_race_key(uint32_t key)
{
    // Only rows that hold a demo take part in the movement. With 45 demos, page 2 has 5 rows,
    // items 3 to 7, and the next-page button stays item 23.
    const int32_t present = present_list_rows(demo_list_count, demo_page);
    menu_item = move_over_list_rows(menu_item, step_of(key), playback_first_row, present, playback_next_item);
    if (menu_item == 0) {
        back_to_parent(&playback_back_button, key);
    } else if (menu_item == playback_mode_item) {
        handle_choice_key(&playback_mode_choice, key);
    } else if (menu_item == playback_prev_item) {
        if (menu_key_activates(&playback_prev_page_button, key))
            fill_demo_page(demo_page - 1);
    } else if (menu_item == playback_next_item) {
        if (menu_key_activates(&playback_next_page_button, key))
            fill_demo_page(demo_page + 1);
    } else {
        const int32_t row = menu_item - playback_first_row;
        // The entry is checked again because the selection may stand on a row that the current
        // page leaves empty.
        if (demo_page * 20 + row < demo_list_count && menu_key_activates(&demo_page_rows[row], key))
            play_demo_row(row);
    }
}

hit_rect* const* playback_items()
{
    // Items 0 to 23 and the closing null make 25 entries. Rows without a demo stay in the list so
    // that the indexes match menu_item; their cleared rectangles keep them from being hit.
    static hit_rect* items[playback_next_item + 2];
    items[0] = &playback_back_button.rect;
    items[playback_mode_item] = &playback_mode_choice.rect;
    items[playback_prev_item] = &playback_prev_page_button.rect;
    for (int32_t k = 0; k < 20; k++) items[playback_first_row + k] = &demo_page_rows[k].rect;
    items[playback_next_item] = &playback_next_page_button.rect;
    items[playback_next_item + 1] = nullptr;
    return items;
}
