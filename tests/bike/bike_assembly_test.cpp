/*
 * Builds riders on flat ground and reads their bodies, joints and settings back, mostly through
 * ODE, to check them against the bike row they were made from. The fixture's tests start from a
 * cr125 newly built in slot 3 and differ in what they do next: inspect it, push its suspension,
 * reset it, move it or free it. Riders live in the global rider_slots table, so a test either
 * frees its rider or lists it with the harness. Expected positions and masses come from the row,
 * while the tunables are compared with fixed numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bike/bike_assembly.h"
#include "bike/bike_info.h"
#include "bike/rider_controls.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"
#include "tests/terrain/console_capture.h"

namespace {

const double pi = 3.14159265358979323846;

struct flat_ground : ground_world {
    flat_ground() : ground_world([](int32_t, int32_t) { return 0.0f; }, 4, 4) {}
};

class Assembly : public ::testing::Test {
protected:
    // Declared before harness, which is constructed from ground.t: members are built in
    // declaration order and destroyed in reverse, so the ground outlives its user.
    flat_ground ground;
    driving_harness harness{ground.t};
    rider_slot* slot = nullptr;
    const bike_info* row = nullptr;

    // A fatal failure here makes googletest skip the test body, so the tests use slot without
    // checking it for null.
    void SetUp() override
    {
        slot = create_rider("cr125", 3, 1, "12", nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(slot, nullptr);
        harness.riders.push_back(slot);
        harness.scripts.push_back(nullptr);
        row = rider_get_bike_info(slot);
    }

    void expect_at(int body, const float p[3], double tolerance = 1e-6)
    {
        const dReal* q = dBodyGetPosition(slot->bodies[body]);
        EXPECT_NEAR(q[0], p[0], tolerance) << "body " << body;
        EXPECT_NEAR(q[1], p[1], tolerance) << "body " << body;
        EXPECT_NEAR(q[2], p[2], tolerance) << "body " << body;
    }
};

TEST(AssemblySlots, RefusesSlotsOutsideTheTable)
{
    flat_ground ground;
    driving_harness harness{ground.t};
    EXPECT_EQ(create_rider("cr125", 160, 1, "1", nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(create_rider("cr125", -1, 1, "1", nullptr, nullptr, nullptr, nullptr), nullptr);
    // Had -1 been clamped instead of refused, a rider would now stand in slot 0.
    EXPECT_EQ(rider_slots[0].bodies[BODY_FRAME], nullptr);
    rider_slot* last = create_rider("cr125", 159, 0, "1", nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(last, &rider_slots[159]);
    EXPECT_EQ(last->slot, 159);
    EXPECT_EQ(last->contacts_external, 0);
    free_rider(last);
}

TEST(AssemblySlots, UnknownBikeFallsBackToItsClass)
{
    flat_ground ground;
    driving_harness harness{ground.t};
    console_capture console;
    rider_slot* slot = create_rider("zz125x", 0, 1, "1", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(slot, nullptr);
    // Asking the same fallback function ties create_rider to its choice without fixing which bike
    // that is.
    const bike_info* chosen = bike_info_class_fallback("zz125x");
    EXPECT_EQ(slot->bike, bike_info_index(chosen));
    std::string expected = std::string("bike info for 'zz125x' not found using '") + chosen->name + "' instead";
    EXPECT_NE(console.text().find(expected), std::string::npos) << console.text();
    free_rider(slot);
}

TEST_F(Assembly, BodiesStartAtTheRowPositionsUnrotated)
{
    expect_at(BODY_FRAME, row->frame_position);
    expect_at(BODY_FRONT_WHEEL, row->front_wheel.position);
    expect_at(BODY_REAR_WHEEL, row->rear_wheel.position);
    expect_at(BODY_FORK_UPPER, row->fork_upper_position);
    expect_at(BODY_FORK_LOWER, row->fork_lower_position);
    expect_at(BODY_SWINGARM, row->swingarm_position);
    expect_at(BODY_RIDER, row->rider_position);
    for (dBodyID body : slot->bodies) {
        // ODE stores a rotation as three rows of four values, the fourth being padding, so element
        // (i, j) is at i * 4 + j. Unrotated means the identity matrix.
        const dReal* r = dBodyGetRotation(body);
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) EXPECT_NEAR(r[i * 4 + j], i == j ? 1 : 0, 1e-12);
    }
    // Mode 1 has ODE integrate a body's spin as a finite rotation, which keeps the orientation
    // accurate for fast-turning wheels; the frame stays on the cheaper default, mode 0.
    EXPECT_EQ(dBodyGetFiniteRotationMode(slot->bodies[BODY_FRONT_WHEEL]), 1);
    EXPECT_EQ(dBodyGetFiniteRotationMode(slot->bodies[BODY_REAR_WHEEL]), 1);
    EXPECT_EQ(dBodyGetFiniteRotationMode(slot->bodies[BODY_FRAME]), 0);
    EXPECT_EQ(slot->front_contact.wheel, slot->bodies[BODY_FRONT_WHEEL]);
    EXPECT_EQ(slot->rear_contact.wheel, slot->bodies[BODY_REAR_WHEEL]);
    EXPECT_FLOAT_EQ(slot->front_contact.major_radius, row->front_wheel.tyre_major_radius);
    EXPECT_FLOAT_EQ(slot->rear_contact.minor_radius, row->rear_wheel.tyre_minor_radius);
    EXPECT_FLOAT_EQ(slot->front_contact.axle_point[0], 1);
}

TEST_F(Assembly, MassesFollowTheRow)
{
    dMass m[RIDER_BODIES];
    double sum = 0;
    for (int b = 0; b < RIDER_BODIES; b++) {
        dBodyGetMass(slot->bodies[b], &m[b]);
        sum += m[b].mass;
        // ODE needs a body's centre of mass at the body's origin, so the offset must be exactly
        // zero.
        for (int i = 0; i < 3; i++) EXPECT_EQ(m[b].c[i], 0) << "body " << b;
    }
    EXPECT_FLOAT_EQ(slot->total_mass, (float)sum);
    // The rider's mass is split, two thirds on the frame and one third on the rider body. For the
    // cr125's 4.6875 that is 3.125 and 1.5625, so the frame body has 3.65375 + 3.125 = 6.77875.
    EXPECT_NEAR(m[BODY_FRAME].mass, row->frame_mass + row->rider_mass * 2 / 3, 1e-5);
    EXPECT_NEAR(m[BODY_RIDER].mass, row->rider_mass / 3, 1e-6);
    EXPECT_NEAR(m[BODY_FRONT_WHEEL].mass, row->front_wheel.hub_mass + row->front_wheel.tyre_mass, 1e-6);
    EXPECT_NEAR(m[BODY_REAR_WHEEL].mass, row->rear_wheel.hub_mass + row->rear_wheel.tyre_mass, 1e-6);
    // Upper and lower fork bodies get the full fork_mass apiece, and the single swingarm body gets
    // twice swingarm_mass; the total below therefore counts both twice.
    EXPECT_NEAR(m[BODY_FORK_UPPER].mass, row->fork_mass, 1e-6);
    EXPECT_NEAR(m[BODY_FORK_LOWER].mass, row->fork_mass, 1e-6);
    EXPECT_NEAR(m[BODY_SWINGARM].mass, 2 * row->swingarm_mass, 1e-6);
    double expected = row->frame_mass + row->rider_mass + row->front_wheel.hub_mass + row->front_wheel.tyre_mass +
                      row->rear_wheel.hub_mass + row->rear_wheel.tyre_mass + 2 * row->fork_mass +
                      2 * row->swingarm_mass;
    EXPECT_NEAR(slot->total_mass, expected, 1e-4);

    // The tyre ring makes the axle the largest moment, the other two equal.
    const dReal* I = m[BODY_FRONT_WHEEL].I;
    // In the four-wide rows, 0, 5 and 10 are the moments about X, Y and Z, and 6 is the Y-Z
    // product. X is the axle.
    EXPECT_GT(I[0], I[5]);
    EXPECT_NEAR(I[5], I[10], 1e-9);
    // The fork is tilted back with the steering axis: its inertia couples Y
    // and Z; the swingarm's too, by the arm's slope.
    EXPECT_NE(m[BODY_FORK_UPPER].I[6], 0);
    EXPECT_NE(m[BODY_SWINGARM].I[6], 0);
}

TEST_F(Assembly, JointsAsTheTableSays)
{
    dJointID* j = slot->joints;
    dBodyID* b = slot->bodies;
    // Body order is part of the check: ODE measures the first body relative to the second, so
    // swapping them would flip the sign of angles and slider travel.
    struct expected_joint {
        int joint, type, first, second;
    } joints[] = {
        {JOINT_FRONT_AXLE, dJointTypeHinge, BODY_FORK_LOWER, BODY_FRONT_WHEEL},
        {JOINT_REAR_AXLE, dJointTypeHinge, BODY_SWINGARM, BODY_REAR_WHEEL},
        {JOINT_STEERING_HEAD, dJointTypeHinge, BODY_FORK_UPPER, BODY_FRAME},
        {JOINT_FORK_SLIDER, dJointTypeSlider, BODY_FORK_UPPER, BODY_FORK_LOWER},
        {JOINT_SWINGARM, dJointTypeHinge, BODY_SWINGARM, BODY_FRAME},
        {JOINT_RIDER, dJointTypeHinge2, BODY_RIDER, BODY_FRAME},
    };
    for (const expected_joint& e : joints) {
        EXPECT_EQ(dJointGetType(j[e.joint]), e.type) << e.joint;
        EXPECT_EQ(dJointGetBody(j[e.joint], 0), b[e.first]) << e.joint;
        EXPECT_EQ(dJointGetBody(j[e.joint], 1), b[e.second]) << e.joint;
        // ODE keeps the pointer and writes the joint's forces there during a step, so it has to be
        // the slot's own buffer at the joint's index.
        EXPECT_EQ(dJointGetFeedback(j[e.joint]), &slot->joint_feedback[e.joint]) << e.joint;
    }

    dVector3 v;
    dJointGetHingeAnchor(j[JOINT_FRONT_AXLE], v);
    EXPECT_NEAR(v[2], row->front_wheel.position[2], 1e-6);
    dJointGetHingeAnchor(j[JOINT_REAR_AXLE], v);
    EXPECT_NEAR(v[1], row->rear_wheel.position[1], 1e-6);
    dJointGetHingeAnchor(j[JOINT_SWINGARM], v);
    EXPECT_NEAR(v[2], row->swingarm_pivot[2], 1e-6);
    dJointGetHingeAnchor(j[JOINT_STEERING_HEAD], v);
    EXPECT_NEAR(v[1], row->fork_upper_position[1], 1e-6);
    dJointGetHinge2Anchor(j[JOINT_RIDER], v);
    EXPECT_NEAR(v[1], row->rider_position[1], 1e-6);
    // Unlike the height, this is a fixed number: the anchor lies far ahead of the rider body,
    // whose z is 4.12, as forward is -Z.
    EXPECT_NEAR(v[2], -50, 1e-6);

    // The steering head and the fork slider share the line from the lower fork body to the upper,
    // so turning the bars leaves the slider's direction unchanged.
    double ax = 0, ay = row->fork_upper_position[1] - row->fork_lower_position[1],
           az = row->fork_upper_position[2] - row->fork_lower_position[2];
    double length = std::sqrt(ay * ay + az * az);
    dJointGetHingeAxis(j[JOINT_STEERING_HEAD], v);
    EXPECT_NEAR(v[0], ax, 1e-6);
    EXPECT_NEAR(v[1], ay / length, 1e-6);
    EXPECT_NEAR(v[2], az / length, 1e-6);
    dJointGetSliderAxis(j[JOINT_FORK_SLIDER], v);
    EXPECT_NEAR(v[1], ay / length, 1e-6);
    EXPECT_NEAR(v[2], az / length, 1e-6);
    dJointGetHingeAxis(j[JOINT_SWINGARM], v);
    EXPECT_NEAR(v[0], 1, 1e-12);
    dJointGetHinge2Axis1(j[JOINT_RIDER], v);
    EXPECT_NEAR(v[1], std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(v[2], std::sqrt(0.5), 1e-9);

    EXPECT_NEAR(dJointGetHingeParam(j[JOINT_STEERING_HEAD], dParamLoStop), -pi / 4, 1e-12);
    EXPECT_NEAR(dJointGetHingeParam(j[JOINT_STEERING_HEAD], dParamHiStop), pi / 4, 1e-12);
    // Reading 0 is full extension and the upper stop; compression runs negative, down to minus the
    // travel. The swingarm does the same in radians, to about -0.53, or 30 degrees.
    EXPECT_NEAR(dJointGetSliderParam(j[JOINT_FORK_SLIDER], dParamLoStop), -row->fork_travel, 1e-6);
    EXPECT_EQ(dJointGetSliderParam(j[JOINT_FORK_SLIDER], dParamHiStop), 0);
    EXPECT_EQ(dJointGetSliderParam(j[JOINT_FORK_SLIDER], dParamBounce), 0);
    EXPECT_NEAR(dJointGetHingeParam(j[JOINT_SWINGARM], dParamLoStop), -row->swingarm_travel, 1e-6);
    EXPECT_EQ(dJointGetHingeParam(j[JOINT_SWINGARM], dParamHiStop), 0);
    // Equal stops leave no range of rotation about the first axis.
    EXPECT_EQ(dJointGetHinge2Param(j[JOINT_RIDER], dParamLoStop), 0);
    EXPECT_EQ(dJointGetHinge2Param(j[JOINT_RIDER], dParamHiStop), 0);
    EXPECT_EQ(dJointGetSliderPosition(j[JOINT_FORK_SLIDER]), 0);
    EXPECT_NEAR(dJointGetHingeAngle(j[JOINT_SWINGARM]), 0, 1e-12);
}

// Turns a body about the world X axis through `pivot`.
void turn_about_x(dBodyID body, const float pivot[3], double angle)
{
    dMatrix3 r;
    dRFromAxisAndAngle(r, 1, 0, 0, angle);
    const dReal* p = dBodyGetPosition(body);
    // ODE turns a body about its own centre, so the centre has to be carried round the pivot
    // separately. Elements 5, 6, 9 and 10 are the Y-Z part of the matrix; x is unchanged.
    // dBodySetRotation replaces the orientation instead of adding to it, so the result is right
    // for bodies that start unrotated.
    double y = p[1] - pivot[1], z = p[2] - pivot[2];
    dBodySetRotation(body, r);
    dBodySetPosition(body, p[0], pivot[1] + r[5] * y + r[6] * z, pivot[2] + r[9] * y + r[10] * z);
}

TEST_F(Assembly, CompressingTheSuspensionGivesNegativeReadings)
{
    // The rear wheel's end of the swingarm goes up.
    dBodyID arm = slot->bodies[BODY_SWINGARM];
    dVector3 before, after;
    const float* w = row->rear_wheel.position;
    dBodyGetRelPointPos(arm, w[0] - row->swingarm_position[0], w[1] - row->swingarm_position[1],
                        w[2] - row->swingarm_position[2], before);
    // Rotation about X gives y' = y cos a - z sin a, so a negative angle lifts points behind the
    // pivot, where z is larger. 0.1 radian raises the wheel end by roughly a tenth of its distance
    // behind the pivot.
    turn_about_x(arm, row->swingarm_pivot, -0.1);
    dBodyGetRelPointPos(arm, w[0] - row->swingarm_position[0], w[1] - row->swingarm_position[1],
                        w[2] - row->swingarm_position[2], after);
    ASSERT_GT(after[1], before[1]);
    EXPECT_NEAR(dJointGetHingeAngle(slot->joints[JOINT_SWINGARM]), -0.1, 1e-9);

    // The lower fork slides up toward the upper.
    const float* u = row->fork_upper_position;
    const float* l = row->fork_lower_position;
    float axis[3] = {u[0] - l[0], u[1] - l[1], u[2] - l[2]};
    float length = std::sqrt(axis[1] * axis[1] + axis[2] * axis[2]);
    // The move is exactly along the slider axis, so the whole 0.25 has to show up in the reading.
    dBodySetPosition(slot->bodies[BODY_FORK_LOWER], l[0], l[1] + 0.25 * axis[1] / length,
                     l[2] + 0.25 * axis[2] / length);
    EXPECT_NEAR(dJointGetSliderPosition(slot->joints[JOINT_FORK_SLIDER]), -0.25, 1e-6);
}

TEST_F(Assembly, SetupDefaults)
{
    // Sprocket values are cut to whole teeth before dividing; the cr125 gives 52 / 13 = 4.
    EXPECT_FLOAT_EQ(slot->final_drive, std::floor(row->rear_sprocket) / std::floor(row->front_sprocket));
    // The wheelie setting, 2 here, is a number shifted into the same word as the flag bits.
    // Comparing the whole word also catches an extra flag.
    EXPECT_EQ(slot->assists, ASSIST_BUILT | (2 << ASSIST_STOP_WHEELIES_SHIFT) | ASSIST_FRONT_ANTILOCK |
                                 ASSIST_AUTO_ALIGN);
    EXPECT_FLOAT_EQ(slot->fork_compression, row->fork_compression_damping);
    EXPECT_FLOAT_EQ(slot->fork_slow_compression, 0);
    EXPECT_FLOAT_EQ(slot->shock_compression, 2 * row->shock_compression_damping);
    EXPECT_FLOAT_EQ(slot->shock_slow_rebound, row->shock_slow_rebound_damping);
    // Springs start in the middle of their range, for the cr125 (322.5451 + 860.1203) / 2, about
    // 591.33, but the oil level starts at the first end of its range.
    EXPECT_FLOAT_EQ(slot->fork_spring_rate, (row->fork_spring_rate[0] + row->fork_spring_rate[1]) / 2);
    EXPECT_FLOAT_EQ(slot->fork_oil_level, row->fork_oil_level[0]);
    EXPECT_FLOAT_EQ(slot->vertical_damping, 0.75f);
    EXPECT_FLOAT_EQ(slot->fore_aft_spring, 0.5f);
    struct {
        float value, expected;
    } tunables[] = {
        {slot->leveling, 20},         {slot->roll_damping, 60},
        {slot->roll_limit_angle, (float)(pi / 4)},
        {slot->roll_limit_factor, 10},
        {slot->steering_damping, 45}, {slot->steering_strength, 75},
        {slot->max_steering_force, 400},
        {slot->auto_clutch_rpms, 5000},
        {slot->brake_torque, 250},    {slot->rear_brake_torque, 250},
        {slot->max_dab_speed, 30},    {slot->direct_steering, 1},
        {slot->slow_damping_speed, 0},
        {slot->slow_damping_factor, 1},
        {slot->land_damping_rampup, 0.0625f},
        {slot->land_damping_falloff, 0.25f},
        {slot->land_damping_factor, 2},
        {slot->full_lock_speed, 10},  {slot->restricted_lock_speed, 50},
        {slot->restricted_lock, 0.08726646f},
    };
    for (const auto& t : tunables) EXPECT_FLOAT_EQ(t.value, t.expected);
    EXPECT_EQ(slot->arcade, 0);
    EXPECT_STREQ(slot->number, "12");
    EXPECT_EQ(slot->gate_tics.capacity, 16);
    EXPECT_EQ(slot->line_points.element_size, 20);
    EXPECT_EQ(slot->learning_buffers[1].capacity, 16);
}

TEST_F(Assembly, ResetClearsRidingStateAndKeepsTheSetup)
{
    harness.run(40);
    rider_set_throttle(slot, 1);
    rider_set_steering(slot, -0.5f);
    rider_shift(slot, 1);
    slot->engine_speed = 900;
    slot->gates_passed = 3;
    int tic = 5;
    array_append(&slot->gate_tics, &tic);
    slot->crash_tics = 100;
    slot->land_damping_level = 1.7f;
    slot->rider_hit_timer = 12;
    slot->presence = 0.5f;
    // Setup, not riding state: 33 differs from the default 20, so its survival shows that the
    // reset does not restore defaults.
    rider_set_leveling(slot, 33);
    rider_set_auto_shift(slot, 1);
    // A joint attached to two null bodies connects nothing, so the reset has to tie the rider to
    // the frame again.
    dJointAttach(slot->joints[JOINT_RIDER], nullptr, nullptr);
    // Wear collected before the reset must not be sent from the new place.
    slot->erosion[0].point_count = 3;
    slot->erosion[0].points[0].samples = 2;
    // This wheel has pending samples and the other one finished points, so both parts of the
    // accumulator are covered.
    slot->erosion[1].sample_count = 4;
    slot->erosion[1].sum_x = 8;

    reset_rider(slot);
    EXPECT_EQ(slot->erosion[0].point_count, 0);
    EXPECT_EQ(slot->erosion[1].sample_count, 0);
    EXPECT_EQ(slot->erosion[1].sum_x, 0);
    EXPECT_EQ(slot->controls.throttle, 0);
    EXPECT_EQ(slot->controls.steering, 0);
    EXPECT_EQ(slot->gear, 0);
    EXPECT_EQ(slot->shift_latch, 0);
    EXPECT_EQ(slot->engine_speed, 0);
    EXPECT_EQ(slot->gates_passed, 0);
    EXPECT_EQ(slot->gate_tics.count, 0);
    EXPECT_EQ(slot->gate_tics.capacity, 16);
    EXPECT_EQ(slot->crash_tics, 0);
    EXPECT_EQ(slot->land_damping_level, 1);
    EXPECT_EQ(slot->rider_hit_timer, 0);
    EXPECT_EQ(slot->presence, 1);
    // Negative, because 0 would read as an event stamped at tic 0.
    EXPECT_EQ(slot->lean_limited_tic, -1000000);
    EXPECT_EQ(slot->rider_touch_tic, -1);
    EXPECT_EQ(slot->contact_tic, -1);
    EXPECT_EQ(slot->treadmark_state[1][1], 1);
    EXPECT_EQ(dJointGetBody(slot->joints[JOINT_RIDER], 0), slot->bodies[BODY_RIDER]);
    for (const dJointFeedback& f : slot->joint_feedback) EXPECT_EQ(f.f1[1], 0);
    expect_at(BODY_FRAME, row->frame_position);
    expect_at(BODY_RIDER, row->rider_position);
    EXPECT_EQ(dBodyGetLinearVel(slot->bodies[BODY_REAR_WHEEL])[2], 0);
    EXPECT_EQ(slot->leveling, 33);
    EXPECT_TRUE(slot->assists & ASSIST_AUTO_SHIFT);
}

TEST_F(Assembly, TranslateMovesEveryBody)
{
    translate_rider(slot, 10, 2, -30);
    float p[3] = {row->swingarm_position[0] + 10, row->swingarm_position[1] + 2, row->swingarm_position[2] - 30};
    expect_at(BODY_SWINGARM, p);
    float q[3] = {row->rider_position[0] + 10, row->rider_position[1] + 2, row->rider_position[2] - 30};
    expect_at(BODY_RIDER, q);
}

// Half a turn about Y negates x and z and keeps y: the rear wheel at (0, 1.04, 6) must land at (0,
// 1.04, -6).
TEST_F(Assembly, HalfTurnMirrorsEveryBodyAboutTheOrigin)
{
    rotate_rider(slot, 0, 1, 0, (float)pi);
    // Listed in the order of the body indices, since b picks both the body and its start.
    const float* starts[RIDER_BODIES] = {row->frame_position,      row->front_wheel.position,
                                         row->rear_wheel.position, row->fork_upper_position,
                                         row->fork_lower_position, row->swingarm_position,
                                         row->rider_position};
    for (int b = 0; b < RIDER_BODIES; b++) {
        float mirrored[3] = {-starts[b][0], starts[b][1], -starts[b][2]};
        expect_at(b, mirrored, 1e-5);
    }
    // Forward is the frame's -Z: now +Z.
    const dReal* r = dBodyGetRotation(slot->bodies[BODY_FRAME]);
    EXPECT_NEAR(-r[10], 1, 1e-6);
    // The joints turned with the bodies.
    EXPECT_NEAR(dJointGetHingeAngle(slot->joints[JOINT_STEERING_HEAD]), 0, 1e-6);
    // Joint readings depend on the bodies relative to one another, so a turn of the whole bike
    // leaves them at 0.
    EXPECT_NEAR(dJointGetSliderPosition(slot->joints[JOINT_FORK_SLIDER]), 0, 1e-5);
}

TEST_F(Assembly, FreeReleasesWhatTheSlotOwns)
{
    ASSERT_NE(slot->frame_shape, nullptr);
    free_rider(slot);
    // The freed rider must leave the harness's list; its null script stays and pairs with the
    // rider pushed back at the end.
    harness.riders.clear();
    // The slot is an entry of a global table, so it can still be read after free_rider; the
    // pointers in it must have been nulled.
    for (dBodyID body : slot->bodies) EXPECT_EQ(body, nullptr);
    for (dJointID joint : slot->joints) EXPECT_EQ(joint, nullptr);
    EXPECT_EQ(slot->gate_tics.items, nullptr);
    EXPECT_EQ(slot->line_points.capacity, 0);
    EXPECT_EQ(slot->frame_shape, nullptr);
    EXPECT_EQ(slot->rider_shape, nullptr);
    // Building the slot again works.
    rider_slot* again = create_rider("cr125", 3, 1, "12", nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(again, slot);
    harness.riders.push_back(slot);
}

} // namespace
