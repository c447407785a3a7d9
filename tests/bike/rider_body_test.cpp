#include <gtest/gtest.h>

#include <cmath>

#include "bike/body_pose.h"
#include "bike/knockout_table.h"
#include "bike/rider_body.h"
#include "tests/bike/race_world.h"

namespace {

class RiderBody : public ::testing::Test {
protected:
    race_world physics;
    rider_slot* slot = nullptr;

    void SetUp() override
    {
        dWorldSetGravity(physics.world, 0, 0, 0);
        slot = physics.build_rider(4);
        slot->vertical_spring = slot->fore_aft_spring = 0.5f;
        slot->vertical_damping = slot->fore_aft_damping = 0.75f;
    }
    void TearDown() override
    {
        for (int32_t& k : knockout_table) k = 0;
    }

    // The rider body moving at v, the velocity ring holding the same, so
    // that only the seat test sees it.
    void rider_moving(float vx, float vy, float vz)
    {
        dBodySetLinearVel(slot->bodies[BODY_RIDER], vx, vy, vz);
        for (auto& entry : slot->velocity_ring) entry[0] = vx, entry[1] = vy, entry[2] = vz;
    }

    // Runs crash tics with the contact group emptied after each, as the race
    // tic does; returns the number of tics until the crash ends (or limit).
    int crash_until_over(int limit)
    {
        int tics = 0;
        while (slot->crash_tics > 0 && tics < limit) {
            update_crash(slot);
            dJointGroupEmpty(race.contact_group);
            tics++;
        }
        return tics;
    }

