// The menu screens' shared frame, keys and notice, the main menu, the quit
// screen, and the table that sends drawing, keys and hover to each screen.
#include "frontend/menus.h"

#include <algorithm>
#include <cmath>

#include "frontend/editor_hooks.h"
#include "frontend/bike_setup_screens.h"
#include "frontend/console_screen.h"
#include "frontend/controls_screen.h"
#include "frontend/graphics_screens.h"
#include "frontend/list_chooser.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/multiplayer_screen.h"
#include "frontend/race_setup_screens.h"
#include "frontend/series_screens.h"
#include "frontend/title_screen.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"

// The selected item of the open screen, counted from 0. It is shared by all the screens and means
// nothing without menu_screen, which is why open_menu_screen sets both.
int32_t menu_item;

namespace {

// The notice line and the screen it was shown on.
struct menu_notice_record {
    // Just the pointer is kept, so the text passed to show_menu_notice must outlive its display: a
    // literal or other lasting storage, not a local buffer.
    const char* text;
    int32_t screen;
};
// Starts with no text, so that even with no menu open, when the screens match, there is nothing to
// show.
menu_notice_record menu_notice = {nullptr, screen_none};

const float menu_height = 32.0f;
// One line of text plus three item borders, the distance from one row to the next.
const float row_step = 1.0f + 3.0f * item_border;

// ---- The main menu ----

menu_button main_menu_buttons[9] = {
    {"New Race", {-1, -1, -1, -1}},         {"Playback Race", {-1, -1, -1, -1}},
    {"Points Series", {-1, -1, -1, -1}},    {"Time Trial", {-1, -1, -1, -1}},
    {"Multiplayer", {-1, -1, -1, -1}},      {"Bike Setup", {-1, -1, -1, -1}},
    {"Graphics/Sound Setup", {-1, -1, -1, -1}}, {"Customize Controls", {-1, -1, -1, -1}},
    {"Quit", {-1, -1, -1, -1}},
};
// Entry i is the screen that button i opens, so the order must follow main_menu_buttons. Quit, the
// ninth button, has no entry and has to be handled before this table is read.
const int32_t main_menu_opens[8] = {screen_new_race,  screen_playback,   screen_points_series, screen_time_trial,
                                    screen_multiplayer, screen_bike_setup, screen_graphics,      screen_controls};
const int32_t main_menu_quit = 8;

// A dark plate behind a line of text from x0 to x1 (in line heights, the
// line from 0 up to 1): the menus' dimming alone leaves a bright scene
// behind them too light for the text over it.
void draw_text_plate(float x0, float x1, float alpha)
{
    // The plate's opacity follows the text's, so the two fade out together.
    draw_filled_rect(0.0f, 0.0f, 0.0f, 0.8f * alpha, x0, 1.0f, x1, 0.0f);
}

// In the order of the buttons, so a position here equals the menu_item that draws and activates
// the same button. The null at the end marks where the table stops, as it carries no count.
hit_rect* const main_menu_items[] = {
    &main_menu_buttons[0].rect, &main_menu_buttons[1].rect, &main_menu_buttons[2].rect,
    &main_menu_buttons[3].rect, &main_menu_buttons[4].rect, &main_menu_buttons[5].rect,
    &main_menu_buttons[6].rect, &main_menu_buttons[7].rect, &main_menu_buttons[8].rect, nullptr};

// Draws in two separate layouts: the nine buttons, then the notice at the bottom on a finer scale.
// Each begin is closed by its own end_layout, and the early return sits between the two, where no
// layout is open.
void draw_main_menu()
{
    draw_menu_background();
    menu_pen pen;
    menu_scale scale;
    begin_menu_layout(menu_height, 0.0f, -4.5f, &pen, &scale);
    for (int32_t i = 0; i < 9; i++) {
        // The pen moves before each row except the first, so it ends on the last row and not one
        // below it.
        if (i)
            menu_move_pen(&pen, &scale, 0.0f, -row_step);
        draw_menu_item(&main_menu_buttons[i], menu_item == i, &pen, &scale, item_width, 0.5f);
    }
    end_layout();

    const float alpha = main_menu_notice_alpha(running_time);
    if (alpha <= 0.0f)
        return;
    begin_text_layout(40.0f);
    qzglTranslatef(0.0f, -37.0f, 0.0f);
    // The screen's width in units of this layout's line height, of which 40 fill its height. On a
    // 16:9 screen that is 40 * 16 / 9, about 71.1, and the text is centred between 0 and that.
    const float width = 40.0f * overlay_half_width / overlay_half_height;
    const char* const lines[2] = {"Although this software depicts real objects and places, it is not",
                                  "endorsed by or affiliated with any of the subjects depicted."};
    for (int i = 0; i < 2; i++) {
        if (i)
            qzglTranslatef(0.0f, -1.0f, 0.0f);
        // Half the text's width and a margin of 0.3 line heights, so the plate reaches a little
        // past the text on both sides.
        const float half = text_width(lines[i]) * 0.5f + 0.3f;
        draw_text_plate(width * 0.5f - half, width * 0.5f + half, alpha);
        draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, alpha, 0.0f, width, lines[i]);
    }
    end_layout();
}

