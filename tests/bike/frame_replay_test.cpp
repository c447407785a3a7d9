// Rebuilding riders from their recorded frames: the search of the history
// ring, the field interpolations, extrapolation past the newest frame, and
// the ghost and solid ways of applying a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bike/bike_info.h"
#include "bike/frame_replay.h"
#include "bike/rider_controls.h"
#include "bike/rider_frame.h"
#include "bike/state_history.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"

namespace {

float flat(int32_t, int32_t)
{
    return 0;
}

// Fills slot 0's ring with the tics given, oldest first, the newest at
// ring index `newest` (earlier ones wrap back from it).
void fill_ring(const std::vector<int32_t>& tics, int newest)
{
    clear_state_histories();
    state_history& h = state_histories[0];
    h.newest = newest;
    for (size_t i = 0; i < tics.size(); i++) {
        int index = ((newest - (int)(tics.size() - 1 - i)) % HISTORY_ENTRIES + HISTORY_ENTRIES) % HISTORY_ENTRIES;
        h.tics[index] = tics[i];
    }
}

TEST(FrameSearch, FindsTheEntriesAroundATic)
{
    struct {
        std::vector<int32_t> tics;
        int newest;
        int32_t tic;
        int found, lower, upper;
    } cases[] = {
        {{}, 0, 10, 0, 0, 0},
        {{100}, 5, 150, 1, 5, 5},            // one entry, newest below: both the newest
        {{96, 100}, 5, 150, 1, 4, 5},        // newest below: the one before it and the newest
        {{96, 100, 104}, 5, 101, 1, 4, 5},   // between: the first below, the one after it
        {{96, 100, 104}, 5, 100, 1, 3, 4},   // equal to a tic: that entry is the upper one
        {{96, 100, 104}, 5, 20, 1, 3, 4},    // all above: the oldest and the one after it
        {{96}, 5, 20, 1, 5, 5},              // one entry above: that entry twice
        {{96, 100, 104}, 1, 102, 1, 0, 1},   // wrapping from 0 back to 127
        {{96, 100, 104}, 0, 102, 1, 127, 0},
        {{0, 4}, 3, -5, 1, 2, 3},            // a negative tic counts as 0
    };
    for (const auto& c : cases) {
        fill_ring(c.tics, c.newest);
        int lower = -1, upper = -1;
        ASSERT_EQ(find_frames_around_tic(0, c.tic, &lower, &upper), c.found) << "tic " << c.tic;
        if (!c.found) continue;
        EXPECT_EQ(lower, c.lower) << "tic " << c.tic << " newest " << c.newest;
        EXPECT_EQ(upper, c.upper) << "tic " << c.tic << " newest " << c.newest;
    }
}

TEST(FrameSearch, AFullRingWithNothingBelowGivesTheOldestPair)
{
    clear_state_histories();
    state_history& h = state_histories[0];
    h.newest = 10;
    for (int k = 0; k < HISTORY_ENTRIES; k++) h.tics[(10 - k + HISTORY_ENTRIES) % HISTORY_ENTRIES] = 1000 - 4 * k;
    int lower, upper;
    ASSERT_EQ(find_frames_around_tic(0, 5, &lower, &upper), 1);
    EXPECT_EQ(lower, 11);
    EXPECT_EQ(upper, 12);
    clear_state_histories();
}

TEST(FrameInterpolation, AnglesTakeTheShortWayAcrossTheWrap)
{
    struct {
        uint8_t p, q;
        float f;
        int expected, tolerance;
    } cases[] = {
        {250, 5, 0.5f, 0, 2}, // near 0 or 255, not 128
        {5, 250, 0.5f, 255, 2},
        {10, 40, 0.5f, 25, 0},
        {0, 200, 0.5f, 100, 0}, // a forward turn of up to 7/8 goes forward
        {100, 50, 1, 50, 0},
    };
    for (const auto& c : cases) {
        uint8_t out;
        lerp_angle_byte(&out, c.p, c.q, c.f);
        int distance = std::abs(out - c.expected);
        distance = std::min(distance, 256 - distance);
        EXPECT_LE(distance, c.tolerance) << (int)c.p << " to " << (int)c.q << " gave " << (int)out;
    }
}

TEST(FrameInterpolation, FieldsClampAndHitTheirEnds)
{
    uint8_t out[3];
    const uint8_t lo[3] = {0, 0, 0}, hi[3] = {0xff, 0xff, 0xff}, mid[3] = {0x00, 0x00, 0x80};
    lerp_position24(out, lo, hi, 1);
    EXPECT_EQ(read_field24(out), 16777215u);
    lerp_position24(out, mid, hi, 3); // extrapolated past the edge holds there
    EXPECT_EQ(read_field24(out), 16777215u);
    lerp_position24(out, mid, mid, 0.5f);
    EXPECT_EQ(read_field24(out), 0x800000u);
    uint8_t b;
    lerp_byte(&b, 0, 255, 0.5f);
    EXPECT_EQ(b, 128);
    lerp_byte(&b, 200, 255, 4);
    EXPECT_EQ(b, 255);
    uint8_t f16[2];
    const uint8_t a16[2] = {0, 0}, b16[2] = {0xff, 0xff};
    lerp_field16(f16, a16, b16, 0.25f);
    EXPECT_EQ(read_field16(f16), 16384u);
}

TEST(FrameInterpolation, QuaternionsBlendTheShortWay)
{
    // b is a as the opposite sign: the same orientation.
    float a[4] = {0.6f, 0.8f, 0, 0};
    const float b[4] = {-0.6f, -0.8f, 0, 0};
    quat_blend(a, b, 0.5f);
    EXPECT_NEAR(a[0], -0.6f, 1e-6f);
    EXPECT_NEAR(a[1], -0.8f, 1e-6f);
    float c[4] = {1, 0, 0, 0};
    const float d[4] = {0, 0, 1, 0};
    quat_blend(c, d, 0.5f);
    EXPECT_NEAR(c[0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(c[2], std::sqrt(0.5f), 1e-6f);
}

// Two riders on a flat field: one recorded moving, one replayed as a ghost
// from its frames.
struct replay_fixture {
    ground_world ground{flat, 6, 4};
    driving_harness harness{ground.t};
    rider_slot* ghost;

    replay_fixture()
    {
        clear_state_histories();
        ghost = harness.add_rider("kx250f(2007)", 0, 100, 100);
        rider_set_presence(ghost, 0.1f);
    }
    ~replay_fixture() { clear_state_histories(); }

    // Frame of the ghost's own bike standing at x, stored at `tic`.
    void record(int32_t tic, float x, uint8_t state = 0)
    {
        reset_rider(ghost); // which makes it solid again
        rider_set_presence(ghost, 0.1f);
        translate_rider(ghost, x, 1.5f, 200);
        uint8_t frame[RIDER_FRAME_BYTES];
        encode_rider_frame(ghost, frame);
        frame[FRAME_STATE] = state;
        state_history& h = state_histories[0];
        if (h.tics[h.newest] != -1) h.newest = (h.newest + 1) % HISTORY_ENTRIES;
        h.tics[h.newest] = tic;
        memcpy(h.frames[h.newest], frame, sizeof frame);
    }
    float frame_x() const { return (float)dBodyGetPosition(ghost->bodies[BODY_FRAME])[0]; }
};

TEST(FrameReplay, PositionIsExtrapolatedAtMostHalfASecond)
{
    replay_fixture f;
    f.record(96, 100);
    f.record(100, 102);
    ASSERT_EQ(replay_rider_from_history(f.ghost, 98, 5), 1);
    EXPECT_NEAR(f.frame_x(), 101, 0.01f);
    // Velocity from the pair of frames: 2 ft in 4 tics.
    EXPECT_NEAR(dBodyGetLinearVel(f.ghost->bodies[BODY_FRAME])[0], 2 / (4 / 128.0), 0.05);
    replay_rider_from_history(f.ghost, 150, 5);
    EXPECT_NEAR(f.frame_x(), 102 + 0.5f * 50, 0.01f);
    replay_rider_from_history(f.ghost, 164, 5);
    float at_limit = f.frame_x();
    EXPECT_NEAR(at_limit, 102 + 0.5f * 64, 0.01f);
    replay_rider_from_history(f.ghost, 400, 5);
    EXPECT_FLOAT_EQ(f.frame_x(), at_limit);
    // Before every frame: the oldest one alone.
    replay_rider_from_history(f.ghost, 10, 5);
    EXPECT_NEAR(f.frame_x(), 100, 0.01f);
    // A version-4 demo is not interpolated: the older frame holds.
    replay_rider_from_history(f.ghost, 98, 4);
    EXPECT_NEAR(f.frame_x(), 100, 0.01f);
}

TEST(FrameReplay, InterpolatedFramesHaveTheEncodedBitCleared)
{
    replay_fixture f;
    f.record(0, 100);
    f.record(4, 101);
    const state_history& h = state_histories[0];
    EXPECT_EQ(h.frames[0][FRAME_SWINGARM] & 1, 1);
    uint8_t out[RIDER_FRAME_BYTES];
    interpolate_rider_frames(h.frames[0], h.frames[1], 0.5f, out);
    EXPECT_EQ(out[FRAME_SWINGARM] & 1, 0);
    EXPECT_EQ(out[FRAME_STATE], h.frames[0][FRAME_STATE]);
}

TEST(FrameReplay, AGhostIsHeldAboveTheGroundAndCrashesWithAnchors)
{
    replay_fixture f;
    // A frame with the bike's frame body at ground level: the tyres sunk in.
    f.record(0, 100);
    state_history& h = state_histories[0];
    write_field24(h.frames[0] + 3, 0);
    h.frames[0][FRAME_STATE] = 0xF7;
    f.ghost->controls.pose = 0;
    replay_rider_from_history(f.ghost, 0, 5);
    const dReal* wheel = dBodyGetPosition(f.ghost->bodies[BODY_REAR_WHEEL]);
    float radius = rider_get_bike_info(f.ghost)->rear_wheel.tyre_major_radius;
    EXPECT_NEAR(wheel[1] - radius, 0, 0.01) << "the tyre's lowest point on the ground";
    EXPECT_GT(f.ghost->crash_tics, 0);
    EXPECT_NE(f.ghost->crash_anchors[0][0], 0);
    EXPECT_FLOAT_EQ(f.ghost->controls.pose, 8 / 128.0f);
}

TEST(FrameReplay, ASolidRiderIsPulledByCappedForcesFromItsPresence)
{
    replay_fixture f;
    f.record(0, 100);
    f.record(4, 100);
    struct {
        float presence;
        bool pulled;
    } cases[] = {{1, false}, {0.6f, true}, {0.3f, true}};
    for (const auto& c : cases) {
        reset_rider(f.ghost);
        translate_rider(f.ghost, 110, 1.5f, 200); // 10 ft off the frames
        rider_set_presence(f.ghost, c.presence);
        dBodySetForce(f.ghost->bodies[BODY_FRAME], 0, 0, 0);
        replay_rider_from_history(f.ghost, 2, 5);
        const dReal* force = dBodyGetForce(f.ghost->bodies[BODY_FRAME]);
        double length = std::sqrt(force[0] * force[0] + force[1] * force[1] + force[2] * force[2]);
        if (!c.pulled) {
            EXPECT_EQ(length, 0) << c.presence;
            continue;
        }
        EXPECT_LT(force[0], 0) << "toward the frames";
        EXPECT_LE(length, 2500.001) << c.presence;
        if (c.presence < 0.5f) {
            EXPECT_NEAR(length, 2500, 0.01) << "capped";
        }
    }
}

} // namespace
