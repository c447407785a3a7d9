// The menu screens without drawing: moving the selection, Back, the list
// chooser's pages, the Points Series list, the quit screen, the race set-up
// helpers and the standings table's numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "frontend/input_dispatch.h"
#include "frontend/list_chooser.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/race_setup_screens.h"
#include "frontend/race_start.h"
#include "frontend/series_screens.h"
#include "frontend/widgets.h"

namespace {

// SetUp stores these same values in menu_keys, so a code sent by a test is recognised as that key.
const uint32_t up = 0x1052, down = 0x1051, left = 0x1050, right = 0x104f, enter = 0x1028, esc = 0x1029;

// The menu state is global. Every test built on this fixture therefore starts from the main menu
// with known key codes, no quit requested and nothing swallowed, and TearDown puts the flags back
// for the tests that follow.
struct menus_fixture : ::testing::Test {
    void SetUp() override
    {
        // Clears the whole table first, so no code set earlier in the process can match one of the
        // keys below.
        menu_keys = menu_key_codes{};
        menu_keys.up = up;
        menu_keys.down = down;
        menu_keys.left = left;
        menu_keys.right = right;
        menu_keys.enter = enter;
        menu_keys.esc = esc;
        // Differs from the six codes above, so none of the presses sent by these tests can be
        // taken for it.
        menu_keys.cursor_left = 0x2000;
        // Negative coordinates lie outside the window, so the pointer starts off the items and the
        // selection moves by keys alone.
        mouse_x = mouse_y = -100;
        quit_requested = 0;
        key_swallow = 0;
        open_menu_screen(screen_main);
    }
    void TearDown() override
    {
        close_menus();
        quit_requested = 0;
        key_swallow = 0;
    }
    // Feeds the codes to menu_key one at a time, so each press acts on the screen and item the
    // previous one left behind.
    static void keys(std::initializer_list<uint32_t> codes)
    {
        for (uint32_t c : codes) menu_key(c);
    }
};

TEST_F(menus_fixture, moves_clamp_at_both_ends_and_reach_the_new_item)
{
    menu_key(up);
    EXPECT_EQ(menu_item, 0);
    // Twenty presses are more than the nine items need. A selection that wrapped round would end
    // on 20 % 9 = 2, so 8 shows that it stops.
    for (int i = 0; i < 20; i++) menu_key(down);
    EXPECT_EQ(menu_item, 8); // Quit, the last of nine
    // Up from Quit lands on Customize Controls; the up key reaching it does
    // not activate it.
    menu_key(up);
    EXPECT_EQ(menu_item, 7);
    EXPECT_EQ(menu_screen, screen_main);
}

TEST_F(menus_fixture, main_menu_opens_its_screens_and_back_returns_to_the_parent)
{
    struct opened {
        int item, screen;
    };
    // The eight items above Quit, each with the screen it opens. Quit behaves differently and has
    // its own test below.
    const opened cases[] = {{0, screen_new_race}, {1, screen_playback},    {2, screen_points_series},
                            {3, screen_time_trial}, {4, screen_multiplayer}, {5, screen_bike_setup},
                            {6, screen_graphics},  {7, screen_controls}};
    for (const opened& c : cases) {
        // Reopening puts the selection back on item 0, so c.item presses of down land exactly on
        // the item under test.
        open_menu_screen(screen_main);
        for (int i = 0; i < c.item; i++) menu_key(down);
        menu_key(enter);
        EXPECT_EQ(menu_screen, c.screen) << c.item;
        EXPECT_EQ(menu_item, 0);
        // Back is item 0 of every screen.
        menu_key(enter);
        EXPECT_EQ(menu_screen, screen_main) << c.item;
    }
    // Screens deeper down go back to their own parents.
    const opened parents[] = {{screen_series_standings, screen_points_series},
                              {screen_suspension, screen_bike_setup},
                              {screen_stability, screen_bike_setup},
                              {screen_advanced_graphics, screen_graphics}};
    // The pair is reused here with another meaning: item holds the deeper screen and screen its
    // expected parent.
    for (const opened& p : parents) EXPECT_EQ(menu_parent_screen(p.item), p.screen);
    EXPECT_STREQ(menu_back_label(screen_series_standings), "Back to Points Series List");
    EXPECT_STREQ(menu_back_label(screen_list_chooser), "Cancel");
}

TEST_F(menus_fixture, quit_opens_the_quit_screen_where_a_key_quits_but_a_drag_does_not)
{
    // Eight steps from item 0 reach Quit, item 8.
    for (int i = 0; i < 8; i++) menu_key(down);
    menu_key(enter);
    EXPECT_EQ(menu_screen, screen_quit);
    EXPECT_EQ(key_swallow, 1); // the rest of the batch stays away from it
    // The quit screen has no items, so callers of open_screen_item_table must expect a null table.
    EXPECT_EQ(open_screen_item_table(), nullptr);
    // A drag arrives through menu_key like a press, yet it must not count as the key that quits.
    menu_key(menu_drag_code);
    EXPECT_EQ(quit_requested, 0);
    menu_key(enter);
    EXPECT_EQ(quit_requested, 1);
}

TEST_F(menus_fixture, esc_on_the_quit_screen_keeps_playing)
{
    open_menu_screen(screen_quit);
    menu_mouse_motion(0, 0, 0, 0);
    // Sent through dispatch_input_event rather than menu_key, as the test above does with Enter.
    // Esc closes the menus altogether instead of quitting or going back to the main menu.
    dispatch_input_event(esc, 1);
    EXPECT_EQ(menu_screen, screen_none);
    EXPECT_EQ(quit_requested, 0);
}

TEST_F(menus_fixture, every_screen_with_items_lists_their_rectangles)
{
    struct counted {
        int screen, items;
    };
    // The counts include entries not in use at the moment. The chooser's 23 are Cancel, Prev Page,
    // 20 rows and Next Page, at items 0, 1, 2 to 21 and 22, and they stay 23 however few options
    // the list has.
    const counted cases[] = {{screen_main, 9},    {screen_new_race, 47},   {screen_list_chooser, 23},
                             {screen_playback, 24}, {screen_points_series, 23}, {screen_series_standings, 4},
                             {screen_time_trial, 5}, {screen_bike_setup, 25}, {screen_suspension, 21},
                             {screen_stability, 17}, {screen_controls, 21}, {screen_graphics, 18},
                             {screen_advanced_graphics, 15}, {screen_multiplayer, 4}, {screen_console, 1}};
    for (const counted& c : cases) {
        open_menu_screen(c.screen);
        hit_rect* const* table = open_screen_item_table();
        ASSERT_NE(table, nullptr) << c.screen;
        // The table carries no length; a null pointer ends it.
        int n = 0;
        while (table[n]) n++;
        EXPECT_EQ(n, c.items) << c.screen;
    }
}

// ---- The list chooser ----

struct chooser_fixture : menus_fixture {
    // Owns the characters that the pointers in options refer to, so it must live as long as the
    // list is in use.
    std::vector<std::string> texts;
    std::vector<const char*> options;
    menu_choice list = {"List", nullptr, 0, 0, {-1, -1, -1, -1}};
    void use(int count)
    {
        texts.clear();
        options.clear();
        for (int i = 0; i < count; i++) texts.push_back("option " + std::to_string(i));
        // Pointers are taken only once all the strings are in place. Growing texts can move its
        // strings, and a short string keeps its characters inside itself, so a pointer taken
        // earlier could dangle.
        for (const std::string& t : texts) options.push_back(t.c_str());
        set_choice_options(&list, options.data(), count);
        // The chooser is opened over the New Race screen, which is where picking a row or
        // cancelling must return.
        open_menu_screen(screen_new_race);
        open_list_chooser("Choose", &list, pick_option);
    }
};

TEST_F(chooser_fixture, rows_past_the_end_are_skipped_both_ways)
{
    use(7);
    menu_key(down); // Prev Page
    // Row r is item 2 + r, so seven steps from item 1 pass items 2 to 8.
    for (int i = 0; i < 7; i++) menu_key(down);
    EXPECT_EQ(menu_item, 8); // the 7th entry
    // Items 9 to 21 hold no option on this page, so one step crosses all of them.
    menu_key(down);
    EXPECT_EQ(menu_item, 22); // Next Page
    menu_key(up);
    EXPECT_EQ(menu_item, 8);
    menu_key(down);
    menu_key(down);
    EXPECT_EQ(menu_item, 22); // clamped
}

TEST_F(chooser_fixture, pages_turn_within_the_list_and_a_row_picks_its_option)
{
    use(45); // pages of 20, 20 and 5
    menu_key(down);
    menu_key(enter); // Prev Page on page 0
    EXPECT_EQ(list_chooser.page, 0);
    // Page 0 is full: from item 1, twenty steps cross the rows and the 21st reaches Next Page.
    for (int i = 0; i < 21; i++) menu_key(down);
    ASSERT_EQ(menu_item, 22);
    // Two presses are enough to reach page 2; the third must leave the page as it is.
    keys({enter, enter, enter});
    EXPECT_EQ(list_chooser.page, 2); // the last page refills itself
    // Row r of page p shows option 20 * p + r, so row 4 here is 2 * 20 + 4 = 44. Row 5 would be
    // option 45, past the end, and has a null label.
    EXPECT_STREQ(list_chooser.rows[4].label, "option 44");
    EXPECT_EQ(list_chooser.rows[5].label, nullptr);
    menu_key(up);
    EXPECT_EQ(menu_item, 6); // the 5th row of the last page
    menu_key(enter);
    EXPECT_EQ(menu_screen, screen_new_race);
    EXPECT_EQ(menu_item, 0);
    // The index counts over the whole list, not within the page.
    EXPECT_EQ(list.index, 44);
}

TEST_F(chooser_fixture, an_empty_list_offers_only_cancel_and_the_page_buttons)
{
    use(0);
    menu_key(down);
    EXPECT_EQ(menu_item, 1);
    menu_key(down);
    EXPECT_EQ(menu_item, 22);
    // Next Page on an empty list must not move past page 0.
    menu_key(enter);
    EXPECT_EQ(list_chooser.page, 0);
    // A row that holds no option is never taken, even when selected.
    menu_item = 5;
    menu_key(enter);
    EXPECT_EQ(menu_screen, screen_list_chooser);
    menu_item = 0;
    menu_key(enter);
    EXPECT_EQ(menu_screen, screen_new_race);
}

TEST_F(menus_fixture, enter_on_the_track_choice_opens_the_chooser_over_the_tracks)
{
    const char* const tracks[] = {"Meadow Motocross", "Practice Field"};
    set_choice_options(&track_choice, tracks, 2);
    track_choice.index = 0;
    open_menu_screen(screen_new_race);
    // Two steps reach item 2, the track choice.
    keys({down, down, right}); // right changes the track in place
    EXPECT_EQ(track_choice.index, 1);
    menu_key(enter);
    ASSERT_EQ(menu_screen, screen_list_chooser);
    EXPECT_STREQ(list_chooser.title, "Choose Track");
    // The chooser opens on Cancel, so two steps pass Prev Page and reach the first row, item 2.
    keys({down, down, enter}); // the first track's row
    EXPECT_EQ(menu_screen, screen_new_race);
    EXPECT_EQ(track_choice.index, 0);
    // track_choice is global and outlives this test, so its options are emptied again.
    set_choice_options(&track_choice, nullptr, 0);
}

// ---- Playback Race and Points Series ----

TEST(list_moves, rows_past_the_end_are_skipped_on_any_page_layout)
{
    struct move_case {
        int item, step, first_row, present, next, expected;
    };
    // With first_row 2 and 7 rows present, entries sit at items 2 to 8: down from 8 goes to 22,
    // and up from 22 to 2 + 7 - 1 = 8. With none present, items 1 and 22 are neighbours. A step of
    // 0 leaves the item alone, even on an empty row.
    const move_case cases[] = {
        {8, 1, 2, 7, 22, 22},  {22, -1, 2, 7, 22, 8},  {1, 1, 2, 0, 22, 22}, {22, -1, 2, 0, 22, 1},
        {22, 1, 2, 20, 22, 22}, {0, -1, 2, 20, 22, 0}, {9, 1, 3, 7, 23, 23}, {23, -1, 3, 7, 23, 9},
        {5, 0, 2, 1, 22, 5},
    };
    for (const move_case& c : cases)
        EXPECT_EQ(move_over_list_rows(c.item, c.step, c.first_row, c.present, c.next), c.expected)
            << c.item << " " << c.step;
    EXPECT_EQ(last_list_page(0), 0);
    // Twenty entries just fill page 0; the 21st is the first to need page 1.
    EXPECT_EQ(last_list_page(20), 0);
    EXPECT_EQ(last_list_page(21), 1);
    EXPECT_EQ(present_list_rows(45, 2), 5);
}

// Puts series owned by the fixture into the global series_book. The names are all built before
// their pointers are taken, and the choice is reset only after the book has its new list.
struct series_fixture : menus_fixture {
    std::vector<points_series> records;
    std::vector<std::string> names;
    void use(int count)
    {
        records.assign((size_t)count, points_series{});
        names.clear();
        for (int i = 0; i < count; i++) names.push_back("Series " + std::to_string(i));
        for (int i = 0; i < count; i++) records[(size_t)i].name = names[(size_t)i].c_str();
        series_book.series_list = records.data();
        series_book.series_count = count;
        reset_series_choice();
        open_menu_screen(screen_points_series);
    }
    void TearDown() override
    {
        // The book is emptied before the fixture's vectors are destroyed, so it never keeps
        // pointers to freed records.
        series_book.series_list = nullptr;
        series_book.series_count = 0;
        reset_series_choice();
        // This override replaces the base version, which must be called by hand to close the menus
        // and clear the flags.
        menus_fixture::TearDown();
    }
};

TEST_F(series_fixture, an_empty_series_list_keeps_the_selection_on_back)
{
    use(0);
    // With no rows and both page buttons hidden, there is nothing below Back to step to.
    keys({down, down, down});
    EXPECT_EQ(menu_item, 0);
    menu_key(up);
    EXPECT_EQ(menu_item, 0);
}

TEST_F(series_fixture, hidden_page_buttons_are_skipped_and_a_row_opens_its_standings)
{
    use(25); // page 0 of 20 rows, page 1 of 5
    menu_key(down);
    EXPECT_EQ(menu_item, 2); // the hidden Prev Page is skipped
    menu_key(up);
    EXPECT_EQ(menu_item, 0);
    // The first step goes from 0 straight to 2, nineteen more reach the last row at 21, and the
    // 21st lands on Next Page.
    for (int i = 0; i < 21; i++) menu_key(down);
    ASSERT_EQ(menu_item, 22);
    menu_key(enter);
    EXPECT_EQ(series_page, 1);
    menu_key(up);
    EXPECT_EQ(menu_item, 6); // the last row of the last page
    menu_key(down);
    EXPECT_EQ(menu_item, 6); // the hidden Next Page cannot be selected
    menu_key(enter);
    EXPECT_EQ(menu_screen, screen_series_standings);
    // Item 6 is row 4 of page 1, so the series is 20 + 4 = 24.
    EXPECT_EQ(series_book.selected_series, 24);
    // Reset Points forgets the events run.
    records[24].events_run = 3;
    // Reset Points is item 3, the last of the four on the standings screen.
    keys({down, down, down, enter});
    EXPECT_EQ(records[24].events_run, 0);
    menu_item = 0;
    menu_key(enter);
    EXPECT_EQ(menu_screen, screen_points_series);
}

// ---- Race set-up ----

TEST(race_setup, race_lengths_and_the_race_against_place)
{
    EXPECT_EQ(race_tics_of_minutes(0), 0); // a lap race
    // Minutes become tics at 128 a second, so two minutes are 15360.
    EXPECT_EQ(race_tics_of_minutes(2), 2 * 60 * 128);

    // gate_choices is global, so the indices are kept here and put back at the end.
    int saved[gate_count];
    for (int g = 0; g < gate_count; g++) saved[g] = gate_choices[g].index;
    int32_t grid[RIDER_SLOTS];
    struct place_case {
        std::vector<int> humans;
        int expected;
    };
    // The player takes the lowest gate set to human: with 4 and 30 that is 4. With no human gate,
    // slot 0 is used.
    const place_case cases[] = {{{19}, 19}, {{4, 30}, 4}, {{}, 0}};
    for (const place_case& c : cases) {
        for (int g = 0; g < gate_count; g++) gate_choices[g].index = 2;
        for (int h : c.humans) gate_choices[h].index = 1;
        race_against_grid(grid);
        int players = 0;
        // Counts over the whole grid, so a second player left in some other slot would show up.
        for (int s = 0; s < RIDER_SLOTS; s++) players += grid[s] != 0;
        EXPECT_EQ(players, 1);
        EXPECT_EQ(grid[c.expected], 1);
    }
    for (int g = 0; g < gate_count; g++) gate_choices[g].index = saved[g];
}

TEST(race_setup, the_default_demo_is_never_recorded_over)
{
    EXPECT_EQ(playback_record_flag(1, "@demos/mine.qzdemo", 1), 1);
    // Read before the refused call, so the message found after that call must come from it.
    EXPECT_STRNE(console_line_back(1), "Can't record and play from same file - recording disabled");
    EXPECT_EQ(playback_record_flag(1, "@demos/default.qzdemo", 1), 0);
    EXPECT_STREQ(console_line_back(1), "Can't record and play from same file - recording disabled");
    // A zero in the first or the last argument turns recording off even for a file that may be
    // recorded over.
    EXPECT_EQ(playback_record_flag(0, "@demos/mine.qzdemo", 1), 0);
    EXPECT_EQ(playback_record_flag(1, "@demos/mine.qzdemo", 0), 0);
}

TEST(race_setup, the_starting_line_rotates_round_the_whole_grid)
{
    for (int s = 0; s < RIDER_SLOTS; s++) offline_race_grid[s] = s;
    rotate_start_grid(3);
    // Slot s moves to slot s + 3, and the last three wrap round to the front, so slot 0 receives
    // 157 from a grid of 160.
    EXPECT_EQ(offline_race_grid[3], 0);
    EXPECT_EQ(offline_race_grid[0], 157);
    // Undoes the shift and adds a full turn backwards, so an amount that is negative and larger
    // than the grid must still wrap properly.
    rotate_start_grid(-3 - RIDER_SLOTS);
    for (int s = 0; s < RIDER_SLOTS; s++) ASSERT_EQ(offline_race_grid[s], s);
    for (int s = 0; s < RIDER_SLOTS; s++) offline_race_grid[s] = 0;
}

// ---- The main menu's notice ----

TEST(main_menu, the_notice_fades_out_in_the_tenth_second)
{
    // Full until 9 seconds, then falling by one over the next second: at 9.25 it is 1 - 0.25 =
    // 0.75. Later times stay at 0 rather than going negative.
    const double cases[][2] = {{0.0, 1.0}, {9.0, 1.0}, {9.25, 0.75}, {10.0, 0.0}, {60.0, 0.0}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(main_menu_notice_alpha(c[0]), (float)c[1]) << c[0];
}

// ---- The standings table ----

// Robots numbered 7 and 9 and the player; place points 10, 6, 3 for a
// scored race, none for the first race of a two-race event.
struct standings_fixture : ::testing::Test {
    points_series s = {};
    std::vector<series_event> events;
    // places[e][r] is the finishing place of rider r in event e, counted from 0 for the winner.
    // The number of rows given becomes events_run, so fewer rows than events leave the rest still
    // to be run.
    void build(int event_count, const std::vector<bool>& scores, const std::vector<std::vector<int>>& places)
    {
        events.assign((size_t)event_count, series_event{});
        for (int e = 0; e < event_count; e++) {
            events[(size_t)e].name = "event";
            if (scores[(size_t)e]) {
                events[(size_t)e].place_points[0] = 10;
                events[(size_t)e].place_points[1] = 6;
                events[(size_t)e].place_points[2] = 3;
            }
        }
        for (size_t e = 0; e < places.size(); e++)
            for (size_t r = 0; r < places[e].size(); r++) events[e].places[r] = places[e][r];
        s.name = "Cup";
        s.event_count = event_count;
        s.events_run = (int32_t)places.size();
        s.events = events.data();
        // Only the robots are counted; the player comes after them, at rider index 2.
        s.rider_count = 2;
        s.rider_numbers[0] = 7;
        s.rider_numbers[1] = 9;
    }
    std::string cell(const int32_t* scoring, int column, int rider)
    {
        char text[64];
        series_event_cell(&s, scoring, column, rider, text, sizeof text);
        return text;
    }
};

TEST_F(standings_fixture, a_two_race_event_shows_both_places_and_waits_for_its_second_race)
{
    // Event 1: one race; event 2: two races (the first without points).
    build(3, {true, false, true}, {{0, 1, 2}, {2, 0, 1}});
    int32_t scoring[3];
    // The event without points joins the scored one after it, so three races make two scoring
    // events.
    ASSERT_EQ(series_scoring_events(&s, scoring), 2);
    EXPECT_EQ(cell(scoring, 0, 0), "10 (1)");
    // Rider 0 came third in the first race of the pair and the second has not been run, so the
    // place is followed by a bare dash and there are no points yet.
    EXPECT_EQ(cell(scoring, 1, 0), "- (3-)");
    // The places stay stored, but only events counted in events_run may show.
    s.events_run = 1;
    EXPECT_EQ(cell(scoring, 1, 0), "-");
    s.events_run = 3;
    events[2].places[0] = 1;
    events[2].places[1] = 0;
    events[2].places[2] = 2;
    EXPECT_EQ(cell(scoring, 1, 0), "6 (3-2)");
    // Rider 0 has 10 + 6 and rider 1 has 6 + 10.
    EXPECT_EQ(series_rider_total(&s, scoring, 1, 0), 16);
    EXPECT_EQ(series_rider_total(&s, scoring, 1, 1), 16);
    // Level on 16: rider 1 won the latest scored race.
    int32_t order[3];
    series_block_order(&s, scoring, 1, order);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[2], 2);
}

TEST_F(standings_fixture, nine_scoring_events_make_two_blocks_ordered_on_their_own_totals)
{
    // The player wins the first eight, robot 7 only the ninth, robot 9 is
    // second every time.
    std::vector<std::vector<int>> places(9, {2, 1, 0});
    // Finishing places by rider index: robot 7 first, robot 9 second, the player third.
    places[8] = {0, 1, 2};
    build(9, std::vector<bool>(9, true), places);
    int32_t scoring[9];
    ASSERT_EQ(series_scoring_events(&s, scoring), 9);
    int32_t order[3];
    series_block_order(&s, scoring, 7, order); // events 1-8
    EXPECT_EQ(order[0], 2);
    // Eight wins at 10 points; the ninth event lies past column 7 and is not counted.
    EXPECT_EQ(series_rider_total(&s, scoring, 7, 2), 80);
    series_block_order(&s, scoring, 8, order); // event 9 with totals over all 9
    EXPECT_EQ(order[0], 2);
    // 80 plus 3 for third place in the ninth event.
    EXPECT_EQ(series_rider_total(&s, scoring, 8, 2), 83);
    EXPECT_EQ(series_rider_total(&s, scoring, 8, 0), 8 * 3 + 10);
    // Nine second places at 6 points, which keeps robot 9 ahead of robot 7's 34 although robot 7
    // won the event shown in this block.
    EXPECT_EQ(series_rider_total(&s, scoring, 8, 1), 54);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(order[2], 0);
}

} // namespace
