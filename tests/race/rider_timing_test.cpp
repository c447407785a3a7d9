// The crossing list, laps and lap times, finishing, the too-slow rule and
// the cut-course penalty.
#include <gtest/gtest.h>

#include "tests/race/race_fixture.h"

namespace {

TEST(RiderTiming, RecordingGrowsTheListWithUnmadeCrossings)
{
    race_fixture fixture;
    rider_slot* slot = fixture.add_slot(0);
    rider_record_gate_time(slot, 5, 700);
    EXPECT_EQ(slot->gate_tics.count, 6);
    EXPECT_EQ(rider_gate_time(slot, 5), 700);
    for (int c = 0; c < 5; c++) EXPECT_EQ(rider_gate_time(slot, c), -1) << c;
    EXPECT_EQ(rider_gate_time(slot, 6), -1);
    EXPECT_EQ(rider_gate_time(slot, -1), -1);
    rider_record_gate_time(slot, -2, 9);
    // A crossing number from outside that no race reaches grows nothing.
    rider_record_gate_time(slot, 2000000000, 9);
    rider_record_gate_time(slot, MAX_GATE_CROSSINGS, 9);
    EXPECT_EQ(slot->gate_tics.count, 6);
    rider_record_gate_time(slot, MAX_GATE_CROSSINGS - 1, 9);
    EXPECT_EQ(rider_gate_time(slot, MAX_GATE_CROSSINGS - 1), 9);
}

TEST(RiderTiming, TruncatingCutsTheCrossingsBack)
{
    race_fixture fixture;
    rider_slot* slot = fixture.add_slot(0);
    race_fixture::crossings(slot, {10, 20, 30, 40});
    slot->finished = 1;
    slot->touched_ground = 2;
    rider_truncate_timing(slot, 4);
    EXPECT_EQ(slot->finished, 1); // nothing cut
    EXPECT_EQ(slot->touched_ground, 0);
    rider_truncate_timing(slot, 2);
    EXPECT_EQ(slot->finished, 0);
    EXPECT_EQ(rider_gates_passed(slot), 2);
    EXPECT_EQ(rider_gate_time(slot, 1), 20);
    EXPECT_EQ(rider_gate_time(slot, 2), -1);
}

TEST(RiderTiming, LapsAndLapTimes)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(3, 50);
    rider_slot* slot = fixture.add_slot(0);
    EXPECT_EQ(rider_laps_completed(slot), 0);
    EXPECT_EQ(rider_lap_time(slot, 1), 0);
    race_fixture::crossings(slot, {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000});
    EXPECT_EQ(rider_laps_completed(slot), 2);
    // The first lap runs from the gate drop.
    EXPECT_FLOAT_EQ(rider_lap_time(slot, 1), 350 / 128.0f);
    EXPECT_FLOAT_EQ(rider_lap_time(slot, 2), 400 / 128.0f);
    EXPECT_FLOAT_EQ(rider_lap_time(slot, -1), 400 / 128.0f);
    EXPECT_EQ(rider_lap_time(slot, 0), 0);
    EXPECT_EQ(rider_lap_time(slot, 3), 0);
    EXPECT_EQ(rider_best_lap(slot), 2);
    rider_record_gate_time(slot, 7, -1);
    EXPECT_EQ(rider_lap_time(slot, 2), 0);
}

TEST(RiderTiming, TheBestLapIsTheFastestFromLapTwoOn)
{
    race_fixture fixture;
    fixture.straight_course(3);
    fixture.start_race(5);
    rider_slot* slot = fixture.add_slot(0);
    // Laps of 100 (lap 1), 300, 200, 200 and 250 tics.
    race_fixture::crossings(slot, {30, 60, 100, 200, 300, 400, 450, 500, 600, 650, 700, 800, 900, 1000, 1050});
    ASSERT_EQ(rider_laps_completed(slot), 5);
    EXPECT_EQ(rider_best_lap(slot), 3); // the earlier of the two 200-tic laps
}

TEST(RiderTiming, FinishingAtOrAfterTheLeadersFinish)
{
    race_fixture fixture;
    fixture.straight_course(3);
    fixture.start_race(2);
    rider_slot* leader = fixture.add_slot(0);
    rider_slot* behind = fixture.add_slot(1);
    race_fixture::crossings(leader, {10, 20, 30, 40, 50, 60}); // two laps, the finish at 60
    race_fixture::crossings(behind, {15, 25});                  // no lap yet
    update_standings();
    EXPECT_TRUE(rider_is_finished(leader));
    EXPECT_FALSE(rider_is_finished(behind));
    // Its first lap end, after the leader's finish, finishes it a lap down.
    race_fixture::crossings(behind, {15, 25, 61});
    update_standings();
    EXPECT_TRUE(rider_is_finished(behind));
    EXPECT_EQ(behind->finished, 1);
}

TEST(RiderTiming, TooSlowAgainstTheFieldsPace)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(3);
    rider_slot* leader = fixture.add_slot(0);
    rider_slot* slot = fixture.add_slot(1);
    EXPECT_TRUE(rider_too_slow(slot)); // no gate yet
    race_fixture::crossings(leader, {100, 200, 300});
    race_fixture::crossings(slot, {100, 200});
    update_standings();
    // Crossing 2 is due by the leader's 100 tics for it, half again, plus 10 s.
    const int32_t due = 200 + 150 + 1280;
    race.current_tic = due - 1;
    EXPECT_FALSE(rider_too_slow(slot));
    race.current_tic = due;
    EXPECT_TRUE(rider_too_slow(slot));
}

TEST(RiderTiming, CuttingTheCourseAloneCostsSixtyOneSecondsLessTheStretch)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(3);
    rider_slot* slot = fixture.add_slot(0);
    race_fixture::crossings(slot, {100, -1, 300});
    update_standings();
    EXPECT_EQ(cut_course_penalty(slot), 61 * 128 - 200);
}

TEST(RiderTiming, CuttingTheCourseCostsWhatTheOthersTookPlusASecond)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(5);
    rider_slot* slot = fixture.add_slot(0);
    rider_slot* other = fixture.add_slot(1);
    race_fixture::crossings(slot, {100, -1, 300});
    race_fixture::crossings(other, {100, 250, 400});
    update_standings();
    EXPECT_EQ(cut_course_penalty(slot), 300 + 128 - 200);
    EXPECT_EQ(cut_course_penalty(other), 0);

    // In a later lap the field's time is its mean over every lap that has
    // the whole stretch: 100 and 300 tics here.
    race_fixture::crossings(slot, {100, 200, 300, 400, 500, -1, 550});
    race_fixture::crossings(other, {100, 200, 300, 400, 1000, 1050, 1100, 1200, 2000, 2100, 2300, 2400});
    update_standings();
    EXPECT_EQ(cut_course_penalty(slot), 200 + 128 - 50);
}

} // namespace
