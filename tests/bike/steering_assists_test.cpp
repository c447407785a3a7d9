/*
 * Checks the steering lock, the automatic dab and alignment, the upright hold and the bike's
 * dynamics tic, partly through functions given plain numbers and partly on a rider standing on
 * flat ground. The Handling fixture builds the ground, a harness over it and one settled rider;
 * AutoAlign adds a course of two gates and a lean. Tests on the rider either call one assist
 * directly and read the controls, motors or forces it left, or step whole tics through the
 * harness. The race record is global, so fixtures and tests set the fields they depend on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bike/bike_dynamics.h"
#include "bike/body_pose.h"
#include "bike/rider_controls.h"
#include "bike/riding_assists.h"
#include "bike/steering.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"

namespace {

const float pi = 3.14159265358979f;

class Handling : public ::testing::Test {
protected:
    // Declared before the harness, which is built from ground.t; members are constructed in this
    // order and destroyed in the reverse one.
    ground_world ground{[](int32_t, int32_t) { return 0.0f; }, 5, 4};
    driving_harness harness{ground.t};
    rider_slot* slot = nullptr;

    void SetUp() override
    {
        slot = harness.add_rider("cr125", 0, 60, 60);
        harness.run(256); // settled on its suspension
    }

    // Every angular motor on the frame made this tic.
    std::vector<dJointID> frame_motors()
    {
        // Found by walking the joints attached to the frame. Motors stay attached until
        // race.contact_group is emptied, so a test that makes a second one must empty the group
        // first.
        std::vector<dJointID> motors;
        dBodyID frame = slot->bodies[BODY_FRAME];
        for (int i = 0; i < dBodyGetNumJoints(frame); i++)
            if (dJointGetType(dBodyGetJoint(frame, i)) == dJointTypeAMotor) motors.push_back(dBodyGetJoint(frame, i));
        return motors;
    }
};

TEST_F(Handling, LockLimitFallsFromFullLockToTheRestrictedLock)
{
    float restricted = slot->restricted_lock;
    struct {
        float s, grip, expected;
    } cases[] = {
        {0, 1, pi / 4},
        {1, 1, pi / 4},
        {slot->full_lock_speed, 1, pi / 4},
        {slot->restricted_lock_speed, 1, restricted},
        {90, 1, restricted},
        {90, 0.25f, 4 * restricted}, // the lock grows as the grip falls
        {90, 0.01f, std::fmin(8 * restricted, pi / 4)},
    };
    // At 90 ft/s the lock is the restricted one divided by the grip: 0.25 gives four times as
    // much. Grip 0.01 would give a hundred times, but the growth stops at eight times and never
    // passes pi / 4.
    for (const auto& c : cases)
        EXPECT_NEAR(steering_lock_limit(slot, c.s, c.grip), c.expected, 1e-6) << c.s << " ft/s, grip " << c.grip;
    float between = steering_lock_limit(slot, 30, 1);
    EXPECT_GT(between, restricted);
    EXPECT_LT(between, pi / 4);
    rider_set_restricted_lock(slot, 0);
    EXPECT_EQ(steering_lock_limit(slot, 90, 1), 0);
}

TEST(SteeringLoad, FollowsTheSlipAgainstTheLock)
{
    // No lock at all: full load, not a division by zero.
    EXPECT_EQ(steering_load_value(40, 0, 0.1f, -0.3f, 0), 1);
    // At speed (r = 1): c1 = N / 4, c2 = N / 2.
    float N = 0.2f;
    // With N = 0.2, c1 is 0.05 and c2 is 0.1, so a slip of 0.1 gives (0.1 - 0.05) / 0.1 = 0.5.
    // Flipping both signs in the next check gives the same load, left and right being mirrored.
    EXPECT_NEAR(steering_load_value(40, N, 0.1f, -0.3f, 0), (0.1f - 0.05f) / 0.1f, 1e-6);
    EXPECT_NEAR(steering_load_value(40, N, -0.1f, 0.3f, 0), (0.1f - 0.05f) / 0.1f, 1e-6);
    // The same formula would give 4.5 here; the load is capped at 1.
    EXPECT_EQ(steering_load_value(40, N, 0.5f, -0.3f, 0), 1);
    // The bars turned far into the lean count as load too.
    EXPECT_NEAR(steering_load_value(40, N, -0.5f, -0.3f, -pi / 12 - 0.5f * pi / 12), 0.5f, 1e-5);
}

TEST(RiderHitCap, NoBalanceWhileJustHit)
{
    // The second argument sets a limit on the size of the first and keeps its sign: nothing passes
    // at 64 or more, 100 at 32, and 300 is untouched at 0. It is a clamp and not a scale, since 50
    // at 32 comes through whole.
    EXPECT_EQ(rider_hit_cap(300, 64), 0);
    EXPECT_EQ(rider_hit_cap(-300, 100), 0);
    EXPECT_FLOAT_EQ(rider_hit_cap(300, 32), 100);
    EXPECT_FLOAT_EQ(rider_hit_cap(-300, 32), -100);
    EXPECT_FLOAT_EQ(rider_hit_cap(50, 32), 50);
    EXPECT_FLOAT_EQ(rider_hit_cap(300, 0), 300);
}

TEST(BackUpStride, WalksOnlyNowAndThenBeforeTheGateDrops)
{
    const int drop = 1000; // the walk is free from tic 1024 on
    EXPECT_EQ(back_up_stride(512, drop), 0); // start of a stride
    // The stride that starts at tic 512 peaks 64 tics in.
    EXPECT_NEAR(back_up_stride(512 + 64, drop), 1, 1e-3);
    EXPECT_GT(back_up_stride(520, drop), 0);
    EXPECT_EQ(back_up_stride(700, drop), 0);
    EXPECT_EQ(back_up_stride(900, drop), 0);
    EXPECT_GT(back_up_stride(1100, drop), 0);
    // 1100 is 76 tics after 1024, and three times 128 tics later the bike is still walking. Before
    // the drop, 700 was only 188 tics after the start of a stride and already at rest.
    EXPECT_GT(back_up_stride(1100 + 128 * 3, drop), 0);
}

TEST_F(Handling, AutomaticDabHoldsAStandingBikeForOneTic)
{
    rider_set_auto_dab(slot, 1);
    rider_set_front_brake(slot, 0.25f);
    auto_dab(slot);
    // The dab is the share of max_dab_speed still unused, so the slight motion left after settling
    // keeps it just under 1.
    EXPECT_NEAR(slot->controls.dab, 1, 0.01); // all but still
    EXPECT_EQ(slot->controls.front_brake, 1);
    EXPECT_EQ(slot->controls.rear_brake, 1);

    // Through the dynamics tic the player's channels come back.
    rider_set_front_brake(slot, 0.25f);
    // The direct call above overwrote these channels, so they are set again before the whole tic
    // is tried.
    rider_set_rear_brake(slot, 0);
    rider_set_dab(slot, 0);
    harness.tic();
    EXPECT_EQ(slot->controls.front_brake, 0.25f);
    EXPECT_EQ(slot->controls.rear_brake, 0);
    EXPECT_EQ(slot->controls.dab, 0);
}

TEST_F(Handling, AutomaticDabNeverActsAboveItsSpeed)
{
    rider_set_auto_dab(slot, 1);
    // All bodies get the same velocity along -Z, the forward direction, so the bike moves as one
    // piece at 1 ft/s above the limit.
    for (dBodyID body : slot->bodies) dBodySetLinearVel(body, 0, 0, -(slot->max_dab_speed + 1));
    auto_dab(slot);
    EXPECT_EQ(slot->controls.dab, 0);
    EXPECT_EQ(slot->controls.front_brake, 0);
    // Just below it, off the throttle, a foot comes down a little.
    for (dBodyID body : slot->bodies) dBodySetLinearVel(body, 0, 0, -(slot->max_dab_speed - 3));
    dMatrix3 r;
    // Leans the frame about 40 degrees. Setting a rotation leaves the velocity alone, so the speed
    // is still 3 ft/s under the limit and the dab comes out as 3 / max_dab_speed.
    dRFromAxisAndAngle(r, 0, 0, 1, 0.7);
    dBodySetRotation(slot->bodies[BODY_FRAME], r);
    auto_dab(slot);
    EXPECT_NEAR(slot->controls.dab, 3 / slot->max_dab_speed, 1e-6);
    EXPECT_EQ(slot->controls.front_brake, 0);
}

TEST_F(Handling, UprightHoldPushesTowardUpright)
{
    // The force has the sign of the lean and is at its full 400 by 0.3 radians.
    EXPECT_EQ(upright_hold_force(slot, -0.3f, 0, 0), -400);
    EXPECT_EQ(upright_hold_force(slot, 0.3f, 0, 0), 400);
    // Already rolling back fast enough: no push.
    EXPECT_EQ(upright_hold_force(slot, -0.3f, 1, 0), 0);
    // Nearly upright it fades out.
    float small = upright_hold_force(slot, -0.05f, 0, 0);
    EXPECT_LT(small, 0);
    // The bound is about -204, so at 0.05 radians the push must be little more than half the full
    // force at the most.
    EXPECT_GT(small, -400 * 0.05f * 32 / pi);
    // At speed the load of the front wheel against its lock scales it.
    slot->steering_load = 0.5f;
    EXPECT_EQ(upright_hold_force(slot, -1.2f, 0, 20), 0); // this fast it may lean that far
    slot->controls.steering = -1; // unless the bars turn against the lean
    float fast = upright_hold_force(slot, -1.2f, 0, 20);
    // Full force times the steering load of 0.5 set above.
    EXPECT_FLOAT_EQ(fast, -400 * 0.5f);
}

class AutoAlign : public Handling {
protected:
    timing_gate gates[2] = {};
    // Both the first lap and the normal lap run through gate 0 and then gate 1. With gates_passed
    // at 1 the next gate is gates[1], the one the tests move.
    int32_t laps[4] = {0, 1, 0, 1};

    void SetUp() override
    {
        Handling::SetUp();
        race.timing_gates = gates;
        race.timing_gate_count = 2;
        race.lap_gates = laps;
        race.first_lap_length = 2;
        race.normal_lap_length = 2;
        slot->gates_passed = 1;
        // Leaning 45 degrees, standing, a foot down.
        const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
        // Kept so that the tests can place a gate to the left or right of the bike.
        frame_x = (float)p[0];
        frame_z = (float)p[2];
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, pi / 4);
        dBodySetRotation(slot->bodies[BODY_FRAME], r);
        slot->controls.dab = 1;
    }
    // timing_gates points into this fixture, which the global race record outlives.
    void TearDown() override { race.timing_gates = nullptr; }
    float frame_x = 0, frame_z = 0;
};

TEST_F(AutoAlign, TurnsTowardTheNextGateWithoutALine)
{
    gates[1].position[0] = frame_x + 40; // to the bike's right
    gates[1].position[2] = frame_z;
    float target[2];
    ASSERT_TRUE(auto_align_target(slot, target));
    EXPECT_EQ(target[0], gates[1].position[0]);
    dab_hold(slot);
    std::vector<dJointID> motors = frame_motors();
    ASSERT_EQ(motors.size(), 1u);
    // The turn is about the upward axis, so a turn to the right is negative: a quarter turn per
    // second.
    EXPECT_FLOAT_EQ(dJointGetAMotorParam(motors[0], dParamVel), -pi / 2);
    EXPECT_FLOAT_EQ(dJointGetAMotorParam(motors[0], dParamFMax), 320 * slot->total_mass);
    // Removes the first motor; otherwise the next call would leave two on the frame and the count
    // of one would fail.
    dJointGroupEmpty(race.contact_group);

    gates[1].position[0] = frame_x - 40; // to the left
    dab_hold(slot);
    motors = frame_motors();
    ASSERT_EQ(motors.size(), 1u);
    EXPECT_FLOAT_EQ(dJointGetAMotorParam(motors[0], dParamVel), pi / 2);
}

TEST_F(AutoAlign, NothingOnceFinishedOrWithoutGates)
{
    gates[1].position[0] = frame_x + 40;
    // A finished rider gets no motor even with a gate to turn to. As none is made, the group needs
    // no emptying before the second case.
    slot->finished = 1;
    dab_hold(slot);
    EXPECT_TRUE(frame_motors().empty());
    slot->finished = 0;
    race.timing_gate_count = 0;
    dab_hold(slot);
    EXPECT_TRUE(frame_motors().empty());
}

TEST(GateOfCrossing, FirstLapThenTheNormalLapOverAndOver)
{
    timing_gate gates[4] = {};
    for (int i = 0; i < 4; i++) gates[i].position[0] = (float)i;
    // The first three entries are the first lap and the last three repeat. Entries from 100000 up
    // stand for the gate left after taking 100000 away, so crossing 2 reads 100001 and gives gate
    // 1. Crossing 7 reads entry 3 + (7 - 3) % 3 = 4 and gives gate 2.
    int32_t laps[] = {3, 0, 100001, 1, 2, 100000};
    race.timing_gates = gates;
    race.timing_gate_count = 4;
    race.lap_gates = laps;
    race.first_lap_length = 3;
    race.normal_lap_length = 3;
    int expected[] = {3, 0, 1, 1, 2, 0, 1, 2, 0};
    for (int n = 0; n < 9; n++) EXPECT_EQ(gate_of_crossing(n), &gates[expected[n]]) << n;
    race.timing_gates = nullptr;
    // The gate count is still 4 here; the null array alone must give null.
    EXPECT_EQ(gate_of_crossing(0), nullptr);
}

TEST(OrientationStep, EqualOrientationsGiveNoTurn)
{
    double q[4] = {0.9238795325, 0, 0.3826834324, 0};
    // Filled with 9 so that the zeros must have been written by the call. No turn means no axis
    // either, and the result must still be exactly zero.
    float w[3] = {9, 9, 9};
    orientation_step_velocity(w, q, q);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 0);
    EXPECT_EQ(w[2], 0);
}

TEST(OrientationStep, AQuarterTurnWithinOneTic)
{
    race.tic_length = 1.0 / 128;
    double a[4] = {1, 0, 0, 0};
    // Quaternions are stored with the real part first, so this is a quarter turn about Y. Made in
    // one tic of 1/128 second, it needs about 201 radians per second.
    double b[4] = {std::sqrt(0.5), 0, std::sqrt(0.5), 0};
    float w[3];
    orientation_step_velocity(w, a, b);
    EXPECT_NEAR(w[0], 0, 1e-3);
    EXPECT_NEAR(w[1], pi / 2 * 128, 1e-2);
    EXPECT_NEAR(w[2], 0, 1e-3);
    // Back again is the other way round.
    orientation_step_velocity(w, b, a);
    EXPECT_NEAR(w[1], -pi / 2 * 128, 1e-2);
}

TEST(OrientationStep, ASmallTurnAboutAnyAxis)
{
    race.tic_length = 1.0 / 128;
    // A unit vector: 0.2304 + 0.36 + 0.4096 = 1. The turn of 0.05 radians in one tic gives a speed
    // of 6.4 radians per second along it.
    double axis[3] = {0.48, -0.6, 0.64};
    double angle = 0.05;
    double s = std::sin(angle / 2);
    double a[4] = {std::cos(0.2), 0, 0, std::sin(0.2)};
    double turn[4] = {std::cos(angle / 2), axis[0] * s, axis[1] * s, axis[2] * s};
    // b = turn * a: the turn applied in world space after a.
    double b[4] = {turn[0] * a[0] - turn[1] * a[1] - turn[2] * a[2] - turn[3] * a[3],
                   turn[0] * a[1] + turn[1] * a[0] + turn[2] * a[3] - turn[3] * a[2],
                   turn[0] * a[2] - turn[1] * a[3] + turn[2] * a[0] + turn[3] * a[1],
                   turn[0] * a[3] + turn[1] * a[2] - turn[2] * a[1] + turn[3] * a[0]};
    float w[3];
    orientation_step_velocity(w, a, b);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(w[i], axis[i] * angle * 128, 0.05) << i;
}

TEST_F(Handling, RiderHitTimerCountsDown)
{
    slot->rider_hit_timer = 64;
    harness.run(63);
    EXPECT_EQ(slot->rider_hit_timer, 1);
    harness.tic();
    EXPECT_EQ(slot->rider_hit_timer, 0);
    // The timer loses one per tic, so half a tic left must stop at 0 and not go to -0.5.
    slot->rider_hit_timer = 0.5f;
    harness.tic();
    EXPECT_EQ(slot->rider_hit_timer, 0);
}

TEST_F(Handling, AGhostGetsNoForcesButKeepsItsFeet)
{
    rider_hide(slot);
    // Cleared so that whatever is found afterwards came from this tic. bike_dynamics_tic is called
    // directly because a world step would clear the forces before they could be read.
    for (dBodyID body : slot->bodies) dBodySetForce(body, 0, 0, 0);
    // A marker value: had the tic set up the suspension, it would have been overwritten.
    dJointSetSliderParam(slot->joints[JOINT_FORK_SLIDER], dParamFMax, 12345);
    slot->controls.throttle = 1;
    slot->rider_hit_timer = 10;
    slot->controls.pose = 0.5f;
    bike_dynamics_tic(slot);
    EXPECT_EQ(dJointGetSliderParam(slot->joints[JOINT_FORK_SLIDER], dParamFMax), 12345);
    EXPECT_EQ(slot->rider_hit_timer, 10);
    for (dBodyID body : slot->bodies) {
        const dReal* f = dBodyGetForce(body);
        EXPECT_EQ(f[0] * f[0] + f[1] * f[1] + f[2] * f[2], 0);
    }
    EXPECT_LT(slot->controls.pose, 0.5f); // the limb update ran
    EXPECT_TRUE(frame_motors().empty());
}

TEST_F(Handling, DownMarkAfterTwoSecondsAtLowSpeed)
{
    // The 256 tics, two seconds at 128 a second, are counted from a gate drop set to now. The mark
    // must still be missing after them and present two tics later.
    race.gate_drop_tic = race.current_tic;
    slot->touched_ground = 0;
    harness.run(256);
    EXPECT_EQ(slot->touched_ground, 0);
    harness.run(2);
    EXPECT_EQ(slot->touched_ground, 1);
}

TEST_F(Handling, JointForceCorrectionCancelsTheNetJointForce)
{
    dBodyID frame = slot->bodies[BODY_FRAME];
    for (dJointFeedback& f : slot->joint_feedback) f = {};
    slot->joint_feedback[JOINT_SWINGARM].f1[1] = 3;
    slot->joint_feedback[JOINT_SWINGARM].f2[1] = 2;
    dBodySetForce(frame, 0, 0, 0);
    dBodySetTorque(frame, 0, 0, 0);
    joint_force_correction(slot);
    // The frame gets the opposite of both sides' forces together: -(3 + 2).
    EXPECT_DOUBLE_EQ(dBodyGetForce(frame)[1], -5);
    // The swingarm's share of the force acts off the frame's centre.
    const dReal* p = dBodyGetPosition(frame);
    const dReal* arm = dBodyGetPosition(slot->bodies[BODY_SWINGARM]);
    // Only the 3 acts at the swingarm. A force of -3 along Y at a distance z gives a torque of 3z
    // about X, while the 2 acts at the frame's centre and gives none.
    EXPECT_NEAR(dBodyGetTorque(frame)[0], (arm[2] - p[2]) * 3, 1e-9);

    // With the rider thrown off nothing is corrected.
    dBodySetForce(frame, 0, 0, 0);
    // Attaching the joint to no bodies is how the rider counts as thrown off.
    dJointAttach(slot->joints[JOINT_RIDER], nullptr, nullptr);
    joint_force_correction(slot);
    EXPECT_EQ(dBodyGetForce(frame)[1], 0);
}

TEST_F(Handling, NoJointForceCorrectionInTheFirstTwoTics)
{
    auto frame_force_after_tic = [&](int tic) {
        reset_rider(slot);
        for (dJointFeedback& f : slot->joint_feedback) f = {};
        // A false joint force far larger than the others on the frame, so the sign and size of the
        // result show whether the correction ran. The limits below leave 1e5 for the rest.
        slot->joint_feedback[JOINT_FORK_SLIDER].f1[0] = 1e6;
        dBodySetForce(slot->bodies[BODY_FRAME], 0, 0, 0);
        race.current_tic = tic;
        bike_dynamics_tic(slot);
        dJointGroupEmpty(race.contact_group);
        return dBodyGetForce(slot->bodies[BODY_FRAME])[0];
    };
    EXPECT_GT(frame_force_after_tic(0), -1e5);
    EXPECT_GT(frame_force_after_tic(1), -1e5);
    EXPECT_LT(frame_force_after_tic(2), -9e5);
}

TEST_F(Handling, FallAndLandingTics)
{
    translate_rider(slot, 0, 10, 0);
    for (dBodyID body : slot->bodies) dBodySetLinearVel(body, 0, -1, 0);
    // Read before stepping, since the fall is recorded under the tic in which it began.
    int start = race.current_tic;
    harness.tic();
    EXPECT_EQ(slot->fall_tic, start);
    EXPECT_LT(slot->land_tic, slot->fall_tic);
    // Two seconds are more than a drop of ten feet takes. Either wheel touching is then enough, as
    // the bike may be bouncing or tipping.
    harness.run(256);
    EXPECT_GT(slot->land_tic, slot->fall_tic);
    EXPECT_TRUE(slot->front_contact.depth > 0 || slot->rear_contact.depth > 0);
}

} // namespace
