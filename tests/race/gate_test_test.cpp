// The gate-passing test over placed front-wheel positions: the candidates
// around the next crossing, skipped gates, the finish line that cannot be
// skipped, and what a crossing does.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "race/gate_test.h"
#include "tests/race/race_fixture.h"

namespace {

// A table and five scenarios place a front wheel by hand on a straight course and check what
// rider_gate_test returns: the crossing made this tic, or -1. Crossings are numbered through the
// whole race, so with four gates a lap crossing 4 is the first gate of lap two. Making a crossing
// stores the current tic under its number and sets gates_passed to one more than it. The lap test
// reaches the same state through learn_lines_tic.
struct gate_case {
    const char* name;
    // The index is the crossing number, and -1 stands for one that was skipped.
    std::vector<int32_t> before; // crossing tics already made
    float wheel_x, wheel_z;
    int32_t crossing;            // made this tic, -1 for none
    // A late crossing can lower the count: making crossing 1 after {100, -1, 300} takes it from 3
    // to 2.
    int32_t gates_after;
};

TEST(GateTest, CandidatesTable)
{
    // Four gates 100 ft apart along +X, radius 10: a lap of four crossings.
    const gate_case cases[] = {
        {"through the next gate", {}, 1, 0, 0, 1},
        {"on the gate's plane", {}, 0, 3, 0, 1},
        {"behind the next gate", {}, -1, 0, -1, 0},
        {"beside the gate", {}, 1, 10.5f, -1, 0},
        {"one gate skipped", {}, 100.5f, 0, 1, 2},
        {"two gates skipped", {}, 200.5f, 0, 2, 3},
        {"three ahead is too far", {}, 300.5f, 0, -1, 0},
        {"standing inside the gate just passed", {100}, 1, 0, -1, 1},
        {"the finish cannot be skipped", {100, 200, 300}, 1, 0, -1, 3},
        {"the finish line", {100, 200, 300}, 301, 0, 3, 4},
        {"an unmade gate behind is made", {100, -1, 300}, 101, 0, 1, 2},
        {"a made gate behind is not made again", {100, 200, 300}, 101, 0, -1, 3},
        {"the second lap's first gate", {100, 200, 300, 400}, 1, 0, 4, 5},
    };
    for (const gate_case& c : cases) {
        race_fixture fixture;
        fixture.straight_course(4);
        fixture.start_race(3);
        rider_slot* slot = fixture.add_slot(0);
        for (size_t i = 0; i < c.before.size(); i++) rider_record_gate_time(slot, (int32_t)i, c.before[i]);
        // Skipped entries count too, so {100, -1, 300} starts at 3 and the finish is the next
        // crossing.
        slot->gates_passed = (int32_t)c.before.size();
        // Later than every tic in the table, so the time read back below can only come from this
        // call.
        race.current_tic = 1000;
        race_fixture::place_wheel(slot, c.wheel_x, c.wheel_z);
        EXPECT_EQ(rider_gate_test(slot), c.crossing) << c.name;
        EXPECT_EQ(slot->gates_passed, c.gates_after) << c.name;
        if (c.crossing >= 0) {
            EXPECT_EQ(rider_gate_time(slot, c.crossing), 1000) << c.name;
        }
    }
}

TEST(GateTest, SkippedCrossingsStayUnmade)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(3);
    rider_slot* slot = fixture.add_slot(0);
    race.current_tic = 40;
    // Half a foot past the third gate, at x = 200, so crossings 0 and 1 are jumped over.
    race_fixture::place_wheel(slot, 200.5f, 0);
    ASSERT_EQ(rider_gate_test(slot), 2);
    EXPECT_EQ(rider_gate_time(slot, 0), -1);
    EXPECT_EQ(rider_gate_time(slot, 1), -1);
    EXPECT_EQ(rider_gate_time(slot, 2), 40);
}

TEST(GateTest, ACrossingRefreshesTheStandingsAndClearsTheStoppedState)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(3);
    rider_slot* a = fixture.add_slot(0);
    rider_slot* b = fixture.add_slot(1);
    update_standings();
    ASSERT_EQ(standings[0].slot, 0);
    b->touched_ground = 1;
    race.current_tic = 7;
    // Slot 0 stays behind the first gate, so slot 1's crossing alone must change the order.
    race_fixture::place_wheel(a, -50, 0);
    race_fixture::place_wheel(b, 0.5f, 0);
    rider_gate_test(b);
    EXPECT_EQ(standings[0].slot, 1);
    EXPECT_EQ(standings[0].gates_passed, 1);
    EXPECT_EQ(standings[0].tic, 7);
    EXPECT_EQ(b->touched_ground, 0);
}

TEST(GateTest, LapsFromTheGateDropToTheFinish)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(2, 128);
    rider_slot* slot = fixture.add_slot(0);
    // Ride the line of gates twice, one gate every 64 tics from the drop.
    int32_t tic = 128;
    for (int lap = 0; lap < 2; lap++)
        for (int g = 0; g < 4; g++) {
            // The first gate is made at tic 192 and the last at 128 + 8 * 64 = 640.
            tic += 64;
            race.current_tic = tic;
            race_fixture::place_wheel(slot, 100.0f * g + 1, 0);
            learn_lines_tic(slot);
        }
    EXPECT_EQ(rider_laps_completed(slot), 2);
    // Lap 1 runs from the drop at 128 to 384, which is 256 tics or 2 seconds at 128 a second.
    EXPECT_FLOAT_EQ(rider_lap_time(slot, 1), 256 / 128.0f);
    EXPECT_FLOAT_EQ(rider_lap_time(slot, 2), 256 / 128.0f);
    EXPECT_EQ(slot->finished, 1);
    EXPECT_TRUE(race_status.race_finished);
    // A finished rider passes no more gates.
    race_fixture::place_wheel(slot, 1, 0);
    EXPECT_EQ(rider_gate_test(slot), -1);
    EXPECT_EQ(slot->gates_passed, 8);
}

TEST(GateTest, NothingWithoutTiming)
{
    race_fixture fixture;
    // No course was laid and no race started, so each query must give its empty answer.
    rider_slot* slot = fixture.add_slot(0);
    race_fixture::place_wheel(slot, 0, 0);
    EXPECT_EQ(rider_gate_test(slot), -1);
    EXPECT_EQ(rider_laps_completed(slot), 0);
    EXPECT_EQ(cut_course_penalty(slot), 0);
    EXPECT_FALSE(rider_is_finished(slot));
}

} // namespace
