// The stock track's script in a race: loaded by the track reset, it shows the
// start boards red until the gate drops and green after, turns its gate
// statue tic by tic and keeps its marker over the leader of the running
// order.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "bike/rider_accessors.h"
#include "race/billboards.h"
#include "race/race_grid.h"
#include "race/race_tic.h"
#include "race/standings.h"
#include "race/statues.h"
#include "script/script_engine.h"
#include "script/script_host.h"
#include "tests/race/stock_reset.h"

namespace {

time_t fixed_seed(time_t*)
{
    return 7;
}

void expect_colour(const billboard* b, int r, int g, int bl, const char* when)
{
    EXPECT_EQ(b->colour[0], r) << when;
    EXPECT_EQ(b->colour[1], g) << when;
    EXPECT_EQ(b->colour[2], bl) << when;
    EXPECT_EQ(b->colour[3], 255) << when;
}

TEST(StockScript, LightsTheStartTurnsItsGateAndMarksTheLeader)
{
    reset_seed_clock = fixed_seed;
    struct seed_restore {
        ~seed_restore() { reset_seed_clock = time; }
    } restore_seed;
    stock_reset stock;
    int32_t grid[RIDER_SLOTS] = {};
    for (int32_t k = 0; k < 4; k++) grid[k] = GRID_ROBOT;
    grid[2] = GRID_LOCAL_PLAYER;
    ASSERT_TRUE(stock.reset(grid));
    ASSERT_NE(script_current, nullptr);
    EXPECT_STREQ(script_error_text(script_current), "");
    EXPECT_EQ(script_seed, script_race_seed(race.gate_drop_tic));

    // The script added one statue and one billboard after the files' own.
    const int32_t spinner = statue_count() - 1, marker = billboard_list.count - 1;
    ASSERT_GE(spinner, statue_marks.script_base);
    ASSERT_GE(marker, billboard_marks.script_base + 4);
    EXPECT_EQ(statue_at(spinner)->shape, nullptr);

    // Bring the drop close, so the test rides a few tics rather than 13 s.
    race.gate_drop_tic = race.current_tic + 20;
    simulate_tic();
    const float heading_before = statue_art_at(spinner)->heading;
    for (int k = 0; k < 4; k++) expect_colour(billboard_at(billboard_marks.script_base + k), 242, 26, 26, "before the drop");
    while (race.current_tic <= race.gate_drop_tic + 64) simulate_tic();
    for (int k = 0; k < 4; k++) expect_colour(billboard_at(billboard_marks.script_base + k), 26, 230, 51, "after the drop");
    // Half a radian a second: 84 tics later the gate has turned by 84 / 256.
    const float turned = std::remainder(statue_art_at(spinner)->heading - heading_before, 2 * (float)M_PI);
    EXPECT_NEAR(turned, 84 * 0.5 / 128, 1e-4);

    // The frame handler puts the marker 5 ft over the leader's frame.
    update_standings();
    ASSERT_GT(standings_count, 0);
    script_frame();
    const dReal* at = dBodyGetPosition(rider_get_bike_body(race.riders[standings[0].slot]));
    const billboard* b = billboard_at(marker);
    EXPECT_NEAR(b->x, at[0], 1e-3);
    EXPECT_NEAR(b->y, at[1] + 5, 1e-3);
    EXPECT_NEAR(b->z, at[2], 1e-3);
    dJointGroupEmpty(race.contact_group);
}

} // namespace
