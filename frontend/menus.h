// The menu screens: numbered screens drawn over the running scene, one open
// at a time (menu_screen, -1 for none, kept by the frame loop) with its
// selected item (menu_item). The frame loop draws the open screen as the
// last overlay of every frame (draw_menus) and hands it keys (menu_key); the
// input dispatch looks the pointer up in the open screen's item table for
// hover. Every screen but the main menu, the console and the quit screen
// shares one frame (backdrop, title, Back button) and one key handling
// (up and down move the selection, clamped; the key then goes to the item
// now selected; Back returns to the parent screen). Main thread only.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

enum menu_screen_number {
    screen_none = -1,
    screen_main = 0,
    screen_new_race = 1,
    screen_list_chooser = 2,
    screen_playback = 3,
    screen_points_series = 4,
    screen_series_standings = 5,
    screen_time_trial = 6,
    screen_bike_setup = 7,
    screen_suspension = 8,
    screen_stability = 9,
    screen_controls = 10,
    screen_graphics = 11,
    screen_advanced_graphics = 12,
    screen_multiplayer = 13,
    screen_console = 16,
    screen_quit = 18,
    menu_screen_slots = 19,
};

// The selected item of the open screen; every change of screen sets it to 0.
extern int32_t menu_item;

// Draws the open screen; nothing while none is open.
void draw_menus();
// Applies one input code (or the drag code) to the open screen.
void menu_key(uint32_t key);
// The open screen's item rectangles, ended by NULL; NULL for a screen
// without items (the quit screen) or with none open.
hit_rect* const* open_screen_item_table();
// The darkened backdrop with the build text at the lower right.
void draw_menu_background();

// The alpha of the main menu's notice: it stays for 9 seconds after
// start-up and fades out in the tenth.
float main_menu_notice_alpha(double running_time);

// What the screens share.
// Opens a screen with its first item selected; a notice of the screen left
// goes away.
void open_menu_screen(int32_t screen);
// Closes the menus before a race, a playback or a connection starts.
void close_menus();
// The screen a Back button returns to, and its label.
int32_t menu_parent_screen(int32_t screen);
const char* menu_back_label(int32_t screen);
// Up and down move menu_item by one, clamped to [0, count - 1]; the step
// taken (-1, 0 or +1) is returned.
int32_t move_menu_item(uint32_t key, int32_t count);
// The standard frame: backdrop, a layout 32 units tall, the title and, 2
// lower, the Back button (item 0). The pen is left on the Back button.
void begin_standard_frame(const char* title, menu_button* back, menu_pen* pen, menu_scale* scale);
// The notice (if any) under the items, then the end of the layout.
void end_standard_frame(menu_pen* pen, menu_scale* scale);
// A button drawn in the start colours.
void draw_start_button(menu_button* button, int selected, const menu_pen* pen, const menu_scale* scale,
                       float width);

// A line the open screen shows until the screen changes: what a button
// could not do (such as starting something the game cannot run yet).
void show_menu_notice(const char* text);
const char* menu_notice_text();
// No notice, the first item selected, the list chooser never opened and the
// console's history and scroll-back empty, as a program run starts.
void reset_menus();

// The rows of a page of a long list: 20 rows, row k showing entry
// page x 20 + k. The last page of a list of `count` entries (0 for none).
int32_t last_list_page(int32_t count);
// How many rows of the page are present.
int32_t present_list_rows(int32_t count, int32_t page);
// A move over a page of rows from `first_row` to `next_item` - 1 with the
// "Next Page" button at `next_item`: a move that lands on a row past the
// end of the list keeps going the same way; then clamped to [0, next_item].
int32_t move_over_list_rows(int32_t item, int32_t step, int32_t first_row, int32_t present_rows, int32_t next_item);
