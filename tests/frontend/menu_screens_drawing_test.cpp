// Every menu screen drawn on a real context: each item it shows gets a
// rectangle inside the window that no other item shares, the pointer over
// an item's middle selects that very item (so the drawing and the item
// table agree), and the screen leaves the matrix stack as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/input_dispatch.h"
#include "frontend/list_chooser.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/race_setup_screens.h"
#include "frontend/series_screens.h"
#include "frontend/start_lists.h"
#include "frontend/title_screen.h"
#include "frontend/widgets.h"
#include "render/font.h"
#include "render/image_readers.h"
#include "render/matrix_stack.h"
#include "tests/render/real_context.h"
#include "tests/support/subprocess.h"

namespace {

const int w = 640, h = 480;

// Glyphs as plain blocks half a line wide.
void use_block_font()
{
    clear_font(&main_font);
    main_font.texture = white_texture;
    for (int c = 32; c < 127; c++) {
        const float whole[4] = {0, 0, 1, 1};
        memcpy(main_font.rectangles[c], whole, sizeof whole);
        main_font.advances[c] = 0.5f;
    }
}

bool overlap(const hit_rect& a, const hit_rect& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST(MenuScreens, EveryItemShownHasItsOwnRectangleAndHoverFindsIt)
{
    display* d = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor menu screens", w, 1));
    ASSERT_NO_FATAL_FAILURE(start_flat_drawing(w));
    qzglViewport(0, 0, w, h);
    use_block_font();
    set_perspective(w, h, 90.0f);
    client_width = w;
    client_height = h;

    // Two tracks, 23 demos, one series of three events of which one ran.
    const char* const tracks[] = {"Meadow Motocross", "Practice Field"};
    set_choice_options(&track_choice, tracks, 2);
    std::vector<demo_list_entry> demos;
    for (int i = 0; i < 23; i++) demos.push_back({"race", "@demos/race.qzdemo"});
    demo_list = demos.data();
    demo_list_count = 23;
    fill_demo_page(0);
    std::vector<series_event> events(3);
    for (series_event& e : events) {
        e.name = "Round";
        e.place_points[0] = 10;
        e.place_points[1] = 5;
    }
    events[0].places[0] = 1;
    events[0].places[1] = 0;
    points_series series = {};
    series.name = "Spring Cup";
    series.event_count = 3;
    series.events_run = 1;
    series.events = events.data();
    series.rider_count = 1;
    series.rider_numbers[0] = 12;
    series_book.series_list = &series;
    series_book.series_count = 1;
    reset_series_choice();

    const int screens[] = {screen_main,          screen_new_race,        screen_playback, screen_points_series,
                           screen_series_standings, screen_time_trial, screen_list_chooser, screen_bike_setup,
                           screen_suspension, screen_stability, screen_controls, screen_graphics,
                           screen_advanced_graphics, screen_multiplayer, screen_console};
    for (int screen : screens) {
        SCOPED_TRACE("screen " + std::to_string(screen));
        if (screen == screen_list_chooser) {
            open_menu_screen(screen_new_race);
            open_list_chooser("Choose Track", &track_choice, pick_option);
        } else {
            open_menu_screen(screen);
        }
        hit_rect* const* table = open_screen_item_table();
        ASSERT_NE(table, nullptr);
        for (int i = 0; table[i]; i++) clear_hit_rect(table[i]);
        qzglClear(GL_COLOR_BUFFER_BIT);
        const int32_t depth = matrices.depths[0];
        draw_menus();
        EXPECT_EQ(matrices.depths[0], depth);

        std::vector<int> shown;
        for (int i = 0; table[i]; i++) {
            const hit_rect& r = *table[i];
            if (r.x0 == -1 && r.x1 == -1)
                continue;
            shown.push_back(i);
            EXPECT_GE(r.x0, 0) << i;
            EXPECT_LE(r.x1, w) << i;
            EXPECT_GE(r.y0, 0) << i;
            EXPECT_LE(r.y1, h) << i;
            EXPECT_GT(r.x1 - r.x0, 20) << i;
            EXPECT_GT(r.y1 - r.y0, 5) << i;
        }
        for (size_t a = 0; a < shown.size(); a++)
            for (size_t b = a + 1; b < shown.size(); b++)
                EXPECT_FALSE(overlap(*table[shown[a]], *table[shown[b]])) << shown[a] << " and " << shown[b];
        for (int i : shown) {
            // Off every item first, so that the same place on the next
            // screen counts as a move.
            mouse_x = mouse_y = -7;
            menu_mouse_motion(mouse_x, mouse_y, 0, 0);
            menu_item = -1;
            const hit_rect& r = *table[i];
            mouse_x = (r.x0 + r.x1) / 2;
            mouse_y = (r.y0 + r.y1) / 2;
            menu_mouse_motion(mouse_x, mouse_y, -5, -5);
            EXPECT_EQ(menu_item, i);
        }
        if (screen == screen_series_standings || screen == screen_new_race) {
            std::vector<uint8_t> pixels(w * h * 3);
            qzglReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
            const std::string path = test_output_path("menu_screen_" + std::to_string(screen) + ".png");
            write_png_rgb(path.c_str(), pixels.data(), w, h);
        }
    }
    // Items of the screens, counted once more against the drawing: the list
    // chooser over two tracks shows Cancel, both page buttons and two rows.
    int shown_rows = 0;
    for (const menu_button& row : list_chooser.rows) shown_rows += row.rect.x0 != -1;
    EXPECT_EQ(shown_rows, 2);

    close_menus();
    series_book.series_list = nullptr;
    series_book.series_count = 0;
    reset_series_choice();
    demo_list = nullptr;
    demo_list_count = 0;
    fill_demo_page(0);
    set_choice_options(&track_choice, nullptr, 0);
    clear_font(&main_font);
    qzglPlayQueue();
    end_frame(d);
    delete_programs();
    close_gl_display(d);
    // The batch's buffers went with the context: a program started later in
    // this process (the runs that fork it) must make its own.
    immediate_batch.buffers_created = 0;
}

} // namespace
