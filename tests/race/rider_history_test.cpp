// Which history-driven riders are current enough to collide with, to hold
// the results back and to be drawn, and the slot histories a race begins
// with.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "bike/state_history.h"
#include "race/rider_history.h"
#include "tests/race/race_fixture.h"

namespace {

// These tests set the race clock and the slots' frame histories by hand, then ask whether a
// history-driven rider is current, hidden or still counted. The online cases start from one field
// in which the remote rider is current and change it one row at a time. The demo cases keep two
// stored frames and move the clock around them, and the last test dirties a slot before resetting
// it.
void store(int slot, int32_t tic)
{
    uint8_t frame[RIDER_FRAME_BYTES] = {};
    add_state_to_history(slot, frame, tic);
}

// Online: the local rider in slot 0, a remote rider in slot 1 and another
// in slot 2, 20 s after the gate drop, both riding their second lap; the
// remote rider's last state has just arrived.
struct online_race : race_fixture {
    rider_slot* own;
    rider_slot* remote;
    online_race()
    {
        straight_course(3);
        start_race(10, 0);
        race_status.online = 1;
        race_status.grid_position = 0;
        race_status.local_slot = 0;
        own = add_slot(0, SLOT_SIMULATED);
        remote = add_slot(1, SLOT_FROM_HISTORY);
        add_slot(2, SLOT_FROM_HISTORY);
        // With three gates a lap, the crossing at 2000 ends lap one and the one at 2200 opens lap
        // two. The slots must be added before this loop, and the standings are updated after it so
        // that they see these crossings.
        for (rider_slot* s : slots) crossings(s, {100, 1000, 2000, 2200});
        race.current_tic = 20 * 128;
        clear_state_histories();
        state_histories[1].last_update = race.current_tic;
        update_standings();
    }
    ~online_race() { clear_state_histories(); }
};

TEST(RemoteRiderCurrent, TheRulesApplyInTheirOrder)
{
    // Rows that also set finished show which rule comes first: finished alone gives 0, so a result
    // of 1 means an earlier rule had already decided.
    struct row {
        const char* what;
        std::function<void(online_race&)> set;
        int current;
    } rows[] = {
        {"both riding", [](online_race&) {}, 1},
        {"no local rider", [](online_race& f) { f.remote->finished = 1; race_status.local_slot = NO_LOCAL_SLOT; }, 1},
        {"empty local slot", [](online_race& f) { f.remote->finished = 1; race.riders[0] = nullptr; }, 1},
        {"empty slot", [](online_race&) { race.riders[1] = nullptr; }, 0},
        {"silent for 1 s", [](online_race&) { state_histories[1].last_update -= 128; }, 0},
        {"silent for 127 tics", [](online_race&) { state_histories[1].last_update -= 127; }, 1},
        {"one standings row", [](online_race& f) { f.remote->finished = 1; standings_count = 1; }, 1},
        {"within the bias after the drop",
         [](online_race& f) { f.remote->finished = 1; race.gate_drop_tic = race.current_tic - 9 * 128; }, 1},
        {"local rider finished", [](online_race& f) { f.remote->finished = 1; f.own->finished = 1; }, 1},
        {"remote finished", [](online_race& f) { f.remote->finished = 1; }, 0},
        {"remote too slow", [](online_race& f) { rider_truncate_timing(f.remote, 0); }, 0},
    };
    for (const row& r : rows) {
        // Building the field anew makes each row's change the only departure from the
        // constructor's state; it comes after update_standings, so a forced standings_count stays
        // as set.
        online_race f;
        r.set(f);
        EXPECT_EQ(remote_rider_current(1), r.current) << r.what;
    }
}

TEST(HistoryRiders, DemoRidersCountAndShowOnlyNearTheirFrames)
{
    race_fixture f;
    f.start_race(3);
    f.add_slot(4, SLOT_FROM_HISTORY);
    f.add_slot(5, SLOT_ROBOT);
    clear_state_histories();
    race.current_tic = 1000;
    // No frames: hidden, and it does not hold the results back.
    EXPECT_EQ(slot_hidden(4), 1);
    EXPECT_EQ(history_rider_counts(4), 0);
    // A robot shows without any frames, while an empty slot is hidden.
    EXPECT_EQ(slot_hidden(5), 0);
    EXPECT_EQ(slot_hidden(6), 1);
    store(4, 800);
    store(4, 872);
    // The frames span tics 800 to 872. The rider shows up to 128 tics outside them, so 1000 passes
    // and 1001 does not, but counts until 1280 tics past the last. Before the first frame it
    // counts even when hidden, as at 671.
    struct { int32_t tic; int hidden; int counts; } rows[] = {
        {1000, 0, 1}, {872 + 128, 0, 1}, {872 + 129, 1, 1}, {872 + 1280, 1, 1}, {872 + 1281, 1, 0},
        {800 - 128, 0, 1}, {800 - 129, 1, 1},
    };
    for (const auto& r : rows) {
        race.current_tic = r.tic;
        EXPECT_EQ(slot_hidden(4), r.hidden) << r.tic;
        EXPECT_EQ(history_rider_counts(4), r.counts) << r.tic;
    }
    clear_state_histories();
}

TEST(HistoryRiders, ANewRaceEmptiesEverySlotAndTheReplication)
{
    race_fixture f;
    store(7, 40);
    // Values other than the expected ones are planted first, so the checks below can pass only if
    // the reset really writes them.
    state_histories[7].last_update = 99;
    state_histories[7].ping = 12;
    race_status.grid_position = 3;
    reset_slot_histories();
    EXPECT_EQ(state_histories[7].tics[state_histories[7].newest], -1);
    EXPECT_EQ(state_histories[7].pending, 0);
    EXPECT_EQ(state_histories[7].last_update, 0);
    EXPECT_EQ(state_histories[7].ping, 0);
    EXPECT_EQ(race_status.grid_position, WARM_UP_POSITION);
}

} // namespace
