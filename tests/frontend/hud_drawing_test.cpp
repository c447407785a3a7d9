// The HUD drawn on a real context: the running-order board covers the top of
// the view and the lap box at its right end is green, white on the last lap
// and chequered once the leader has finished; a rider whose bike was never
// built gets no instruments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "bike/race_shared.h"
#include "frontend/rider_instruments.h"
#include "frontend/running_order.h"
#include "frontend/title_screen.h"
#include "race/race_state.h"
#include "race/standings.h"
#include "tests/render/real_context.h"

namespace {

const int size = 256;

// Pixel (x, y) with y counted from the top of the window.
struct frame_pixels {
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size * size * 3);
    const uint8_t* at(int x, int y_from_top) const { return &rgb[((size - 1 - y_from_top) * size + x) * 3]; }
};

frame_pixels draw_board(int32_t finishing_lap)
{
    race_status.finishing_lap = finishing_lap;
    qzglClearColor(0, 0, 1, 1);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_perspective(size, size, 90.0f);
    draw_running_order();
    frame_pixels p;
    qzglReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    return p;
}

// The batch's buffers went with the context; a later context (a program run
// forked from this process among them) must make its own.
void close_context_buffers()
{
    immediate_batch.buffers_created = 0;
}

bool is(const uint8_t* p, int r, int g, int b)
{
    auto near = [](int a, int e) { return a > e - 40 && a < e + 40; };
    return near(p[0], r) && near(p[1], g) && near(p[2], b);
}

void lap_box_colours()
{
    display* d = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor board", size, 1));
    ASSERT_NO_FATAL_FAILURE(start_flat_drawing(size));
    const race_state saved = race_status;
    const int32_t saved_count = standings_count;
    race_status = race_state{};
    standings_count = 0; // no riders yet: the leader has no laps

    // 40 lines per window: a line is 6.4 px. The board spans the top 2.25
    // lines; the lap box the last 5 line widths of lines 1.25 to 2.25.
    frame_pixels p = draw_board(3);
    EXPECT_TRUE(is(p.at(240, 12), 0, 255, 0)) << "green while laps remain";
    EXPECT_TRUE(is(p.at(100, 12), 0, 0, 0)) << "the board is black";
    EXPECT_TRUE(is(p.at(100, 30), 0, 0, 255)) << "nothing below the board";
    EXPECT_TRUE(is(p.at(240, 30), 0, 0, 255));

    p = draw_board(1);
    EXPECT_TRUE(is(p.at(240, 12), 255, 255, 255)) << "white on the last lap";

    p = draw_board(0);
    // Chequered: the first square (top left of the box) black, the next
    // across white.
    EXPECT_TRUE(is(p.at(227, 9), 0, 0, 0));
    EXPECT_TRUE(is(p.at(236, 9), 255, 255, 255));
    EXPECT_TRUE(is(p.at(227, 13), 255, 255, 255));
    EXPECT_TRUE(is(p.at(236, 13), 0, 0, 0));

    race_status = saved;
    standings_count = saved_count;
    qzglPlayQueue();
    end_frame(d);
    delete_programs();
    close_gl_display(d);
    close_context_buffers();
}

void unbuilt_rider_draws_nothing()
{
    display* d = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor instruments", size, 1));
    ASSERT_NO_FATAL_FAILURE(start_flat_drawing(size));
    const race_shared saved = race;
    static rider_slot unbuilt; // zeroed: no bodies, never built
    race.riders[5] = &unbuilt;
    race.slot_kinds[5] = SLOT_FROM_HISTORY;
    race.tic_length = 1.0 / 128;
    race.current_tic = 128 * 10; // past the start caption

    qzglClearColor(0, 0, 1, 1);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_perspective(size, size, 90.0f);
    draw_rider_instruments(5);
    frame_pixels p;
    qzglReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    int changed = 0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) changed += !is(p.at(x, y), 0, 0, 255);
    EXPECT_EQ(changed, 0);

    race = saved;
    qzglPlayQueue();
    end_frame(d);
    delete_programs();
    close_gl_display(d);
    close_context_buffers();
}

// Each drawing test runs in a child process of its own: a GL context leaves
// state in the process (the batch's buffer names among it) that the program
// runs forked by later tests must not inherit.
template <void (*Body)()> void run_isolated()
{
    Body();
    exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(RunningOrder, TheLapBoxShowsTheLeadersLapAgainstTheFinishingLap)
{
    EXPECT_EXIT(run_isolated<lap_box_colours>(), ::testing::ExitedWithCode(0), "");
}

TEST(RiderInstruments, ARiderWithoutABikeDrawsNothing)
{
    EXPECT_EXIT(run_isolated<unbuilt_rider_draws_nothing>(), ::testing::ExitedWithCode(0), "");
}

} // namespace
