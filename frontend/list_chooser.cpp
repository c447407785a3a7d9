// The list chooser screen: pages of 20 options, Prev and Next Page, Cancel.
#include "frontend/list_chooser.h"

#include <algorithm>

#include "frontend/main_loop.h"
#include "frontend/menus.h"

// Aggregate order follows list_chooser_state: no title, screen_none, no list, page 0, pick_option,
// then 20 rows without labels. The start value and reset_list_chooser both copy it, so they cannot
// differ.
static const list_chooser_state never_opened = {nullptr, screen_none, nullptr, 0, pick_option, {}};
list_chooser_state list_chooser = never_opened;
menu_button chooser_cancel_button = {"Cancel", {-1, -1, -1, -1}};
menu_button chooser_prev_page_button = {"Prev Page", {-1, -1, -1, -1}};
menu_button chooser_next_page_button = {"Next Page", {-1, -1, -1, -1}};

namespace {

// Item numbers as menu_item holds them: 0 is Cancel, 1 Prev Page, 2 to 21 the rows and 22 Next
// Page. list_chooser_items must fill its array in the same order.
const int32_t prev_item = 1, first_row_item = 2, next_item = 22;
const float list_width = 41.997f;

// Gives 0 before the first opening, so paging and the key handler see an empty list and do not
// reach through a null pointer.
int32_t list_count()
{
    return list_chooser.list ? list_chooser.list->count : 0;
}

} // namespace

void reset_list_chooser()
{
    list_chooser = never_opened;
}

void pick_option(int32_t index)
{
    // An index outside the list leaves the earlier selection as it was.
    if (list_chooser.list && index >= 0 && index < list_chooser.list->count)
        list_chooser.list->index = index;
}

void fill_list_page(int32_t page)
{
    const int32_t count = list_count();
    // Clamping lets the page buttons ask for page - 1 or page + 1 unchecked: Prev Page on page 0
    // fills page 0 again.
    page = std::clamp(page, 0, last_list_page(count));
    list_chooser.page = page;
    for (int32_t k = 0; k < 20; k++) {
        // Row 3 of page 2 shows option 2 * 20 + 3 = 43; with 42 options the row gets no label.
        const int32_t option = page * 20 + k;
        menu_button& row = list_chooser.rows[k];
        row.label = option < count && list_chooser.list->options ? list_chooser.list->options[option] : nullptr;
        // Otherwise the row would keep the rectangle it had on a fuller page.
        if (!row.label)
            clear_hit_rect(&row.rect);
    }
}

void open_list_chooser(const char* title, menu_choice* choice, void (*callback)(int32_t index))
{
    list_chooser.title = title;
    list_chooser.list = choice;
    // Read before open_menu_screen is called, while menu_screen still names the screen that asked
    // for the list.
    list_chooser.return_screen = menu_screen;
    list_chooser.pick = callback ? callback : pick_option;
    open_menu_screen(screen_list_chooser);
    fill_list_page(0);
}

void draw_list_chooser()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame(list_chooser.title ? list_chooser.title : "", &chooser_cancel_button, &pen, &scale);
    menu_move_pen(&pen, &scale, 0.33f, -2.0f);
    draw_menu_item(&chooser_prev_page_button, menu_item == prev_item, &pen, &scale, list_width, 0.5f);
    menu_move_pen(&pen, &scale, 0.0f, -item_border);
    // The pen moves down for empty rows too, so Next Page keeps its place on a short last page.
    for (int32_t row = 0; row < 20; row++) {
        menu_move_pen(&pen, &scale, 0.0f, -(1.0f + 2.0f * item_border));
        menu_button& entry = list_chooser.rows[row];
        if (entry.label)
            draw_list_row(&entry, menu_item == first_row_item + row, &pen, &scale, list_width, 0.0f, row);
        else
            clear_hit_rect(&entry.rect);
    }
    menu_move_pen(&pen, &scale, 0.0f, -(1.0f + 3.0f * item_border));
    draw_menu_item(&chooser_next_page_button, menu_item == next_item, &pen, &scale, list_width, 0.5f);
    end_standard_frame(&pen, &scale);
}

void list_chooser_key(uint32_t key)
{
    const int32_t present = present_list_rows(list_count(), list_chooser.page);
    int32_t step = 0;
    // The first test keeps a key code of 0 from matching a direction that has no key.
    if (menu_keys.down && key == menu_keys.down)
        step = 1;
    else if (menu_keys.up && key == menu_keys.up)
        step = -1;
    // The selection moves first, so the branches below test the key against the newly selected
    // item.
    menu_item = move_over_list_rows(menu_item, step, first_row_item, present, next_item);

    if (menu_item == 0) {
        if (menu_key_activates(&chooser_cancel_button, key))
            open_menu_screen(list_chooser.return_screen);
    } else if (menu_item == prev_item) {
        if (menu_key_activates(&chooser_prev_page_button, key))
            fill_list_page(list_chooser.page - 1);
    } else if (menu_item == next_item) {
        if (menu_key_activates(&chooser_next_page_button, key))
            fill_list_page(list_chooser.page + 1);
    } else {
        const int32_t row = menu_item - first_row_item;
        // With page 1 open, item 6 is row 4 and so option 24.
        const int32_t option = list_chooser.page * 20 + row;
        // Only a row that holds an option is taken.
        if (option >= list_count() || !menu_key_activates(&list_chooser.rows[row], key))
            return;
        // The screen changes before the callback runs, so a callback that opens a screen of its
        // own has the last word.
        open_menu_screen(list_chooser.return_screen);
        if (list_chooser.pick)
            list_chooser.pick(option);
    }
}

hit_rect* const* list_chooser_items()
{
    // Ends with a null pointer at index 23. The array is shared by all calls and its pointers lead
    // into list_chooser, so callers must not free it.
    static hit_rect* items[24];
    items[0] = &chooser_cancel_button.rect;
    items[1] = &chooser_prev_page_button.rect;
    for (int32_t k = 0; k < 20; k++) items[first_row_item + k] = &list_chooser.rows[k].rect;
    items[next_item] = &chooser_next_page_button.rect;
    items[23] = nullptr;
    return items;
}
