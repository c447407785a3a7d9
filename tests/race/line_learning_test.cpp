// Line learning at the end of each timed segment: a human rider's segment
// offered as a line (taken, a duplicate, cancelled by a stop, too slow), a
// robot's segment scored on the line it rode, and a stop charged to the
// robot's line.
#include <gtest/gtest.h>

#include "race/line_learning.h"
#include "tests/race/auto_pilot_fixture.h"

namespace {

// A rider that crossed gates 0 and 1 at tics 100 and 300 and is making
// crossing 2 at tic 600 with segment 1's samples in recording buffer 1. On
// the straight course every gate ends a segment, so crossing 2 judges
// segment 1: 200 tics alone, 500 with the segment after it.
struct segment_end : auto_pilot_fixture {
    explicit segment_end(int personality) : auto_pilot_fixture(personality)
    {
        race.gate_drop_tic = 0;
        crossings(slot, {100, 300, 600});
        slot->gates_passed = 2;
        race.current_tic = 600;
    }
    void record(const std::vector<line_point>& points)
    {
        slot->learning_buffers[1].count = 0;
        for (const line_point& p : points) array_append(&slot->learning_buffers[1], &p);
    }
    int32_t lines_in(int32_t segment)
    {
        int32_t n = 0;
        for (int32_t k = 0; k < LINE_SLOTS; k++) n += library_line(segment, k)->count > 0;
        return n;
    }
};

TEST(LineLearning, AHumansCleanSegmentBecomesALineOnceAndNotWhenItStopped)
{
    segment_end f(0);
    const std::vector<line_point> ride = auto_pilot_fixture::row(8, 100, 0, 12, 0);
    f.record(ride);
    learn_lines_crossing(f.slot, 2, 0);
    ASSERT_EQ(f.lines_in(1), 1);
    const robot_line* l = library_line(1, 0);
    EXPECT_EQ(l->count, 8);
    EXPECT_EQ(l->points[7].x, ride[7].x);
    EXPECT_EQ(l->recorded_segment_time, 200);
    EXPECT_EQ(l->recorded_two_segment_time, 500);
    EXPECT_EQ(l->successes, 0);
    EXPECT_EQ(l->id, line_library.id_counter);
    EXPECT_EQ(f.slot->learning_buffers[1].count, 0);

    // The same ride again, within a sixteenth of a foot: a duplicate.
    std::vector<line_point> again = ride;
    again[3].x += 0.03f;
    f.record(again);
    learn_lines_crossing(f.slot, 2, 0);
    EXPECT_EQ(f.lines_in(1), 1);

    // A stop in the segment taints its buffer: cancelled, and the taint
    // goes with the buffer.
    f.record(auto_pilot_fixture::row(8, 100, 5, 12, 0));
    f.slot->tainted_buffers = 1 << 1;
    learn_lines_crossing(f.slot, 2, 0);
    EXPECT_EQ(f.lines_in(1), 1);
    EXPECT_EQ(f.slot->tainted_buffers, 0);
    EXPECT_EQ(f.slot->learning_buffers[1].count, 0);

    // Gates skipped (an offset other than 0): no offer, both buffers emptied.
    f.record(auto_pilot_fixture::row(8, 100, 9, 12, 0));
    array_append(&f.slot->learning_buffers[0], &ride[0]);
    learn_lines_crossing(f.slot, 2, 1);
    EXPECT_EQ(f.lines_in(1), 1);
    EXPECT_EQ(f.slot->learning_buffers[0].count + f.slot->learning_buffers[1].count, 0);

    // A stop while riding sets the taint of the segment in progress.
    f.slot->touched_ground = 2;
    f.slot->gates_passed = 3;
    learn_lines_crossing(f.slot, 3, 0);
    EXPECT_EQ(f.slot->tainted_buffers, 1 << 1);
}

TEST(LineLearning, InAFullSegmentANewLineMustBeatTheLineItWouldReplace)
{
    segment_end f(0);
    // 45 lines sharing a start, untried, 400 tics over two segments: each
    // costs 400 x 5 / 4 = 500 to drop.
    for (int32_t k = 0; k < LINE_SLOTS; k++) f.put_line(1, k, auto_pilot_fixture::row(4, 100, 0, 10, 0.5f * k), 400);
    // 500 x 5 / 4 = 625 > 500: too slow.
    f.record(auto_pilot_fixture::row(8, 100, 30, 12, 0));
    learn_lines_crossing(f.slot, 2, 0);
    for (int32_t k = 0; k < LINE_SLOTS; k++) EXPECT_EQ(library_line(1, k)->count, 4) << k;

    // 400 x 5 / 4 = 500: as good as the line to drop, and it is taken.
    f.slot->gates_passed = 2;
    rider_record_gate_time(f.slot, 2, 500);
    f.record(auto_pilot_fixture::row(8, 100, 30, 12, 0));
    learn_lines_crossing(f.slot, 2, 0);
    int32_t taken = 0;
    for (int32_t k = 0; k < LINE_SLOTS; k++)
        if (library_line(1, k)->count == 8) {
            taken++;
            EXPECT_EQ(library_line(1, k)->recorded_two_segment_time, 400);
        }
    EXPECT_EQ(taken, 1);
}

// A robot at the end of segment 2 on its line for segment 1: the line with
// the id it picked for running segment 1.
struct robot_segment_end : segment_end {
    robot_line* ridden;
    robot_line* current;

