/*
 * Checks the damping, suspension, engine, driveline, brake and gear shift rules against values
 * worked out by hand or from the bike's table row. The fixture puts one rider on flat ground in a
 * physics world. A test then writes slot fields such as engine speed, contact depth and slide,
 * sets body velocities through ODE, and calls the function directly. No world step runs between
 * the writing and the call, so the function sees exactly what was set. The automatic shift tests
 * first run the simulation to load the suspension.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bike/bike_info.h"
#include "bike/drivetrain.h"
#include "bike/rider_controls.h"
#include "bike/suspension.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"

namespace {

// 60 / (2 pi): slot->engine_speed is in radians per second, while the table and the tests speak in
// rpm.
const float rpm_per_rad_s = 9.549296585513721f;

class BikeParts : public ::testing::Test {
protected:
    // The order of these two members matters: the harness takes ground.t when it is constructed,
    // and being declared later it is destroyed first, while the terrain still exists.
    ground_world ground{[](int32_t, int32_t) { return 0.0f; }, 5, 4};
    driving_harness harness{ground.t};
    rider_slot* slot = nullptr;
    const bike_info* row = nullptr;

    void SetUp() override
    {
        // The harness owns the slot and frees it in its destructor. GoogleTest builds a new
        // fixture for every test, so changes to the slot or to race don't carry over.
        slot = harness.add_rider("cr125", 0, 60, 60);
        row = rider_get_bike_info(slot);
    }
    void set_rpm(float rpm) { slot->engine_speed = rpm / rpm_per_rad_s; }
};

TEST(DampingRule, ClampsTheSlowValueAndPushesAgainstTheMotion)
{
    // Compressing at 0.1 with compression 100: m = 10.
    EXPECT_FLOAT_EQ(damping_force(-0.1f, 100, 5, 50, 0), 15);
    // 10 - 9.5 would leave 0.5, so the floor of m / 8 = 1.25 applies.
    EXPECT_FLOAT_EQ(damping_force(-0.1f, 100, -9.5f, 50, 0), 10.0f / 8); // a slow value too negative
    EXPECT_FLOAT_EQ(damping_force(-0.1f, 100, 500, 50, 0), 80); // capped at 8 m
    // Extending uses the rebound values and pulls back toward compression.
    EXPECT_FLOAT_EQ(damping_force(0.2f, 100, 5, 50, 2), -12);
    // With no motion there is no direction to push against, so the slow value of 2 adds nothing.
    EXPECT_FLOAT_EQ(damping_force(0, 100, 5, 50, 2), 0);
}

TEST_F(BikeParts, LinkageCurveAtItsEndsAndBreakpoint)
{
    // The curve takes the fraction of travel used, 0 to 1, and joins two pieces at b with equal
    // value and slope. A jump in slope there would be a jump in shock torque.
    float value, slope;
    float b = row->linkage_breakpoint;
    linkage_curve(slot, 0, &value, &slope);
    EXPECT_FLOAT_EQ(value, 0);
    EXPECT_NEAR(slope, row->linkage_slope_start, 1e-5);
    linkage_curve(slot, b, &value, &slope);
    EXPECT_NEAR(value, row->linkage_mid_value, 1e-6);
    EXPECT_NEAR(slope, row->linkage_slope_mid, 1e-5);
    // Just past the breakpoint the second piece carries on smoothly.
    float after, after_slope;
    linkage_curve(slot, b + 1e-4f, &after, &after_slope);
    EXPECT_NEAR(after, row->linkage_mid_value, 1e-4);
    EXPECT_NEAR(after_slope, row->linkage_slope_mid, 1e-3);
    linkage_curve(slot, 1, &value, &slope);
    EXPECT_NEAR(value, row->linkage_full_value, 1e-6);
    EXPECT_NEAR(slope, row->linkage_slope_end, 1e-5);
}

TEST_F(BikeParts, ForkSpringFadesOutAtFullExtensionAndTheAirSpringStiffens)
{
    slot->fork_oil_level = 0.3f;
    float travel = row->fork_travel;
    EXPECT_EQ(fork_force(slot, 0, 0), 0);
    // At 1/64 of travel the fade lets half the force through.
    float x = -travel / 64;
    // x is negative in compression, so V / (V + x) rises above 1 as the air is squeezed: with 1 ft
    // of travel it is 1.3 / 1.284 here.
    float V = 0.3f + travel;
    float full = (slot->fork_preload - x) * slot->fork_spring_rate +
                 (std::pow(V / (V + x), 1.4f) - 1) * 82.4616928100586f;
    EXPECT_NEAR(fork_force(slot, x, 0), full / 2, 1e-3);
    // Compressed 0.5 ft on a 1 ft fork: the air spring adds
    // (((o + 1) / (o + 0.5))^1.4 - 1) x 82.46.
    ASSERT_FLOAT_EQ(travel, 1);
    // Well away from full extension the fade is gone and the two parts simply add. The air part is
    // (1.625^1.4 - 1) x 82.46, about 80.3.
    float spring = (slot->fork_preload + 0.5f) * slot->fork_spring_rate;
    float air = (std::pow(1.3f / 0.8f, 1.4f) - 1) * 82.4616928100586f;
    EXPECT_NEAR(fork_force(slot, -0.5f, 0), spring + air, 1e-2);
    // Compressing faster pushes back harder.
    EXPECT_GT(fork_force(slot, -0.5f, -1), fork_force(slot, -0.5f, 0));
}

TEST_F(BikeParts, ShockTorqueFollowsTheLinkage)
{
    EXPECT_EQ(shock_torque(slot, 0, 0), 0);
    // Compression is a negative swingarm angle; half the travel is the fraction 0.5 given to
    // linkage_curve. The slope appears in the expected torque because it is the leverage that
    // turns spring force into torque.
    float a = -0.5f * row->swingarm_travel;
    float value, slope;
    linkage_curve(slot, 0.5f, &value, &slope);
    EXPECT_NEAR(shock_torque(slot, a, 0), slope * (slot->shock_preload + value) * slot->shock_spring_rate, 1e-2);
    EXPECT_GT(shock_torque(slot, -row->swingarm_travel, 0), shock_torque(slot, a, 0));
}

TEST_F(BikeParts, ReadoutsUseTheRowDamping)
{
    float travel, speed, share;
    float sum = fork_readout(slot, &travel, &speed, &share);
    EXPECT_NEAR(travel, 0, 1e-6);
    // At rest only the slow rebound value counts.
    EXPECT_FLOAT_EQ(sum, row->fork_slow_rebound_damping + std::fabs(speed) * row->fork_rebound_damping);
    sum = shock_readout(slot, &travel, &speed, &share);
    EXPECT_GE(travel, 0);
    EXPECT_GT(share, 0.9f);
}

TEST_F(BikeParts, TorqueTable)
{
    // The tables hold 50 entries 500 rpm apart, so 10250 rpm is position 20.5, midway between
    // entries 20 and 21. Past entry 49 (24500 rpm) the last value holds. Throttle blends linearly
    // from the closed to the open table.
    struct {
        float rpm, throttle, expected;
    } cases[] = {
        {0, 0, row->closed_throttle_torque[0]},
        {0, 1, row->open_throttle_torque[0]},
        {49 * 500, 1, row->open_throttle_torque[49]},
        {60000, 0, row->closed_throttle_torque[49]},
        {60000, 1, row->open_throttle_torque[49]},
        {10250, 1, (row->open_throttle_torque[20] + row->open_throttle_torque[21]) / 2},
        {10000, 0.5f, (row->open_throttle_torque[20] + row->closed_throttle_torque[20]) / 2},
    };
    for (const auto& c : cases) {
        set_rpm(c.rpm);
        slot->controls.throttle = c.throttle;
        EXPECT_NEAR(engine_torque(slot), c.expected, 1e-3) << c.rpm << " rpm, throttle " << c.throttle;
    }
}

TEST_F(BikeParts, WheelieTorqueCut)
{
    set_rpm(10000);
    slot->controls.throttle = 1;
    float full = engine_torque(slot);
    ASSERT_GT(full, 0);
    // A contact depth of 0 means the wheel is in the air. The cut needs the front up, the rear
    // down and the frame still pitching up.
    slot->front_contact.depth = 0;
    slot->rear_contact.depth = 0.05f;
    rider_set_stop_wheelies(slot, 3);
    dBodySetAngularVel(slot->bodies[BODY_FRAME], 0.5, 0, 0); // pitching up
    EXPECT_EQ(engine_torque(slot), 0);
    dBodySetAngularVel(slot->bodies[BODY_FRAME], -0.1, 0, 0); // coming down
    EXPECT_FLOAT_EQ(engine_torque(slot), full);
    dBodySetAngularVel(slot->bodies[BODY_FRAME], 0.5, 0, 0);
    rider_set_stop_wheelies(slot, 2); // front brake release only
    EXPECT_FLOAT_EQ(engine_torque(slot), full);
}

TEST_F(BikeParts, ClutchAtZeroPassesNothingAndHoldsTheWindUp)
{
    set_rpm(9000);
    slot->controls.clutch = 0;
    slot->engine_angle = 0.3f;
    // ODE accumulates torque on a body until the next world step, so it is cleared here to read
    // back the driveline's share alone.
    dBodySetTorque(slot->bodies[BODY_REAR_WHEEL], 0, 0, 0);
    driveline_step(slot);
    EXPECT_EQ(dBodyGetTorque(slot->bodies[BODY_REAR_WHEEL])[0], 0);
    float wheel = (float)dJointGetHingeAngle(slot->joints[JOINT_REAR_AXLE]);
    float h = 1.0f / 128;
    // The starting angle of 0.3 has no part in the result: with no clutch the engine angle ends at
    // the wheel's angle plus one tic of engine rotation, geared down to the wheel.
    EXPECT_NEAR(slot->engine_angle, wheel + slot->engine_speed * h / drive_ratio(slot), 1e-5);
}

TEST_F(BikeParts, AutomaticClutchSlipsWhileTheEngineDrives)
{
    rider_set_auto_clutch_rpms(slot, 1000);
    slot->controls.clutch = 1;
    set_rpm(2000);
    // Matching the engine angle to the wheel's leaves no wind-up, so only the damping term remains
    // in the expected torque T, limited to 500 either way.
    slot->engine_angle = (float)dJointGetHingeAngle(slot->joints[JOINT_REAR_AXLE]);
    float rate = (float)dJointGetHingeAngleRate(slot->joints[JOINT_REAR_AXLE]);
    float T = std::fmin(500.0f, row->driveline_damping * (slot->engine_speed - rate * drive_ratio(slot)));
    ASSERT_GT(T, 0);
    dBodySetTorque(slot->bodies[BODY_REAR_WHEEL], 0, 0, 0);
    driveline_step(slot);
    // Negative because forward rolling is a negative turn about X, so a driving torque is negative
    // too.
    EXPECT_NEAR(dBodyGetTorque(slot->bodies[BODY_REAR_WHEEL])[0], -T * 0.25f, 1e-3); // clutch 0.5, squared

    // Engine braking: the wheel turns faster than the engine, the whole
    // clutch holds.
    set_rpm(2000);
    slot->engine_angle = (float)dJointGetHingeAngle(slot->joints[JOINT_REAR_AXLE]);
    // Fast forward spin makes the geared wheel rate exceed the engine speed, turning T negative.
    // The torque on the wheel is then positive, against its spin, with no clutch factor.
    dBodySetAngularVel(slot->bodies[BODY_REAR_WHEEL], -200, 0, 0);
    rate = (float)dJointGetHingeAngleRate(slot->joints[JOINT_REAR_AXLE]);
    T = std::fmax(-500.0f, row->driveline_damping * (slot->engine_speed - rate * drive_ratio(slot)));
    ASSERT_LT(T, 0);
    dBodySetTorque(slot->bodies[BODY_REAR_WHEEL], 0, 0, 0);
    driveline_step(slot);
    EXPECT_NEAR(dBodyGetTorque(slot->bodies[BODY_REAR_WHEEL])[0], -T, 1e-3);
}

TEST_F(BikeParts, FrontAntilock)
{
    slot->controls.front_brake = 1;
    slot->front_contact.depth = slot->rear_contact.depth = 0.05f;
    struct {
        float slide;
        int antilock;
        float expected;
    } cases[] = {{3, 1, 0}, {1.5f, 1, 250}, {3, 0, 250}, {1.5f, 0, 250}};
    // Antilock releases the brake fully at a slide of 3 ft/s but not at 1.5; without it the slide
    // makes no difference.
    for (const auto& c : cases) {
        rider_set_front_antilock(slot, c.antilock);
        slot->front_contact.point_velocity[0] = 0;
        slot->front_contact.point_velocity[2] = c.slide;
        EXPECT_FLOAT_EQ(front_brake_torque(slot), c.expected) << c.slide << " ft/s, antilock " << c.antilock;
    }
    // The rear wheel in the air releases the front brake (stop wheelies).
    slot->front_contact.point_velocity[2] = 0;
    slot->rear_contact.depth = 0;
    rider_set_stop_wheelies(slot, 2);
    EXPECT_EQ(front_brake_torque(slot), 0);
    // The brake stays released with antilock off, so the release comes from the stop wheelies
    // setting alone.
    rider_set_front_antilock(slot, 0);
    EXPECT_EQ(front_brake_torque(slot), 0);
    rider_set_stop_wheelies(slot, 0);
    EXPECT_FLOAT_EQ(front_brake_torque(slot), 250);
    // An airborne front wheel keeps its brake with antilock.
    rider_set_front_antilock(slot, 1);
    slot->front_contact.depth = 0;
    // A slide of 9 would release a wheel on the ground; in the air the slide is ignored.
    slot->front_contact.point_velocity[2] = 9;
    EXPECT_FLOAT_EQ(front_brake_torque(slot), 250);
}

TEST_F(BikeParts, RearAntilock)
{
    slot->controls.rear_brake = 0.5f;
    slot->rear_contact.depth = 0.05f;
    slot->rear_contact.point_velocity[2] = 3;
    EXPECT_FLOAT_EQ(rear_brake_torque(slot), 125);
    rider_set_rear_antilock(slot, 1);
    EXPECT_EQ(rear_brake_torque(slot), 0);
    slot->rear_contact.depth = 0;
    EXPECT_FLOAT_EQ(rear_brake_torque(slot), 125);
}

class AutoShift : public BikeParts {
protected:
    void SetUp() override
    {
        // The base set-up must come first, since it creates the slot used below.
        BikeParts::SetUp();
        // Settle on the suspension, then turn the rear wheel at a chosen
        // engine speed in the current gear.
        harness.run(256);
        ASSERT_LT(dJointGetHingeAngle(slot->joints[JOINT_SWINGARM]), -0.01);
        // Marks the rear tyre as airborne, so that its slide can't hold back a shift.
        slot->rear_contact.depth = 0;
    }
    void spin_rear_for(float rpm)
    {
        // The ratio is that of the current gear, so this must be called again whenever slot->gear
        // is changed.
        float rate = rpm / rpm_per_rad_s / drive_ratio(slot);
        dBodySetAngularVel(slot->bodies[BODY_REAR_WHEEL], -rate, 0, 0);
    }
};

TEST_F(AutoShift, ShiftsOnlyEvery32ndTic)
{
    // Tic 641 is not a multiple of 32 and nothing shifts; tic 672 is, and the same wheel speed now
    // shifts up.
    race.current_tic = 32 * 20 + 1;
    spin_rear_for(row->shift_up_rpm + 500);
    auto_shift_step(slot);
    EXPECT_EQ(slot->gear, 0);
    race.current_tic = 32 * 21;
    auto_shift_step(slot);
    EXPECT_EQ(slot->gear, 1);
    EXPECT_EQ(slot->shift_latch, 0);
}

TEST_F(AutoShift, UpAndDownWithinTheGearsTheBikeHas)
{
    race.current_tic = 32 * 40;
    // Gears count from 0, and a ratio of 0 or less marks a gear the bike lacks, so index 4 is the
    // top gear here.
    ASSERT_LE(row->gear_ratios[5], 0);
    slot->gear = 4;
    spin_rear_for(row->shift_up_rpm + 500);
    auto_shift_step(slot);
    EXPECT_EQ(slot->gear, 4); // no sixth gear
    // Between the two thresholds the gear is kept.
    spin_rear_for((row->shift_up_rpm + row->shift_down_rpm) / 2);
    auto_shift_step(slot);
    EXPECT_EQ(slot->gear, 4);
    spin_rear_for(row->shift_down_rpm - 500);
    auto_shift_step(slot);
    EXPECT_EQ(slot->gear, 3);
    slot->gear = 1;
    spin_rear_for(row->shift_down_rpm - 500);
    auto_shift_step(slot);
    EXPECT_EQ(slot->gear, 0);
    // A rear tyre spinning on the ground does not shift.
    slot->rear_contact.depth = 0.05f;
    slot->rear_contact.point_velocity[2] = 5;
    spin_rear_for(row->shift_up_rpm + 500);
    auto_shift_step(slot);
    EXPECT_EQ(slot->gear, 0);
}

TEST_F(AutoShift, NotWithTheRearSuspensionUnloaded)
{
    race.current_tic = 32 * 40;
    // Back in the start pose the swingarm hangs at full extension, as in
    // the air.
    reset_rider(slot);
    // The wheel is fast enough for an upshift on a shifting tic, leaving the unloaded swingarm as
    // the reason the gear stays.
    spin_rear_for(row->shift_up_rpm + 500);
    auto_shift_step(slot);
    EXPECT_EQ(slot->gear, 0);
}

} // namespace
