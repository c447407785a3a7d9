// The Points Series list and a series' standings screen.
#include "frontend/series_screens.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/editor_hooks.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/series_start.h"
#include "render/font_text.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"

// Zero-based page of 20 series. fill_series_page clamps it and refills the row labels to match, so
// change the page through that function and not by assignment.
int32_t series_page;

namespace {

const float row_step = 1.0f + 3.0f * item_border;
const float wide_width = 41.997f;
// Item numbers of the list screen: 0 is the back button, 2 to 21 are the 20 rows. Drawing, key
// handling and points_series_items all rely on this numbering.
const int32_t prev_item = 1, first_row_item = 2, next_item = 22;
const int32_t columns_per_block = 8;

// Null when the selection is out of range or no list is loaded, so callers test the result before
// using it.
points_series* shown_series()
{
    if (series_book.selected_series < 0 || series_book.selected_series >= series_book.series_count || !series_book.series_list)
        return nullptr;
    return &series_book.series_list[series_book.selected_series];
}

int32_t clamp_place(int32_t place)
{
    // Places index the points table, so a place past its end scores as the last entry and a
    // negative one as the first.
    return std::clamp(place, 0, series_table_entries - 1);
}

// The first race of scoring column c.
int32_t group_start(const int32_t* scoring, int32_t column)
{
    // A column begins just after the scoring event that closed the one before. With scoring events
    // 2 and 5, column 0 covers events 0 to 2 and column 1 covers events 3 to 5.
    return column == 0 ? 0 : scoring[column - 1] + 1;
}

int prev_shown()
{
    return series_page != 0;
}

int next_shown()
{
    // With 41 series the last page is 40 / 20 = 2, so pages 0 and 1 show the button. With no
    // series, -1 / 20 truncates to 0 and page 0 hides it.
    return (series_book.series_count - 1) / 20 != series_page;
}

int series_item_shown(int32_t item)
{
    if (item == 0)
        return 1;
    if (item == prev_item)
        return prev_shown();
    if (item == next_item)
        return next_shown();
    return item - first_row_item < present_list_rows(series_book.series_count, series_page);
}

// Hidden buttons and rows past the end are skipped; past the bottom the
// move turns back to the last item shown.
int32_t move_over_series(int32_t item, int32_t step)
{
    // A zero step must leave here, since the loop below could not get off a hidden item.
    if (!step)
        return item;
    int32_t n = item + step;
    while (n >= 0 && n <= next_item && !series_item_shown(n)) n += step;
    // Item 0 is always shown and stops the loop, so this is reached by moving up from item 0,
    // which stays put.
    if (n < 0)
        return 0;
    // With five series the last row is item 6. Moving down from it skips the hidden items to 23,
    // and the search back from 22 ends on 6 again.
    if (n > next_item)
        for (n = next_item; n > 0 && !series_item_shown(n); n--) {
        }
    return n;
}

// Entering an event the player already entered does nothing; an event that
// cannot start (all run, or the edited track's changes not yet given up)
// leaves the menus open.
void start_series_event(int enter)
{
    points_series* s = shown_series();
    // The repeat test applies to entering alone, so practice may start the next event of the
    // entered series. The last test also keeps events_run a valid index for the line below.
    if (!s || (enter && series_book.selected_series == series_book.entered_series) || s->events_run >= s->event_count)
        return;
    if (!may_leave_edited_track(s->events[s->events_run].track))
        return;
    close_menus();
    // The entry is recorded only once the event has started, along with how many events had been
    // run at that moment. Practice leaves both fields as they were.
    if (start_next_series_event() && enter) {
        series_book.entered_series = series_book.selected_series;
        series_book.entered_series_events_run = s->events_run;
    }
}

void draw_centred(float x0, float x1, const char* text, float r = 1.0f, float g = 1.0f, float b = 1.0f)
{
    draw_text_centred_shadowed(r, g, b, 1.0f, x0, x1, text);
}

// Draws the table in blocks stacked downwards, each with its own heading and the full list of
// riders. The translations add up and are not undone here, so the caller's origin ends below the
// table.
void draw_standings_table(const points_series* s)
{
    // series_scoring_events may write one entry per event, so the buffer has room for all of them,
    // and for one when the series has no events.
    std::vector<int32_t> scoring((size_t)std::max(s->event_count, 1));
    const int32_t columns = series_scoring_events(s, scoring.data());
    // The player is the extra rider, at index rider_count, after the series' own riders.
    const int32_t riders = s->rider_count + 1;
    std::vector<int32_t> order((size_t)riders);
    // Rounds up, so 9 columns give (9 + 7) / 8 = 2 blocks. Without scoring columns one block still
    // lists the riders.
    const int32_t blocks = std::max((columns + columns_per_block - 1) / columns_per_block, 1);
    char text[1024];
    for (int32_t b = 0; b < blocks; b++) {
        const int32_t first = b * columns_per_block;
        // The last column is inclusive. With 10 columns, block 1 runs from 8 to 9; with none, last
        // is -1, so the column loops do nothing and the totals are 0.
        const int32_t last = std::min(first + columns_per_block, columns) - 1;
        draw_filled_rect(0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f, 57.0f, 0.0f);
        draw_centred(0.0f, 3.0f, "No.");
        draw_centred(3.0f, 6.0f, "Total");
        for (int32_t c = first; c <= last; c++) {
            snprintf(text, sizeof text, "Rd %d", c + 1);
            const float x = 6.0f * (float)(c - first + 1);
            draw_centred(x, x + 6.0f, text);
        }
        // Order and totals take in columns 0 to last, not just this block's, so a later block
        // carries the earlier points forward and may list the riders differently.
        series_block_order(s, scoring.data(), last, order.data());
        for (int32_t row = 0; row < riders; row++) {
            qzglTranslatef(0.0f, -1.0f, 0.0f);
            if (row % 2 == 1)
                draw_filled_rect(1.0f, 1.0f, 1.0f, 0.25f, 0.0f, 1.0f, 57.0f, 0.0f);
            const int32_t rider = order[(size_t)row];
            // The player's number is the text of the number field, drawn in a bluish tint;
            // rider_numbers is read for the other riders.
            if (rider == s->rider_count) {
                draw_centred(0.0f, 3.0f, number_field.text, 0.75f, 0.75f, 1.0f);
            } else {
                snprintf(text, sizeof text, "%d", s->rider_numbers[rider]);
                draw_centred(0.0f, 3.0f, text);
            }
            snprintf(text, sizeof text, "%d", series_rider_total(s, scoring.data(), last, rider));
            draw_centred(3.0f, 6.0f, text);
            for (int32_t c = first; c <= last; c++) {
                series_event_cell(s, scoring.data(), c, rider, text, (int)sizeof text);
                const float x = 6.0f * (float)(c - first + 1);
                draw_centred(x, x + 6.0f, text);
            }
        }
        qzglTranslatef(0.0f, -1.5f, 0.0f);
    }
}

} // namespace