// Movement is handled first, so the activation test looks at the item selected after this key.
void main_menu_key(uint32_t key)
{
    move_menu_item(key, 9);
    if (!menu_key_activates(&main_menu_buttons[menu_item], key))
        return;
    if (menu_item == main_menu_quit) {
        open_menu_screen(screen_quit);
        // The rest of this batch of keys must not reach the quit screen.
        key_swallow = 1;
        return;
    }
    // Quit has returned by now, which keeps the index within the table's eight entries.
    open_menu_screen(main_menu_opens[menu_item]);
}

// ---- The quit screen ----

void draw_quit_screen()
{
    draw_menu_background();
    menu_pen pen;
    menu_scale scale;
    begin_menu_layout(25.0f, 16.667f, -10.0f, &pen, &scale);
    // A null entry stands for a gap of half a line; the other entries take a full line each.
    const char* lines[] = {"Velmoor", nullptr, "A motocross racing simulator", "Thanks for riding", nullptr,
                           "Press any key to exit or ESC to keep playing"};
    for (const char* line : lines) {
        if (!line) {
            qzglTranslatef(0.0f, -0.5f, 0.0f);
            continue;
        }
        draw_text_centred_shadowed(1.0f, 1.0f, 1.0f, 1.0f, -12.5f, 12.5f, line);
        qzglTranslatef(0.0f, -1.0f, 0.0f);
    }
    // The fractional part of twice the clock, which runs from 0 to 1 every half second. The
    // warning shows while it is above 0.5, so it blinks a quarter second off and a quarter second
    // on: at 3.4 s the phase is 0.8 and the warning is visible.
    const double phase = 2.0 * running_time - std::floor(2.0 * running_time);
    if (loop.editor_enabled && track_modified_since_save() && phase > 0.5) {
        qzglTranslatef(0.0f, -0.5f, 0.0f);
        draw_text_centred_shadowed(1.0f, 0.0f, 0.0f, 1.0f, -12.5f, 12.5f,
                                   "Track has been modified since last save!  Think about it!!!");
    }
    end_layout();
}

void quit_screen_key(uint32_t key)
{
    // Moving the mouse with the button held is no key press.
    if (key == menu_drag_code)
        return;
    // Just a request: the frame loop looks at the flag at the top of a frame, so the current frame
    // is still finished.
    quit_requested = 1;
}

hit_rect* const* main_items()
{
    return main_menu_items;
}

// For a screen with nothing to point at. Null is also what open_screen_item_table gives when no
// screen is open, so its callers have to handle it anyway.
hit_rect* const* no_items()
{
    return nullptr;
}

// What a screen supplies to take part in the dispatch. The functions are called without a null
// test, so a screen with no items still needs a function, such as no_items.
struct screen_handlers {
    void (*draw)();
    void (*key)(uint32_t key);
    hit_rect* const* (*items)();
};

// A new screen needs a record here and a case below. The records are static, so the returned
// pointer stays valid even when a key handler switches to another screen.
const screen_handlers* handlers_of(int32_t screen)
{
    static const screen_handlers main_menu = {draw_main_menu, main_menu_key, main_items};
    static const screen_handlers new_race = {draw_new_race_screen, new_race_key, new_race_items};
    static const screen_handlers chooser = {draw_list_chooser, list_chooser_key, list_chooser_items};
    static const screen_handlers playback = {draw_playback_screen, playback_race_key, playback_items};
    static const screen_handlers series = {draw_points_series_screen, points_series_key, points_series_items};
    static const screen_handlers standings = {draw_series_standings, series_standings_key, series_standings_items};
    static const screen_handlers time_trial = {draw_time_trial_screen, time_trial_key, time_trial_items};
    static const screen_handlers bike_setup = {draw_bike_setup, bike_setup_key, bike_setup_items};
    static const screen_handlers suspension = {draw_suspension_setup, suspension_setup_key, suspension_setup_items};
    static const screen_handlers stability = {draw_stability_setup, stability_setup_key, stability_setup_items};
    static const screen_handlers controls = {draw_controls_screen, controls_screen_key, controls_screen_items};
    static const screen_handlers graphics = {draw_graphics_screen, graphics_screen_key, graphics_screen_items};
    static const screen_handlers advanced_graphics = {draw_advanced_graphics_screen, advanced_graphics_screen_key,
                                                      advanced_graphics_screen_items};
    static const screen_handlers multiplayer = {draw_multiplayer_screen, multiplayer_screen_key,
                                                multiplayer_screen_items};
    static const screen_handlers console_screen = {draw_console_screen, console_screen_key, console_screen_items};
    static const screen_handlers quit = {draw_quit_screen, quit_screen_key, no_items};
    switch (screen) {
    case screen_main: return &main_menu;
    case screen_new_race: return &new_race;
    case screen_list_chooser: return &chooser;
    case screen_playback: return &playback;
    case screen_points_series: return &series;
    case screen_series_standings: return &standings;
    case screen_time_trial: return &time_trial;
    case screen_bike_setup: return &bike_setup;
    case screen_suspension: return &suspension;
    case screen_stability: return &stability;
    case screen_controls: return &controls;
    case screen_graphics: return &graphics;
    case screen_advanced_graphics: return &advanced_graphics;
    case screen_multiplayer: return &multiplayer;
    case screen_console: return &console_screen;
    case screen_quit: return &quit;
    // A number without a screen gives null, which the three entry points at the end of the file
    // treat as nothing to do.
    default: return nullptr;
    }
}

} // namespace

