/*
 * Checks the frame loop's pure functions with made-up inputs: how far a frame advances the game,
 * which tics then run, the server clock's scale, the choice of view, warp restarts and the
 * third-person camera. Time comes from a fake clock, handed to the loop as a pair of function
 * pointers, so no test waits and sleeps can be measured exactly. The usual path is step for one
 * frame's advance, then tics_for to turn that advance into a number of tics of 1/128 second.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/frame_timing.h"

namespace {

// A clock that only moves when the loop sleeps or the test says so.
double fake_now;
double slept;
double fake_clock() { return fake_now; }
// Moves the clock as a real sleep would, so the loop reads the later time after waiting; the sum
// lets a test tell a wait from none.
void fake_sleep(double seconds)
{
    slept += seconds;
    fake_now += seconds;
}
const frame_clock_source fake = {fake_clock, fake_sleep};

struct step_result {
    double dt, now, slept;
    uint32_t histogram[8];
};

// Runs one frame that began at 100.0 and took frame_took seconds. Clock, sleep total and histogram
// start afresh on each call, so the shared fakes carry nothing from one case to the next.
step_result step(double frame_took, int connected, float lock_fps, int warp)
{
    step_result r = {};
    fake_now = 100.0 + frame_took;
    slept = 0;
    r.dt = frame_time_step(100.0, connected, lock_fps, warp, r.histogram, fake, &r.now);
    r.slept = slept;
    return r;
}

// Counts the tics a fresh schedule yields for one advance; no fraction is left over from an
// earlier frame.
int tics_for(double dt)
{
    tic_schedule s = {0.0, 0.0};
    s.target += dt;
    double moment;
    int n = 0;
    while (next_tic(&s, 0.0, &moment)) n++;
    return n;
}

TEST(FrameTiming, ASlowFrameIsCappedAtSixteenTics)
{
    // Half a second is 64 tics, but only 16 / 128 = 0.125 is advanced. The histogram counts the
    // uncapped time, hence its last bucket.
    step_result r = step(0.5, 0, 0.0f, 0);
    EXPECT_DOUBLE_EQ(r.dt, 0.125);
    EXPECT_EQ(r.slept, 0.0);
    EXPECT_EQ(tics_for(r.dt), 16);
    EXPECT_EQ(r.histogram[7], 1u);
}

TEST(FrameTiming, AFastFrameWaitsForOneTic)
{
    step_result r = step(0.001, 0, 0.0f, 0);
    EXPECT_NEAR(r.slept, tic_seconds - 0.001, 1e-12);
    EXPECT_NEAR(r.dt, tic_seconds, 1e-12);
    EXPECT_NEAR(r.now, 100.0 + tic_seconds, 1e-9);
    EXPECT_EQ(r.histogram[0], 1u); // counted before the wait
    EXPECT_EQ(tics_for(r.dt), 1);
}

TEST(FrameTiming, LockFpsAdvancesExactlyItsPeriod)
{
    // The two short frames and the long one all advance by 1/30: a late frame is neither capped
    // nor caught up.
    for (double took : {0.001, 0.02, 0.3}) {
        step_result r = step(took, 0, 30.0f, 0);
        EXPECT_DOUBLE_EQ(r.dt, 1.0 / 30.0) << took;
        if (took < 1.0 / 30.0)
            EXPECT_NEAR(r.slept, 1.0 / 30.0 - took, 1e-9);
        else
            EXPECT_EQ(r.slept, 0.0);
    }
    // Over many frames of 30 fps, 128 tics a second run.
    tic_schedule s = {0.0, 0.0};
    int tics = 0;
    double moment;
    // A frame is worth 128 / 30, about 4.27 tics, so the schedule must carry the fraction over;
    // dropping it would give 4 * 30 = 120.
    for (int frame = 0; frame < 30; frame++) {
        s.target += 1.0 / 30.0;
        while (next_tic(&s, 0.0, &moment)) tics++;
    }
    EXPECT_NEAR(tics, 128, 1);
}

TEST(FrameTiming, WarpRunsAHundredTicsWithoutWaiting)
{
    step_result r = step(0.0, 0, 0.0f, 1);
    // 100 / 128, well past the 16 tic cap of an ordinary frame.
    EXPECT_DOUBLE_EQ(r.dt, 0.78125);
    EXPECT_EQ(r.slept, 0.0);
    EXPECT_EQ(tics_for(r.dt), 100);
    // Connected, neither lock-fps nor warp applies.
    step_result online = step(0.5, 1, 30.0f, 1);
    EXPECT_DOUBLE_EQ(online.dt, 0.125);
}

TEST(FrameTiming, HistogramBuckets)
{
    const double t = tic_seconds;
    const double elapsed[] = {0.0, 0.99 * t, t, 1.99 * t, 2 * t, 5 * t, 9 * t, 20 * t, 40 * t, 63 * t, 64 * t, 1000 * t};
    // From one tic on, each bucket spans a doubling: 5 tics fall in 4 to 8, bucket 3, and 64 or
    // more share bucket 7.
    const int32_t bucket[] = {0, 0, 1, 1, 2, 3, 4, 5, 6, 6, 7, 7};
    for (size_t k = 0; k < sizeof bucket / sizeof bucket[0]; k++)
        EXPECT_EQ(frame_time_bucket(elapsed[k]), bucket[k]) << elapsed[k] / t;
}

TEST(FrameTiming, TicMomentsEndAtNow)
{
    tic_schedule s = {0.0, 0.0};
    s.target = 3 * tic_seconds;
    // The base maps the schedule's target onto now, so the last tic due lands on the present and
    // earlier ones lie behind it.
    const double now = 50.0, base = now - s.target;
    // One slot more than the three tics due, so a surplus tic shows in the count without writing
    // past the array.
    double moments[4];
    int n = 0;
    while (n < 4 && next_tic(&s, base, &moments[n])) n++;
    ASSERT_EQ(n, 3);
    EXPECT_NEAR(moments[0], now - 2 * tic_seconds, 1e-9);
    EXPECT_NEAR(moments[2], now, 1e-9);
}

TEST(ServerClock, ScaleTable)
{
    struct row {
        int32_t server_tic, current_tic, gate_drop;
        double scale;
    };
    // The rows fit one pattern: the lag less one tic, over 128, times 3 before the gate drop, 1
    // after it and 0.5 when ahead, added to 1. A lag of 65 gives 1 + 3 * 64 / 128 = 2.5.
    const row rows[] = {
        {1000, 1000 - 129, 2000, 4.0},     // far behind before the gate drop
        {1000, 1000 - 65, 2000, 2.5},      // half a second behind
        {1000, 999, 2000, 1.0},            // in step
        {3000, 3000 - 17, 2000, 1.125},    // behind after the gate drop, capped
        {3000, 3000 - 9, 2000, 1.0625},
        {1000, 1000 + 127, 0, 0.5},        // far ahead
        {1000, 1000 + 63, 0, 0.75},
    };
    for (const row& r : rows)
        EXPECT_NEAR(server_clock_scale(r.server_tic, r.current_tic, r.gate_drop), r.scale, 1e-6)
            << r.server_tic - r.current_tic;
}

TEST(ViewState, Table)
{
    struct row {
        int32_t state;
        int track, kind, rider, spy;
        int32_t expected;
        int local;
    };
    const row rows[] = {
        {view_title, 0, 0, 0, 0, view_title, 1},
        {view_first_person, 0, 1, 0, 0, view_title, 0},         // no track: the title
        {view_title, 1, 0, 1, 0, view_first_person, 1},
        {view_title, 1, 1, 0, 0, view_trackside, 0},
        {view_trackside, 1, 0, 1, 0, view_first_person, 1},     // a local rider is ridden
        {view_trackside, 1, 0, 1, 1, view_trackside, 0},        // spying keeps the cameras
        {view_third_person, 1, 0, 1, 0, view_third_person, 1},
        {view_editor, 1, 0, 1, 0, view_editor, 1},
        {view_first_person, 1, 1, 1, 0, view_first_person, 0},  // a replayed rider
        {view_first_person, 1, 0, 0, 0, view_trackside, 1},     // no rider to view
    };
    for (const row& r : rows) {
        // Neither valid answer, so a call that leaves it unwritten fails.
        int local = -1;
        EXPECT_EQ(choose_view_state(r.state, r.track, r.kind, r.rider, r.spy, &local), r.expected)
            << r.state << " " << r.track << r.kind << r.rider << r.spy;
        EXPECT_EQ(local, r.local);
    }
}

TEST(FrameLoop, EngineVolumeAndUploadBudget)
{
    EXPECT_EQ(engine_volume_factor(1, 0, 0, 1), 0.0f);
    EXPECT_EQ(engine_volume_factor(0, 1, 0, 1), 0.0f);
    EXPECT_EQ(engine_volume_factor(0, 0, 0, 1), 1.0f);
    EXPECT_EQ(engine_volume_factor(0, 0, 1, 1), 0.0f);
    EXPECT_EQ(engine_volume_factor(0, 0, 1, 0), 0.25f);
    EXPECT_EQ(terrain_upload_budget(0, 0), 1);
    // The budget doubles with each step of the second argument, 2^4 here; a nonzero first argument
    // lifts the limit.
    EXPECT_EQ(terrain_upload_budget(0, 4), 16);
    EXPECT_EQ(terrain_upload_budget(0, 10), 1024);
    EXPECT_EQ(terrain_upload_budget(1, 0), INT32_MAX);
}

TEST(Warp, LapRacesRestartWhenTheLeaderIsDone)
{
    // First lap of 5 gates, laps of 4.
    EXPECT_EQ(laps_done(4, 5, 4), 0);
    EXPECT_EQ(laps_done(5, 5, 4), 1);
    // The first lap takes 5 gates and the second 4, so 9 make two laps and the third needs 13.
    EXPECT_EQ(laps_done(12, 5, 4), 2);
    // Laps of no gates count as none done, even with the first lap's gates passed.
    EXPECT_EQ(laps_done(12, 5, 0), 0);
    EXPECT_FALSE(warp_restart_due(8, 2, 0, 5, 4));
    EXPECT_TRUE(warp_restart_due(9, 2, 0, 5, 4));
    EXPECT_FALSE(warp_restart_due(-1, 2, 0, 5, 4)); // no leader yet
}

TEST(Warp, ATimedRaceRestartsOnlyWhenFinished)
{
    // With a lap count of 0 the leader's gates don't matter; only the third argument brings the
    // restart.
    EXPECT_FALSE(warp_restart_due(0, 0, 0, 5, 4));
    EXPECT_FALSE(warp_restart_due(-1, 0, 0, 5, 4));
    EXPECT_TRUE(warp_restart_due(3, 0, 1, 5, 4));
}

float flat_ground(float, float) { return 10.0f; }
float high_ground(float, float) { return 100.0f; }

TEST(ThirdPersonCamera, BehindTheBikeAndLookingAtIt)
{
    third_person_inputs in = {};
    in.anchor[0] = 0, in.anchor[1] = 12, in.anchor[2] = 0;
    in.forward[2] = -1; // facing -Z
    in.local = 1;
    in.distance = 10;
    in.height = 3;
    float p[3], m[9];
    third_person_camera(in, flat_ground, p, m);
    EXPECT_NEAR(p[0], 0.0f, 1e-5f);
    EXPECT_NEAR(p[2], 10.0f, 1e-5f);
    // 12 + 3, which is also the lowest height allowed over this ground, 10 + 5.
    EXPECT_NEAR(p[1], 15.0f, 1e-5f);
    // Looks along minus the third column: toward the anchor.
    const float look[3] = {-m[2], -m[5], -m[8]};
    const float to_anchor[3] = {0 - p[0], 12 - p[1], 0 - p[2]};
    const float length = std::sqrt(to_anchor[0] * to_anchor[0] + to_anchor[1] * to_anchor[1] + to_anchor[2] * to_anchor[2]);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(look[k], to_anchor[k] / length, 1e-5f);
    EXPECT_NEAR(m[3], 0.0f, 1e-6f); // no roll: the right axis is level

    // Fast riding follows the velocity instead of the heading.
    in.velocity[0] = 40;
    third_person_camera(in, flat_ground, p, m);
    EXPECT_NEAR(p[0], -10.0f, 1e-4f);
    EXPECT_NEAR(p[2], 0.0f, 1e-4f);
    // Unless the camera is rigid.
    in.rigid = 1;
    third_person_camera(in, flat_ground, p, m);
    EXPECT_NEAR(p[2], 10.0f, 1e-4f);
    // The ground keeps it 5 ft up.
    third_person_camera(in, high_ground, p, m);
    EXPECT_NEAR(p[1], 105.0f, 1e-4f);
}

TEST(ThirdPersonCamera, ReplaysUseTheOrbit)
{
    third_person_inputs in = {};
    in.anchor[1] = 0;
    in.orbit_angle = 1.5707963f;
    // With local left at 0 the orbit fields place the camera; a quarter turn puts the whole
    // distance on x.
    in.orbit_distance = 20;
    in.orbit_height = 4;
    float p[3], m[9];
    third_person_camera(in, flat_ground, p, m);
    EXPECT_NEAR(p[0], 20.0f, 1e-4f);
    EXPECT_NEAR(p[2], 0.0f, 1e-4f);
    EXPECT_NEAR(p[1], 15.0f, 1e-4f); // the ground's 10 + 5 is above 0 + 4
}

} // namespace