    int crashed() const { return slot->crash_tics > 0; }
};

struct hardness_case {
    int fall_tic, land_tic, now;
    float hardness;
};

TEST_F(RiderBody, HardnessAfterLandings)
{
    const hardness_case cases[] = {
        {100, 50, 120, 1.5f}, // airborne since the fall began
        {0, 90, 90 + 64, 1.5f}, // half a second after landing from 0.7 s
        {0, 90, 90 + 16, 1.0f}, // 0.125 s after landing from 0.7 s
        {0, 90, 90 + 24, 1.25f}, // the effect fading out
        {0, 72, 72 + 8, 1.5f + -0.5f * ((72 / 128.0f - 0.559f) * 7.9365087f)}, // a 0.5625 s fall
        {0, 40, 40 + 8, 1.5f}, // a short hop changes nothing
    };
    for (const hardness_case& c : cases) {
        slot->fall_tic = c.fall_tic;
        slot->land_tic = c.land_tic;
        race.current_tic = c.now;
        EXPECT_NEAR(rider_hardness(slot), c.hardness, 1e-5) << c.fall_tic << " " << c.land_tic << " " << c.now;
    }
}

TEST_F(RiderBody, SeatTestLimits)
{
    struct {
        int fall, land, now;
        float speed;
        bool bails;
    } cases[] = {
        {100, 50, 120, 47, true}, // airborne: limit 46.5
        {100, 50, 120, 46, false},
        {0, 90, 90 + 200, 47, true}, // long after a landing: 46.5 too
        {0, 90, 90 + 200, 46, false},
        {0, 90, 90 + 16, 32, true}, // just after landing from 0.7 s: 31
        {0, 90, 90 + 16, 30, false},
    };
    int slot_index = 10;
    for (const auto& c : cases) {
        slot = physics.build_rider(slot_index++);
        slot->fall_tic = c.fall;
        slot->land_tic = c.land;
        race.current_tic = c.now;
        rider_moving(0, 0, c.speed);
        update_crash(slot);
        EXPECT_EQ(crashed(), c.bails) << c.speed << " at " << c.now;
    }
}

TEST_F(RiderBody, SeatTestIsRelativeToTheSeat)
{
    race.current_tic = 500;
    rider_moving(0, 0, -60);
    for (dBodyID body : slot->bodies) dBodySetLinearVel(body, 0, 0, -60);
    update_crash(slot);
    EXPECT_FALSE(crashed());
}

TEST_F(RiderBody, AccelerationTest)
{
    // A proper acceleration of 1600 ft/s^2: 50 ft/s gained over four tics,
    // less gravity's share.
    float dv = std::sqrt(1600.0f * 1600 - 32 * 32) / 32;
    struct {
        int land, now;
        bool bails;
    } cases[] = {
        {90, 90 + 13, true}, // 0.1 s after landing from 0.7 s: limit 1376
        {90, 90 + 500, false}, // ordinary riding: 2064
    };
    int slot_index = 20;
    for (const auto& c : cases) {
        slot = physics.build_rider(slot_index++);
        slot->fall_tic = 0;
        slot->land_tic = c.land;
        race.current_tic = c.now;
        for (dBodyID body : slot->bodies) dBodySetLinearVel(body, dv, 0, 0);
        update_crash(slot);
        EXPECT_EQ(crashed(), c.bails) << c.now;
    }
}

TEST_F(RiderBody, ArcadeRidersNeverBail)
{
    slot->arcade = 1;
    rider_moving(0, 0, 200);
    update_crash(slot);
    EXPECT_FALSE(crashed());
}

TEST_F(RiderBody, BailStartsACrash)
{
    knockout_table[0] = 256;
    knockout_table[15] = 7;
    rider_bail(slot);
    EXPECT_EQ(slot->crash_tics, 768);
    EXPECT_EQ(slot->crash_count, 1);
    EXPECT_EQ(dJointGetBody(slot->joints[JOINT_RIDER], 0), nullptr);
    // The foot anchors start at the pegs, moving with the rider body.
    float peg[3];
    body_point_world(slot->bodies[BODY_FRAME], bike_table[0].peg_points[0], peg);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(slot->crash_anchors[0][i], peg[i]);
    slot->crash_count = 40;
    slot->crash_tics = 0;
    rider_bail(slot);
    EXPECT_EQ(slot->crash_tics, 512 + 7); // counts past 15 use the last entry
}

TEST_F(RiderBody, KnockoutCrashLastsItsTicsOfStillness)
{
    knockout_table[0] = 256;
    rider_bail(slot);
    EXPECT_EQ(crash_until_over(2000), 768);
    EXPECT_EQ(dJointGetBody(slot->joints[JOINT_RIDER], 0), slot->bodies[BODY_RIDER]);
}

TEST_F(RiderBody, SlidingRiderNeverCountsDown)
{
    rider_bail(slot);
    dBodySetLinearVel(slot->bodies[BODY_RIDER], 3, 0, 0);
    EXPECT_EQ(crash_until_over(300), 300);
    EXPECT_EQ(slot->crash_tics, 512);
}

TEST_F(RiderBody, PullBackRopesShortenOverTheCrash)
{
    // At 320 tics the three ropes from the seat are 2.5 ft long: a rider
    // body 2.45 ft above the seat is free, 2.55 ft is pulled.
    const float* p = bike_table[0].rider_position;
    for (float lift : {2.45f, 2.55f}) {
        slot->crash_tics = 320;
        dJointAttach(slot->joints[JOINT_RIDER], nullptr, nullptr);
        dBodySetPosition(slot->bodies[BODY_RIDER], p[0], p[1] + lift, p[2]);
        dBodySetLinearVel(slot->bodies[BODY_RIDER], 0, 3, 0); // moving: no count-down
        update_crash(slot);
        EXPECT_EQ(slot->crash_tics, 320);
        EXPECT_EQ(contact_joints(slot->bodies[BODY_FRAME]), lift > 2.5f ? 3 : 0) << lift;
        dJointGroupEmpty(race.contact_group);
    }
    // Above 511 tics there are none from the seat; the arm ropes hold the
    // rider to the bars instead.
    slot->crash_tics = 600;
    update_crash(slot);
    EXPECT_EQ(contact_joints(slot->bodies[BODY_FRAME]), 0);
    EXPECT_GT(contact_joints(slot->bodies[BODY_FORK_UPPER]), 0);
}

TEST_F(RiderBody, FootStepsTowardItsPeg)
{
    slot->crash_tics = 300;
    dJointAttach(slot->joints[JOINT_RIDER], nullptr, nullptr);
    const bike_info* row = &bike_table[0];
    // The bike upright: lean 0 sends the right foot.
    float local[3] = {row->peg_points[1][0], row->peg_points[1][1] + 3, row->peg_points[1][2] + 1};
    float target[3];
    body_point_world(slot->bodies[BODY_FRAME], local, target);
    float* foot = slot->crash_anchors[2];
    foot[0] = target[0], foot[1] = target[1], foot[2] = target[2] + 10;
    update_crash(slot);
    EXPECT_NEAR(slot->crash_anchors[3][2], -4, 1e-5);
    dJointGroupEmpty(race.contact_group);
    // Within 1/32 ft proportionally slower.
    foot[2] = target[2] + 1.0f / 64;
    update_crash(slot);
    EXPECT_NEAR(slot->crash_anchors[3][2], -2, 1e-4);
}

TEST_F(RiderBody, ReseatPutsTheRiderBackOnTheTurnedBike)
{
    rider_bail(slot);
    dBodyID frame = slot->bodies[BODY_FRAME], rider = slot->bodies[BODY_RIDER];
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 0, 1, 0, 0.7);
    dBodySetRotation(frame, turn);
    dBodySetPosition(frame, 10, 2, -30);
    dBodySetPosition(rider, 14, 1, -25);
    slot->crash_tics = 1;
    update_crash(slot);
    EXPECT_EQ(slot->crash_tics, 0);
    EXPECT_EQ(dJointGetBody(slot->joints[JOINT_RIDER], 0), rider);
    EXPECT_EQ(dJointGetBody(slot->joints[JOINT_RIDER], 1), frame);
    const bike_info* row = &bike_table[0];
    float offset[3], seat[3], at[3];
    for (int i = 0; i < 3; i++) offset[i] = row->rider_position[i] - row->frame_position[i];
    body_point_world(frame, offset, seat);
    body_position(rider, at);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(at[i], seat[i], 1e-5);
    for (int i = 0; i < 12; i++) EXPECT_NEAR(dBodyGetRotation(rider)[i], turn[i], 1e-12);
    // Both ends of the joint sit at the same point, where it was built on
    // the frame.
    dVector3 a1, a2;
    dJointGetHinge2Anchor(slot->joints[JOINT_RIDER], a1);
    dJointGetHinge2Anchor2(slot->joints[JOINT_RIDER], a2);
    float local[3] = {0, row->rider_position[1] - row->frame_position[1], -50 - row->frame_position[2]};
    float built[3];
    body_point_world(frame, local, built);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(a1[i], built[i], 1e-4);
        EXPECT_NEAR(a2[i], built[i], 1e-4);
    }
}