// ---- Shared by the screens ----

float main_menu_notice_alpha(double time)
{
    // Fully opaque for the first 9 seconds of the program clock, then fading over one second: 0.75
    // at 9.25 s and 0 from 10 s on.
    return (float)std::clamp(10.0 - time, 0.0, 1.0);
}

// The selection goes back to the first item because an index from the previous screen could lie
// past the end of this one.
void open_menu_screen(int32_t screen)
{
    menu_screen = screen;
    menu_item = 0;
}

void close_menus()
{
    open_menu_screen(screen_none);
}

// Screens not listed, the main menu among them, lead to the main menu. menu_back_label names these
// destinations in a switch of its own, so a new nested screen needs a case in both.
int32_t menu_parent_screen(int32_t screen)
{
    switch (screen) {
    case screen_series_standings: return screen_points_series;
    case screen_suspension:
    case screen_stability: return screen_bike_setup;
    case screen_advanced_graphics: return screen_graphics;
    default: return screen_main;
    }
}

const char* menu_back_label(int32_t screen)
{
    switch (screen) {
    case screen_list_chooser: return "Cancel";
    case screen_series_standings: return "Back to Points Series List";
    case screen_suspension:
    case screen_stability: return "Back to Bike Setup Menu";
    case screen_advanced_graphics: return "Back to Graphics/Sound Menu";
    default: return "Back to Main Menu";
    }
}

// The selection stops at either end and does not wround around. The return value is the direction
// asked for, not whether anything moved: with 9 items and item 8 selected, the down key leaves 8
// and returns 1.
int32_t move_menu_item(uint32_t key, int32_t count)
{
    int32_t step = 0;
    // A binding of 0 counts as unset; without that test a key code of 0 would match it.
    if (menu_keys.down && key == menu_keys.down)
        step = 1;
    else if (menu_keys.up && key == menu_keys.up)
        step = -1;
    // The inner max keeps the upper limit from falling to -1 when count is 0, since clamp needs
    // its limits in order.
    if (step)
        menu_item = std::clamp(menu_item + step, 0, std::max(count - 1, 0));
    return step;
}

void show_menu_notice(const char* text)
{
    menu_notice = {text, menu_screen};
}

// The notice is hidden, not erased, when another screen opens. Coming back to its screen shows it
// again until a new notice replaces it or reset_menus clears it.
const char* menu_notice_text()
{
    return menu_notice.screen == menu_screen ? menu_notice.text : nullptr;
}

// menu_screen is not touched here; reset_main_loop puts that back.
void reset_menus()
{
    menu_item = 0;
    menu_notice = {nullptr, screen_none};
    reset_list_chooser();
    reset_console_screen();
}

void draw_menu_background()
{
    const float hx = overlay_half_width, hy = overlay_half_height;
    // The matrix is saved and restored so that the caller's transform is unchanged when its own
    // layout begins.
    qzglPushMatrix();
    qzglLoadIdentity();
    qzglTranslatef(0.0f, 0.0f, -1.0f);
    // Top edge first, like every box: the quad must face the camera.
    draw_filled_rect(0.2f, 0.2f, 0.2f, 0.5f, -hx, hy, hx, -hy);
    qzglLoadIdentity();
    qzglTranslatef(hx, -hy, -1.0f);
    // A line of text is a sixteenth of the half height, so 32 lines fill the screen, the same size
    // as menu_height gives the menus.
    qzglScalef(hy / 16.0f, hy / 16.0f, hy / 16.0f);
    // The origin is now the bottom right corner, so the plate runs left from 0 by the text's width
    // and a margin of 0.3.
    draw_text_plate(-text_width(build_string) - 0.3f, 0.0f, 1.0f);
    draw_text_right_shadowed(0.75f, 0.75f, 0.75f, 1.0f, 0.0f, build_string);
    qzglPopMatrix();
}

