// The auto pilot's line following: the start at the gate tic by tic, the
// splice of a new line into the buffer, where the bike is along the buffer,
// the airborne stretches ahead and what the pick weighs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bike/rider_controls.h"
#include "core/random.h"
#include "race/robot_personality.h"
#include "tests/race/auto_pilot_fixture.h"

namespace {

struct start_record {
    std::vector<int32_t> burst_starts, burst_ends; // tics the throttle went on and off before staging
    int32_t held_throttle_tic = -1; // first tic after staging with the throttle on while held
    int32_t launch_tic = -1; // first tic the clutch engages
    bool held_until_launch = true;
    bool clutch_rises = true;
};

// Runs the start of a race with the gate dropping at 13 s, the robot's line
// far away so that nothing but the start drives it.
start_record ride_start(int personality, uint32_t seed)
{
    auto_pilot_fixture f(personality);
    free_line_library(); // no picks: the buffer below is all it has
    f.set_buffer(auto_pilot_fixture::row(20, 500, 500, 0, -5));
    f.place_frame(0, 0, 0);
    race.gate_drop_tic = 13 * 128;
    mt_seed(seed);
    start_record r;
    float last_throttle = 0, last_clutch = 0;
    for (int32_t tic = 0; tic < race.gate_drop_tic + 256; tic++) {
        race.current_tic = tic;
        auto_pilot_tic(f.slot);
        const rider_controls& c = f.slot->controls;
        if (r.launch_tic < 0) {
            if (c.clutch > 0) {
                r.launch_tic = tic;
            } else if (c.front_brake != 1 || c.rear_brake != 1 || c.dab != 1 || c.steering != 0 ||
                       (f.slot->assists & ASSIST_AUTO_SHIFT) || f.slot->gear != 1) {
                r.held_until_launch = false;
            }
        } else if (c.clutch + 1e-6f < last_clutch) {
            r.clutch_rises = false;
        }
        if (tic < 640) {
            if (c.throttle > 0 && last_throttle == 0) r.burst_starts.push_back(tic);
            if (c.throttle == 0 && last_throttle > 0) r.burst_ends.push_back(tic);
        } else if (r.held_throttle_tic < 0 && c.throttle > 0) {
            r.held_throttle_tic = tic;
        }
        last_throttle = c.throttle;
        last_clutch = c.clutch;
    }
    return r;
}

TEST(AutoPilotStart, RevsInBurstsHoldsOnTheBrakesAndLaunchesWithinItsReactionWindow)
{
    struct row {
        int personality;
        double reaction_min, reaction_max;
    };
    for (const row& w : {row{1, 0.2, 0.4}, row{3, 0.0, 0.1}}) {
        for (uint32_t seed : {1u, 2u, 3u}) {
            const start_record r = ride_start(w.personality, seed);
            SCOPED_TRACE(testing::Message() << "personality " << w.personality << " seed " << seed);
            // Before the staging time: bursts of 0.25 to 0.75 s, 2 to 2.5 s
            // apart, the first within 2 s.
            ASSERT_GE(r.burst_starts.size(), 2u);
            EXPECT_LE(r.burst_starts[0], 2 * 128 + 1);
            for (size_t k = 0; k < r.burst_ends.size() && k < r.burst_starts.size(); k++) {
                const int32_t length = r.burst_ends[k] - r.burst_starts[k];
                EXPECT_GE(length, 32) << k;
                EXPECT_LE(length, 96 + 1) << k;
                if (k + 1 < r.burst_starts.size()) {
                    const int32_t gap = r.burst_starts[k + 1] - r.burst_ends[k];
                    EXPECT_GE(gap, 2 * 128) << k;
                    EXPECT_LE(gap, 320 + 2) << k;
                }
            }
            // After staging it waits 0.125 to 0.5 s before holding the
            // throttle open on the brakes.
            EXPECT_GE(r.held_throttle_tic, 640 + 16);
            EXPECT_LE(r.held_throttle_tic, 640 + 64 + 1);
            EXPECT_TRUE(r.held_until_launch);
            const double reaction = (r.launch_tic - 13 * 128) / 128.0;
            EXPECT_GE(reaction, w.reaction_min);
            EXPECT_LE(reaction, w.reaction_max + 1.0 / 128);
            EXPECT_TRUE(r.clutch_rises);
        }
    }
    // The same seed starts the same way.
    EXPECT_EQ(ride_start(1, 5).launch_tic, ride_start(1, 5).launch_tic);
}

TEST(AutoPilotStart, TheLaunchRampsTheClutchInSecondGearThenShiftsForItself)
{
    auto_pilot_fixture f(3);
    free_line_library();
    f.set_buffer(auto_pilot_fixture::row(20, 500, 500, 0, -5));
    race.gate_drop_tic = 13 * 128;
    mt_seed(9);
    int32_t launch = -1;
    for (int32_t tic = 0; tic < race.gate_drop_tic + 256; tic++) {
        race.current_tic = tic;
        auto_pilot_tic(f.slot);
        const rider_controls& c = f.slot->controls;
        if (launch < 0 && c.clutch > 0) launch = tic;
        if (launch < 0) continue;
        const int32_t since = tic - launch;
        if (since == 0 || since == 16 || since == 23) {
            // y = 4 (now - timer): a quarter each 1/4 s; the timer lies
            // within the tic before the clutch first engaged.
            EXPECT_NEAR(c.clutch, (since + 0.5f) / 32, 0.5f / 32) << since;
            EXPECT_FLOAT_EQ(c.dab, 1 - c.clutch);
            EXPECT_EQ(f.slot->gear, 1);
            EXPECT_FALSE(f.slot->assists & ASSIST_AUTO_SHIFT);
        }
        if (since == 40) {
            EXPECT_FLOAT_EQ(c.clutch, 1);
            EXPECT_TRUE(f.slot->assists & ASSIST_AUTO_SHIFT);
        }
        EXPECT_EQ(c.throttle, 1);
        EXPECT_EQ(c.front_brake, 0);
        EXPECT_EQ(c.rear_brake, 0);
    }
    EXPECT_GE(launch, 0);
}

// The cubic through A and B with end tangents T0 and T1, in its basis form.
float hermite(float a, float t0, float b, float t1, float t)
{
    const float t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * a + (t3 - 2 * t2 + t) * t0 + (-2 * t3 + 3 * t2) * b + (t3 - t2) * t1;
}

TEST(AutoPilotSplice, TheFirstLineBlendsFromTheBikeAndLaterLinesFromTheBuffer)
{
    auto_pilot_fixture f;
    f.place_frame(0, 1, 0);
    // The first line: five copies of its first point, then its points; the
    // blend starts at the bike, heading forward (-Z) at 7.5 ft per step.
    std::vector<line_point> first = auto_pilot_fixture::row(6, 0, -20, 0, -5, 20);
    robot_line* a = f.put_line(1, 0, first);
    lay_line(f.slot, a);
    ASSERT_EQ(f.slot->line_points.count, 11);
    const float d = 5;
    for (int k = 1; k < 5; k++) {
        const float t = k / d;
        EXPECT_NEAR(f.buffer(k).x, 0, 1e-4) << k;
        EXPECT_NEAR(f.buffer(k).y, hermite(1, 0, 0, 0, t), 1e-4) << k;
        EXPECT_NEAR(f.buffer(k).z, hermite(0, -7.5f * d, -20, -5 * d, t), 1e-3) << k;
        EXPECT_FLOAT_EQ(f.buffer(k).speed, 20) << k;
    }
    EXPECT_FLOAT_EQ(f.buffer(5).z, -20);

    // A second line 2 ft to the side at 30 ft/s, laid with the bike at
    // point 8: the blend runs from point 8 into the new line's first point.
    f.slot->line_index = 8;
    f.buffer(8).lean = 0.3f;
    std::vector<line_point> second = auto_pilot_fixture::row(4, 2, -50, 0, -5, 30);
    second[0].lean = -0.3f;
    robot_line* b = f.put_line(2, 0, second);
    f.buffer(9).speed = f.buffer(10).speed = 40;
    const line_point p7 = f.buffer(7), p8 = f.buffer(8);
    lay_line(f.slot, b);
    ASSERT_EQ(f.slot->line_points.count, 15);
    const float e = 3; // W = 11, S = 8
    for (int k = 1; k < 3; k++) {
        const float t = k / e;
        const line_point& q = f.buffer(8 + k);
        EXPECT_NEAR(q.x, hermite(p8.x, (p8.x - p7.x) * e, 2, 0, t), 1e-4) << k;
        EXPECT_NEAR(q.z, hermite(p8.z, (p8.z - p7.z) * e, -50, -5 * e, t), 1e-3) << k;
        // The speed rises no faster than toward the new line's; the lean
        // blends straight.
        EXPECT_NEAR(q.speed, 20 + 10 * t, 1e-4) << k;
        EXPECT_NEAR(q.lean, 0.3f - 0.6f * t, 1e-5) << k;
    }
}

TEST(AutoPilotSplice, AnAirborneJoinIsNotBlendedAndAUsedBufferIsTrimmed)
{
    auto_pilot_fixture f;
    f.set_buffer(auto_pilot_fixture::row(40, 0, 0, 0, -5));
    f.slot->line_index = 36;
    std::vector<line_point> line = auto_pilot_fixture::row(4, 3, -200, 0, -5, -25);
    robot_line* l = f.put_line(1, 0, line);
    const std::vector<line_point> before(array_items<line_point>(&f.slot->line_points) + 6,
                                         array_items<line_point>(&f.slot->line_points) + 40);
    lay_line(f.slot, l);
    // Six used points dropped: the index is 30 and the tail is kept as it was.
    EXPECT_EQ(f.slot->line_index, 30);
    ASSERT_EQ(f.slot->line_points.count, 34 + 4);
    for (int k = 0; k < 34; k++) {
        EXPECT_EQ(f.buffer(k).z, before[k].z) << k;
        EXPECT_EQ(f.buffer(k).x, 0) << k;
    }
    EXPECT_EQ(f.buffer(34).x, 3);
}

TEST(AutoPilotProgress, TheFractionalIndexWalksBackToThePointBehindTheBike)
{
    auto_pilot_fixture f;
    f.set_buffer(auto_pilot_fixture::row(5, 0, 0, 0, -10)); // z = 0, -10, .. -40
    struct row {
        int32_t index;
        float z;
        float progress;
    };
    // h_i = point z - bike z: the first point behind (h > 0) going back from
    // index - 1 is i; the result is i + 1 + h_i / (h_i - h_(i+1)), or just
    // the index when point index - 1 is behind already.
    for (const row& r : {row{0, -15, 0}, row{4, -15, 2.5f}, row{4, -12.5f, 2.25f}, row{4, -35, 4},
                         row{2, -35, 2}, row{4, 5, 0}}) {
        f.slot->line_index = r.index;
        f.place_frame(0, 0, r.z);
        EXPECT_FLOAT_EQ(line_progress(f.slot), r.progress) << r.index << " " << r.z;
    }
}

TEST(AutoPilotProgress, AnAirborneStretchIsTwoAirbornePointsInARow)
{
    auto_pilot_fixture f;
    std::vector<line_point> points = auto_pilot_fixture::row(30, 0, 0, 0, -5);
    points[4].speed = -20;   // alone: not a stretch
    points[10].speed = -20;
    points[11].speed = -20;
    f.set_buffer(points);
    EXPECT_EQ(first_airborne_ahead(f.slot, 0), 10);
    EXPECT_EQ(first_airborne_ahead(f.slot, 11), -1); // point 12 lands
    EXPECT_EQ(first_airborne_ahead(f.slot, 10), 10);
    // Only [from, from + 20) is looked at.
    points[10].speed = points[11].speed = 20;
    points[28].speed = points[29].speed = -1;
    f.set_buffer(points);
    EXPECT_EQ(first_airborne_ahead(f.slot, 9), 28);
    EXPECT_EQ(first_airborne_ahead(f.slot, 8), -1);
    // The last point has no next one.
    points[28].speed = 1;
    f.set_buffer(points);
    EXPECT_EQ(first_airborne_ahead(f.slot, 20), -1);
}

TEST(AutoPilotPick, LinesPickedLatelyCountOnlyTheirMatchAndNeighboursArePickedTogether)
{
    auto_pilot_fixture f;
    race.current_tic = 1000;
    f.place_frame(0, 0, 0);
    // Three lines far from the bike (no match), none linked onward: equal
    // scores. Line 2 ends within 3 ft of line 1.
    robot_line* l0 = f.put_line(1, 0, auto_pilot_fixture::row(4, 300, 0, 0, -5));
    robot_line* l1 = f.put_line(1, 1, auto_pilot_fixture::row(4, 310, 0, 0, -5));
    robot_line* l2 = f.put_line(1, 2, auto_pilot_fixture::row(4, 312, 0, 0, -5));
    l0->last_picked = 1000 - 128; // 1 s ago: a third of its score
    l1->last_picked = -1000000;
    l2->last_picked = 1000 - 64;
    EXPECT_EQ(pick_next_line(f.slot, 1), l1);
    EXPECT_EQ(l1->last_picked, 1000);
    EXPECT_EQ(l2->last_picked, 1000); // ends near the pick
    EXPECT_EQ(l0->last_picked, 1000 - 128);
    // Now every total but line 0's is 0 (empty slots never count): line 0,
    // though picked a second ago.
    EXPECT_EQ(pick_next_line(f.slot, 1), l0);
    // All picked now: no total above 0 gives slot 0.
    EXPECT_EQ(pick_next_line(f.slot, 1), l0);

    // With the buffer nearly empty a line starting at the bike matches best
    // (10 within 4 ft), one 52 ft away matches 10 x (1/2)^3.
    race.current_tic = 5000;
    f.put_line(3, 0, auto_pilot_fixture::row(4, 52, 0, 0, -5));
    robot_line* near = f.put_line(3, 1, auto_pilot_fixture::row(4, 3, 0, 0, -5));
    EXPECT_EQ(pick_next_line(f.slot, 3), near);

    // A finished rider and a segment without lines pick nothing.
    EXPECT_EQ(pick_next_line(f.slot, 5), nullptr);
    f.slot->finished = 1;
    EXPECT_EQ(pick_next_line(f.slot, 3), nullptr);
}

TEST(AutoPilotTic, TheRobotPicksWhenItsBufferRunsLowAndReleasesWhenTheLinesEnd)
{
    auto_pilot_fixture f;
    race.gate_drop_tic = 0;
    race.current_tic = 20 * 128; // past the start
    f.place_frame(0, 0, 0);
    // Recovery driving, which needs no steering joint, for all of the test.
    f.slot->recovery_count = 100;
    // Segment 0's line runs from the bike; nothing in segment 1.
    f.put_line(0, 0, auto_pilot_fixture::row(12, 0, -2, 0, -5));
    auto_pilot_tic(f.slot);
    EXPECT_EQ(f.slot->lines_picked, 1);
    EXPECT_EQ(f.slot->recent_line_ids[0], library_line(0, 0)->id);
    EXPECT_EQ(f.slot->line_points.count, 17);
    // The first index more than 10 ft from the first point.
    EXPECT_EQ(f.slot->line_index, 8);
    EXPECT_EQ(f.slot->last_progress_tic, 30 * 128);
    // Segment 1 has no line: nothing more is picked, the index moves on one
    // point a tic while the points lie within 60 ft, and past the end of the
    // buffer the robot releases: brakes on, throttle off.
    for (int k = 0; k < 8; k++) auto_pilot_tic(f.slot);
    EXPECT_EQ(f.slot->lines_picked, 1);
    EXPECT_EQ(f.slot->line_index, 16);
    EXPECT_EQ(f.slot->line_points.count, 17);
    auto_pilot_tic(f.slot);
    EXPECT_EQ(f.slot->line_points.count, 0);
    EXPECT_EQ(f.slot->controls.front_brake, 1);
    EXPECT_EQ(f.slot->controls.throttle, 0);
    // A slot without a personality is not driven.
    f.slot->personality = 0;
    f.slot->controls.front_brake = 0;
    auto_pilot_tic(f.slot);
    EXPECT_EQ(f.slot->controls.front_brake, 0);
}

} // namespace