TEST_F(RiderBody, SpringsPullTheRiderOntoTheSeat)
{
    dBodyID rider = slot->bodies[BODY_RIDER];
    update_rider_springs(slot);
    // On the seat: only the joint's suspension is set.
    EXPECT_EQ(contact_joints(rider), 0);
    EXPECT_NEAR(dJointGetHinge2Param(slot->joints[JOINT_RIDER], dParamSuspensionCFM), 1 / (30 * 0.75 + 5.0), 1e-6);
    EXPECT_EQ(dJointGetHinge2Param(slot->joints[JOINT_RIDER], dParamSuspensionERP), 0);
    // Dropped 0.3 ft below the seat: pushed up again.
    const float* p = bike_table[0].rider_position;
    dJointAttach(slot->joints[JOINT_RIDER], nullptr, nullptr);
    dBodySetPosition(rider, p[0], p[1] - 0.3f, p[2]);
    update_rider_springs(slot);
    EXPECT_EQ(contact_joints(rider), 2);
    dWorldStep(physics.world, 1.0 / 128);
    EXPECT_GT(dBodyGetLinearVel(rider)[1], 0);
    EXPECT_LT(dBodyGetLinearVel(slot->bodies[BODY_FRAME])[1], 0);
}

TEST_F(RiderBody, SpringsWithoutStiffnessMakeNoVerticalContact)
{
    slot->vertical_spring = slot->vertical_damping = 0;
    const float* p = bike_table[0].rider_position;
    dBodySetPosition(slot->bodies[BODY_RIDER], p[0], p[1] - 0.3f, p[2]);
    update_rider_springs(slot);
    EXPECT_EQ(contact_joints(slot->bodies[BODY_RIDER]), 1); // fore and aft only
}