// ---- The table's numbers ----

int series_event_scores(const series_event* event)
{
    // Any nonzero entry counts, negative ones included; a table of zeros marks an event that does
    // not score.
    for (int32_t p : event->place_points)
        if (p != 0)
            return 1;
    return 0;
}

// The indexes come out in ascending order, which the column grouping and the search for the latest
// event depend on. Events after the last scoring one belong to no column.
int32_t series_scoring_events(const points_series* series, int32_t* out)
{
    int32_t n = 0;
    for (int32_t e = 0; e < series->event_count; e++)
        if (series_event_scores(&series->events[e]))
            out[n++] = e;
    return n;
}

namespace {

// The points of one rider's run races in scoring column c, and how many of
// its races ran.
int32_t column_points(const points_series* s, const int32_t* scoring, int32_t column, int32_t rider, int32_t* run)
{
    int32_t points = 0;
    *run = 0;
    // The earlier races of a column have all-zero tables and add nothing, so the points come from
    // its closing race. Stopping at events_run keeps places of races still to come out of the sum.
    for (int32_t e = group_start(scoring, column); e <= scoring[column] && e < s->events_run; e++) {
        points += s->events[e].place_points[clamp_place(s->events[e].places[rider])];
        (*run)++;
    }
    return points;
}

} // namespace

int32_t series_rider_total(const points_series* series, const int32_t* scoring, int32_t last_column, int32_t rider)
{
    int32_t total = 0, run;
    // The run count is required by column_points but not used for a total.
    for (int32_t c = 0; c <= last_column; c++) total += column_points(series, scoring, c, rider, &run);
    return total;
}