    robot_segment_end() : segment_end(1)
    {
        ridden = put_line(1, 3, auto_pilot_fixture::row(6, 100, 0, 10, 0), 700, 2, 1);
        ridden->segment_time_sum = 500;
        ridden->two_segment_time_sum = 1100;
        ridden->best_segment_time = 240;
        ridden->best_two_segment_time = 520;
        current = put_line(2, 0, auto_pilot_fixture::row(6, 200, 0, 10, 0));
        slot->recent_line_ids[1] = ridden->id;
        slot->recent_line_ids[2] = current->id;
        // The buffer runs along +X through the bike at (212, 0, 0), heading +X.
        set_buffer(auto_pilot_fixture::row(10, 200, 0, 5, 0));
        slot->line_index = 6;
        turn_frame(pi_2);
    }
    static constexpr float pi_2 = -1.5707963f;
};

TEST(LineLearning, ARobotOnItsLineAddsASuccessWithExactlyItsTimes)
{
    robot_segment_end f;
    f.place_frame(212, 1, 0.5f);
    learn_lines_crossing(f.slot, 2, 0);
    EXPECT_EQ(f.ridden->successes, 3);
    EXPECT_EQ(f.ridden->failures, 1);
    EXPECT_EQ(f.ridden->segment_time_sum, 700);
    EXPECT_EQ(f.ridden->two_segment_time_sum, 1600);
    EXPECT_EQ(f.ridden->best_segment_time, 200);
    EXPECT_EQ(f.ridden->best_two_segment_time, 500);
    EXPECT_EQ(f.current->failures, 0);
}

TEST(LineLearning, ARobotOffItsLineIsChargedAFailureForThatLineAndNoSuccess)
{
    robot_segment_end f;
    f.place_frame(212, 0, 6); // 6 ft off the line through points 5 and 6
    learn_lines_crossing(f.slot, 2, 0);
    EXPECT_EQ(f.current->failures, 1);
    EXPECT_EQ(f.ridden->successes, 2);
    EXPECT_EQ(f.ridden->failures, 1);
    for (int32_t id : f.slot->recent_line_ids) EXPECT_EQ(id, 0);
}

TEST(LineLearning, ARobotThatStopsChargesItsLinesOnce)
{
    {
        // Stopped in segment 2, its last crossing made more than 1 s ago:
        // only segment 2's line is charged, then every pick is forgotten.
        robot_segment_end f;
        f.slot->gates_passed = 2;
        f.slot->touched_ground = 1;
        learn_lines_sample(f.slot);
        EXPECT_EQ(f.slot->touched_ground, 2);
        EXPECT_EQ(f.current->failures, 1);
        EXPECT_EQ(f.ridden->failures, 1);
        for (int32_t id : f.slot->recent_line_ids) EXPECT_EQ(id, 0);
        learn_lines_sample(f.slot);
        EXPECT_EQ(f.current->failures, 1);
    }
    // Within a second of the last crossing the segment before it is
    // charged too.
    robot_segment_end g;
    g.slot->gates_passed = 2;
    rider_record_gate_time(g.slot, 1, 550);
    g.slot->touched_ground = 1;
    learn_lines_sample(g.slot);
    EXPECT_EQ(g.current->failures, 1);
    EXPECT_EQ(g.ridden->failures, 2);
}

} // namespace
