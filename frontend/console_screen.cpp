// The console screen: the ring, the scroll-back and the line editor with its history.
#include "frontend/console_screen.h"

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "frontend/console_commands.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_direct.h"

// The count starts at 1 because entry 0, the line being edited, takes a place even with no
// history; browse then clamps to 0..0.
console_history_record console_history = {{}, 1, 0};
int32_t console_scrollback;
int (*console_line_taker)(const char* line) = handle_console_line;

namespace {

hit_rect* const console_table[] = {&console_line.rect, nullptr};

// An index taken into 0..n-1 also when it is below 0.
int32_t ring_index(int32_t i, int32_t n)
{
    // The % operator keeps the sign of its left side, so one step is not enough: for i = -3 and n
    // = 10 it gives -3, adding n gives 7, and the second % brings sums of n or more back into
    // range.
    return ((i % n) + n) % n;
}

void copy_entry(char* to, const char* from)
{
    strncpy(to, from, console_history_bytes - 1);
    // strncpy writes no ending zero when the source fills the space, so a line of 119 characters
    // or more is cut and ended here.
    to[console_history_bytes - 1] = 0;
}

void show_history_entry(int32_t position)
{
    console_history.position = position;
    set_text_field(&console_line, console_history.entries[position]);
    console_line.cursor = (int32_t)strlen(console_line.text);
}

void submit_line()
{
    // A refused line returns before anything changes, so the text, the cursor and the browsing
    // position stay as they were for another try.
    if (!console_line_taker || !console_line_taker(console_line.text))
        return;
    console_history_record& h = console_history;
    // The line goes through entry 0 even when an older entry was being shown, so that entry keeps
    // its stored text and an unsent draft in entry 0 is replaced.
    copy_entry(h.entries[0], console_line.text);
    h.count = std::min(h.count + 1, console_history_entries);
    // Copying from the oldest end down moves each entry before it is overwritten. With a new count
    // of 3, entry 1 goes to 2, then 0 to 1; at the full 100, the old entry 99 is lost.
    for (int32_t i = h.count - 1; i >= 1; i--) memcpy(h.entries[i], h.entries[i - 1], console_history_bytes);
    h.entries[0][0] = 0;
    h.position = 0;
    set_text_field(&console_line, "");
    console_line.cursor = 0;
}

void browse(int32_t step)
{
    console_history_record& h = console_history;
    // Edits are saved into the entry being left, the draft in entry 0 included, so coming back
    // finds them. At either end the position stays put and the same text is set again.
    copy_entry(h.entries[h.position], console_line.text);
    show_history_entry(std::clamp(h.position + step, 0, h.count - 1));
}

} // namespace

int32_t console_row_line(int32_t row)
{
    // With no scroll-back the bottom row gives write_index + 49 - 50, the line just before the
    // write index. Near the start of the ring the sum falls below 0 and ring_index wraps it to the
    // end.
    return ring_index(console.write_index + row - console_scrollback - console_rows, console_ring_lines);
}

void reset_console_screen()
{
    memset(console_history.entries, 0, sizeof console_history.entries);
    console_history.count = 1;
    console_history.position = 0;
    console_scrollback = 0;
    set_text_field(&console_line, "");
    console_line.cursor = 0;
}

void draw_console_screen()
{
    const float hx = overlay_half_width, hy = overlay_half_height;
    qzglPushMatrix();
    qzglLoadIdentity();
    qzglTranslatef(0.0f, 0.0f, -1.0f);
    draw_filled_rect(0.0f, 0.0f, 0.0f, 0.75f, -hx, hy, hx, -hy);
    qzglPopMatrix();

    menu_pen pen;
    menu_scale scale;
    begin_menu_layout(53.0f, 0.67f, -1.0f, &pen, &scale);
    for (int32_t row = 0; row < console_rows; row++) {
        if (row)
            menu_move_pen(&pen, &scale, 0.0f, -1.0f);
        // While scrolled back, the bottom row shows these marks in place of its ring line, so only
        // 49 lines are readable. The pen has already moved, so the layout is unchanged.
        if (row == console_rows - 1 && console_scrollback > 0) {
            draw_text_centred_shadowed(0.75f, 0.75f, 0.75f, 1.0f, 0.0f, 70.667f, "^    ^    ^    ^    ^");
            continue;
        }
        draw_text_shadowed(0.75f, 0.75f, 0.75f, 1.0f, console.lines[console_row_line(row)]);
    }
    menu_move_pen(&pen, &scale, -0.67f, -1.375f);
    draw_menu_text_field(&console_line, menu_item == 0, &pen, &scale, 70.667f, 1.0f, 0.00948f);
    end_layout();
}

void console_screen_key(uint32_t key)
{
    menu_item = 0;
    // Each key code is checked for nonzero first, so an unset menu key cannot match a key of 0.
    if ((menu_keys.enter && key == menu_keys.enter) || (menu_keys.keypad_enter && key == menu_keys.keypad_enter))
        submit_line();
    else if (menu_keys.up && key == menu_keys.up)
        browse(1);
    else if (menu_keys.down && key == menu_keys.down)
        browse(-1);
    else if (menu_keys.page_up && key == menu_keys.page_up)
        console_scrollback = std::min(console_scrollback + 1, console_scrollback_max);
    else if (menu_keys.page_down && key == menu_keys.page_down)
        console_scrollback = std::max(console_scrollback - 1, 0);
    else
        handle_text_field_key(&console_line, key);
}

hit_rect* const* console_screen_items()
{
    return console_table;
}