void series_event_cell(const points_series* series, const int32_t* scoring, int32_t column, int32_t rider,
                       char* out, int size)
{
    int32_t run;
    const int32_t points = column_points(series, scoring, column, rider, &run);
    const int32_t start = group_start(scoring, column);
    // For scoring events 2 and 5, column 1 starts at event 3 and has 5 - 3 + 1 = 3 races.
    const int32_t races = scoring[column] - start + 1;
    if (run == 0) {
        snprintf(out, (size_t)size, "-");
        return;
    }
    std::string places;
    // Places are stored from 0 and printed from 1, so stored places 2 and 4 read "3-5".
    for (int32_t k = 0; k < run; k++) {
        if (k)
            places += "-";
        places += std::to_string(series->events[start + k].places[rider] + 1);
    }
    // Points are held back until the whole column has run. A three-race column after two races
    // reads "- (3-5-)" and, when complete, something like "20 (3-5-1)".
    if (run < races)
        snprintf(out, (size_t)size, "- (%s-)", places.c_str());
    else
        snprintf(out, (size_t)size, "%d (%s)", points, places.c_str());
}

void series_block_order(const points_series* series, const int32_t* scoring, int32_t last_column, int32_t* order)
{
    const int32_t riders = series->rider_count + 1;
    // The scoring indexes ascend, so the last one below events_run is the latest scoring race run.
    // It stays -1 when none has run, which turns the place tie-break off.
    int32_t latest = -1;
    for (int32_t c = 0; c <= last_column; c++)
        if (scoring[c] < series->events_run)
            latest = scoring[c];
    // Totals are worked out once before sorting, so the comparison does not add up the races again
    // each time.
    std::vector<int32_t> totals((size_t)riders);
    for (int32_t r = 0; r < riders; r++) {
        order[r] = r;
        totals[(size_t)r] = series_rider_total(series, scoring, last_column, r);
    }
    // The order starts as 0, 1, 2 and so on, and a stable sort keeps that order for riders who tie
    // on both points and place.
    std::stable_sort(order, order + riders, [&](int32_t a, int32_t b) {
        if (totals[(size_t)a] != totals[(size_t)b])
            return totals[(size_t)a] > totals[(size_t)b];
        // The lower place wins the tie: with 40 points each, a rider placed 1 in the latest race
        // goes ahead of one placed 3.
        if (latest >= 0 && series->events[latest].places[a] != series->events[latest].places[b])
            return series->events[latest].places[a] < series->events[latest].places[b];
        return false;
    });
}

// ---- The Points Series list ----

void fill_series_page(int32_t page)
{
    series_page = std::clamp(page, 0, last_list_page(series_book.series_count));
    for (int32_t k = 0; k < 20; k++) {
        const int32_t i = series_page * 20 + k;
        menu_button& row = series_page_rows[k];
        // A null label marks a row past the end of the list. Drawing tests the label, and the
        // cleared rectangle leaves no area from an earlier page behind.
        row.label = i < series_book.series_count && series_book.series_list ? series_book.series_list[i].name : nullptr;
        if (!row.label)
            clear_hit_rect(&row.rect);
    }
}

void reset_series_choice()
{
    series_book.selected_series = 0;
    // No valid selection equals -1, so entering is not mistaken for a repeat before a series has
    // been entered.
    series_book.entered_series = -1;
    series_book.entered_series_events_run = -1;
    fill_series_page(0);
}

void draw_points_series_screen()
{
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame("Points Series", &series_back_button, &pen, &scale);
    menu_move_pen(&pen, &scale, 0.33f, -2.0f);
    if (prev_shown())
        draw_menu_item(&series_prev_page_button, menu_item == prev_item, &pen, &scale, wide_width, 0.5f);
    else
        clear_hit_rect(&series_prev_page_button.rect);
    menu_move_pen(&pen, &scale, 0.0f, -item_border);
    for (int32_t row = 0; row < 20; row++) {
        // The pen moves for empty rows too, so the next-page button keeps its position on a short
        // page.
        menu_move_pen(&pen, &scale, 0.0f, -(1.0f + 2.0f * item_border));
        menu_button& entry = series_page_rows[row];
        if (entry.label)
            draw_menu_item(&entry, menu_item == first_row_item + row, &pen, &scale, wide_width, 0.0f);
        else
            clear_hit_rect(&entry.rect);
    }
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    if (next_shown())
        draw_menu_item(&series_next_page_button, menu_item == next_item, &pen, &scale, wide_width, 0.5f);
    else
        clear_hit_rect(&series_next_page_button.rect);
    // The message waits while another notice is showing, so it does not replace it.
    if (!menu_notice_text() && series_book.series_count == 0)
        show_menu_notice("No points series are installed");
    end_standard_frame(&pen, &scale);
}

