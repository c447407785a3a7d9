// The list chooser (screen 2): picks one option of a long choice (such as
// the Track choice) from pages of 20 rows, then returns to the screen that
// opened it and hands the option's index to a callback. It keeps its list
// and page until it is opened again.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

struct list_chooser_state {
    const char* title;
    int32_t return_screen;    // -1 before the first opening
    menu_choice* list;        // the choice whose options are listed
    int32_t page;
    void (*pick)(int32_t index);
    menu_button rows[20];     // labels of the page's options; NULL past the end
};
extern list_chooser_state list_chooser;
extern menu_button chooser_cancel_button, chooser_prev_page_button, chooser_next_page_button;

// Opens screen 2 over the options of `choice`, from the screen open now, on
// page 0 with Cancel selected.
void open_list_chooser(const char* title, menu_choice* choice, void (*callback)(int32_t index));
// Never opened: no list, no return screen (at program start).
void reset_list_chooser();
// The usual callback: the index becomes the list's selected option.
void pick_option(int32_t index);
// Puts the labels of page `page` (clamped to the list's pages) in the rows.
void fill_list_page(int32_t page);

void draw_list_chooser();
void list_chooser_key(uint32_t key);
hit_rect* const* list_chooser_items();