// Leaves the layout open and the pen on the back button for the screen to go on from, so each call
// needs a matching end_standard_frame. The back button is item 0, which means a screen's own items
// are numbered from 1.
void begin_standard_frame(const char* title, menu_button* back, menu_pen* pen, menu_scale* scale)
{
    draw_menu_background();
    begin_menu_layout(menu_height, 0.0f, -1.125f, pen, scale);
    draw_menu_label(title, &colours_label.text, &colours_label.box, item_width, 0.0f);
    menu_move_pen(pen, scale, 0.0f, -2.0f);
    draw_menu_item(back, menu_item == 0, pen, scale, item_width, 0.5f);
}

void end_standard_frame(menu_pen* pen, menu_scale* scale)
{
    (void)pen;
    (void)scale;
    // The screen's layout has to be closed before the notice opens one of its own.
    end_layout();
    const char* notice = menu_notice_text();
    if (!notice)
        return;
    // On the title's row, right of the title: every screen leaves it free.
    menu_pen at;
    menu_scale s;
    begin_menu_layout(menu_height, item_width + 0.5f, -1.125f, &at, &s);
    const rgba text = {1.0f, 0.85f, 0.3f, 1.0f};
    const rgba box = {0.0f, 0.0f, 0.0f, 0.6f};
    draw_menu_label(notice, &text, &box, 27.167f, 0.0f);
    end_layout();
}

void draw_start_button(menu_button* button, int selected, const menu_pen* pen, const menu_scale* scale,
                       float width)
{
    // Differs from an ordinary item in its colours alone; layout and hit rectangle go through the
    // same drawing call.
    const item_colours& c = selected ? colours_start_selected : colours_start;
    draw_menu_item_coloured(button, selected, pen, scale, width, 0.5f, &c.text, &c.box);
}

// Pages count from 0 and hold 20 rows, the header's page_rows. 41 entries need three pages, so the
// last is 2, while 20 entries fit on page 0. An empty list still has page 0, so the result is
// never negative.
int32_t last_list_page(int32_t count)
{
    const int32_t pages = count > 0 ? (count + 19) / 20 : 0;
    return std::max(pages, 1) - 1;
}

// With 41 entries, page 0 has 20 rows and page 2 has 1. A page beyond the end would give a
// negative number, which the clamp turns into 0.
int32_t present_list_rows(int32_t count, int32_t page)
{
    return std::clamp(count - page * 20, 0, 20);
}

// Steps over the empty rows of a part-filled page. With rows starting at item 3, five of them
// present and next_item 23, moving down from 7 passes over 8 to 22 and lands on 23, and moving up
// from 23 lands on 7.
int32_t move_over_list_rows(int32_t item, int32_t step, int32_t first_row, int32_t present_rows, int32_t next_item)
{
    // This return also protects the loop below, which would not end with a step of 0 and an item
    // among the empty rows.
    if (!step)
        return item;
    int32_t n = item + step;
    // Rows first_row + present_rows .. next_item - 1 are past the end.
    while (n >= first_row + present_rows && n < next_item) n += step;
    // next_item is the last item of such a screen, so it is the upper limit.
    return std::clamp(n, 0, next_item);
}

// ---- The entry points ----

void draw_menus()
{
    // The value for no open menu is negative, so this test covers the closed state as well as
    // numbers past the last screen.
    if (menu_screen < 0 || menu_screen >= menu_screen_slots)
        return;
    const screen_handlers* h = handlers_of(menu_screen);
    if (!h)
        return;
    // Sets the state that the screens' draw functions rely on. With the depth test off, later
    // drawing covers earlier drawing, which is why backgrounds and plates are drawn before their
    // text. The test is not switched back on here.
    qzglUseProgram(slot_unlit);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
    qzglDisable(GL_DEPTH_TEST);
    h->draw();
}

void menu_key(uint32_t key)
{
    if (menu_screen < 0 || menu_screen >= menu_screen_slots)
        return;
    // The handler is looked up once per key, so if it opens another screen, the next key goes to
    // that one.
    const screen_handlers* h = handlers_of(menu_screen);
    if (h)
        h->key(key);
}

// Gives the open screen's item rectangles, or null when no screen is open or the screen has no
// items.
hit_rect* const* open_screen_item_table()
{
    if (menu_screen < 0 || menu_screen >= menu_screen_slots)
        return nullptr;
    const screen_handlers* h = handlers_of(menu_screen);
    return h ? h->items() : nullptr;
}