void points_series_key(uint32_t key)
{
    int32_t step = 0;
    // A binding of 0 counts as no key, so it matches nothing even when the key passed in is 0.
    if (menu_keys.down && key == menu_keys.down)
        step = 1;
    else if (menu_keys.up && key == menu_keys.up)
        step = -1;
    // The move comes first, so the same key is then tested against the item it moved to.
    menu_item = move_over_series(menu_item, step);
    if (menu_item == 0) {
        if (menu_key_activates(&series_back_button, key))
            open_menu_screen(screen_main);
    } else if (menu_item == prev_item) {
        // Paging back to page 0 leaves menu_item on this button although it is now hidden, so it
        // must be checked again before acting. The next-page button has the same check for the
        // last page.
        if (prev_shown() && menu_key_activates(&series_prev_page_button, key))
            fill_series_page(series_page - 1);
    } else if (menu_item == next_item) {
        if (next_shown() && menu_key_activates(&series_next_page_button, key))
            fill_series_page(series_page + 1);
    } else {
        const int32_t row = menu_item - first_row_item;
        const int32_t i = series_page * 20 + row;
        // Guards against a row past the end: with 45 series, row 7 of page 2 would be series 47.
        if (i < series_book.series_count && menu_key_activates(&series_page_rows[row], key)) {
            series_book.selected_series = i;
            open_menu_screen(screen_series_standings);
        }
    }
}

hit_rect* const* points_series_items()
{
    // The static array outlives the call. Its 24 entries are 23 items, each at its own item
    // number, and the closing null.
    static hit_rect* items[next_item + 2];
    items[0] = &series_back_button.rect;
    items[prev_item] = &series_prev_page_button.rect;
    for (int32_t k = 0; k < 20; k++) items[first_row_item + k] = &series_page_rows[k].rect;
    items[next_item] = &series_next_page_button.rect;
    items[next_item + 1] = nullptr;
    return items;
}

// ---- One series' standings ----

void draw_series_standings()
{
    // Without a valid selection the title is empty and the table is left out, but the buttons are
    // still drawn.
    const points_series* s = shown_series();
    menu_pen pen;
    menu_scale scale;
    begin_standard_frame(s ? s->name : "", &standings_back_button, &pen, &scale);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_start_button(&enter_next_event_button, menu_item == 1, &pen, &scale, item_width);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_item(&practice_next_event_button, menu_item == 2, &pen, &scale, item_width, 0.5f);
    menu_move_pen(&pen, &scale, 0.0f, -row_step);
    draw_menu_item(&reset_points_button, menu_item == 3, &pen, &scale, item_width, 0.5f);
    if (s) {
        menu_move_pen(&pen, &scale, 2.333f, -2.0f);
        char text[1024];
        // Reading the next event's name is valid only while events remain. The 900-character limit
        // lets name and wording fit in the buffer.
        if (s->events_run < s->event_count)
            snprintf(text, sizeof text, "Next Event: %.900s", s->events[s->events_run].name);
        else
            snprintf(text, sizeof text, "%.900s Final Standings", s->name);
        draw_filled_rect(0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f, 38.0f, 0.0f);
        draw_centred(0.0f, 38.0f, text);
        // At two thirds scale the table's width of 57 comes to 38, the width of the title bar
        // above it.
        qzglScalef(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f);
        qzglTranslatef(0.0f, -1.0f, 0.0f);
        draw_standings_table(s);
    }
    end_standard_frame(&pen, &scale);
}

void series_standings_key(uint32_t key)
{
    move_menu_item(key, 4);
    switch (menu_item) {
    case 0:
        if (menu_key_activates(&standings_back_button, key))
            open_menu_screen(screen_points_series);
        break;
    case 1:
        if (menu_key_activates(&enter_next_event_button, key))
            start_series_event(1);
        break;
    case 2:
        if (menu_key_activates(&practice_next_event_button, key))
            start_series_event(0);
        break;
    default:
        if (menu_key_activates(&reset_points_button, key) && shown_series())
            reset_series_points(shown_series());
        break;
    }
}

hit_rect* const* series_standings_items()
{
    // The order must match the item numbers in series_standings_key and its count of 4.
    static hit_rect* const items[] = {&standings_back_button.rect, &enter_next_event_button.rect,
                                      &practice_next_event_button.rect, &reset_points_button.rect, nullptr};
    return items;
}