TEST_F(RiderBody, FootTargetsOnThePegsAndInACrash)
{
    float left[3], right[3], wl, wr;
    foot_targets(slot, left, &wl, right, &wr);
    float peg[3];
    body_point_world(slot->bodies[BODY_FRAME], bike_table[0].peg_points[1], peg);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(right[i], peg[i]);
    EXPECT_EQ(wl, 0);
    EXPECT_EQ(wr, 0);
    // Deep in a crash the targets are the free feet.
    slot->crash_tics = 400;
    slot->crash_anchors[0][0] = 7, slot->crash_anchors[2][1] = -3;
    foot_targets(slot, left, &wl, right, nullptr);
    EXPECT_FLOAT_EQ(left[0], 7);
    EXPECT_FLOAT_EQ(right[1], -3);
    EXPECT_EQ(wl, 1);
}

TEST_F(RiderBody, CrashPoseRises)
{
    raise_crash_pose(slot);
    EXPECT_EQ(slot->controls.pose, 0);
    slot->crash_tics = 10;
    for (int i = 0; i < 20; i++) raise_crash_pose(slot);
    EXPECT_FLOAT_EQ(slot->controls.pose, 1);
}

TEST(BodyPlace, ClearsMotionAndTurn)
{
    race_world physics;
    dBodyID body = dBodyCreate(physics.world);
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 1, 0, 0, 1);
    dBodySetRotation(body, turn);
    dBodySetLinearVel(body, 1, 2, 3);
    dBodySetAngularVel(body, 1, 2, 3);
    dBodyAddForce(body, 5, 5, 5);
    const float at[3] = {1, 2, 3};
    body_place(body, at);
    EXPECT_EQ(dBodyGetPosition(body)[2], 3);
    EXPECT_EQ(dBodyGetRotation(body)[5], 1);
    EXPECT_EQ(dBodyGetLinearVel(body)[0], 0);
    EXPECT_EQ(dBodyGetAngularVel(body)[1], 0);
    EXPECT_EQ(dBodyGetForce(body)[2], 0);
}

TEST(BodyLean, SignAndRange)
{
    race_world physics;
    dBodyID body = dBodyCreate(physics.world);
    EXPECT_NEAR(body_lean_angle(body), 0, 1e-6);
    dMatrix3 r;
    // Rolled toward -X, to the rider's left when facing -Z: positive.
    dRFromAxisAndAngle(r, 0, 0, 1, 0.5);
    dBodySetRotation(body, r);
    EXPECT_NEAR(body_lean_angle(body), 0.5f, 1e-5);
    dRFromAxisAndAngle(r, 0, 0, 1, -0.5);
    dBodySetRotation(body, r);
    EXPECT_NEAR(body_lean_angle(body), -0.5f, 1e-5);
    // Pointing straight up: no heading, no lean rather than NaN.
    dRFromAxisAndAngle(r, 1, 0, 0, M_PI / 2);
    dBodySetRotation(body, r);
    EXPECT_FALSE(std::isnan(body_lean_angle(body)));
}

} // namespace
