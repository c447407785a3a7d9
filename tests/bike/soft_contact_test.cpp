/*
 * Tests how springs and dampers become ODE contact joints or direct forces, for overlapping
 * spheres and for ropes. The sphere tests share two bodies with one sphere each and go through the
 * three modes: joints, forces and report only. They read the report, the joints on a body, its
 * force accumulators or its velocity after a step to see who is pushed and which way. The rope
 * tests use a contact as a distance limit, which acts only when two points are further apart than
 * the rope is long.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bike/collision_shape.h"
#include "bike/soft_contact.h"
#include "tests/bike/race_world.h"

namespace {

TEST(SoftContact, ErpAndCfmFromSpringAndDamper)
{
    // The parameters depend on the tic length in the global race, so it is set before the calls.
    race.tic_length = 1.0 / 128;
    float erp, cfm;
    soft_contact_parameters(2500, 250, &erp, &cfm);
    // hk is the spring times the tic length: 2500 / 128 = 19.53, which gives an erp of 19.53 /
    // 269.53 = 0.0725 and a cfm of 1 / 269.53 = 0.0037.
    double hk = 2500.0 / 128;
    EXPECT_FLOAT_EQ(erp, (float)(hk / (hk + 250)));
    EXPECT_FLOAT_EQ(cfm, (float)(1 / (hk + 250)));
    soft_contact_parameters(1000, 0, &erp, &cfm);
    // Without a damper hk cancels out, leaving an erp of 1 and a cfm of 1 / hk.
    EXPECT_FLOAT_EQ(erp, 1);
    EXPECT_FLOAT_EQ(cfm, 128.0f / 1000);
}

class SpherePair : public ::testing::Test {
protected:
    // Declared first because members are initialised in order and the bodies below are created in
    // this world.
    race_world physics;
    dBodyID a = dBodyCreate(physics.world);
    dBodyID b = dBodyCreate(physics.world);
    // The values are centre, radius, friction, spring and damper. Radii adding up to 2 with
    // centres 1.5 apart give an overlap of 0.5.
    collision_sphere sa = {{0, 0, 0}, 1, 0.5f, 25000, 2500};
    collision_sphere sb = {{1.5f, 0, 0}, 1, 0.8f, 2000, 100};
};

TEST_F(SpherePair, ApartOrWithoutBodies)
{
    sb.centre[0] = 2; // just touching is no contact
    EXPECT_EQ(sphere_pair_contact(&sa, a, &sb, b, CONTACT_JOINTS, nullptr), 0);
    sb.centre[0] = 1.5f;
    contact_report report = {};
    EXPECT_EQ(sphere_pair_contact(&sa, nullptr, &sb, nullptr, CONTACT_JOINTS, &report), 1);
    EXPECT_EQ(report.depth, 0); // static against static: nothing reported
}

TEST_F(SpherePair, CoincidentCentresTouchWithoutJoint)
{
    sb.centre[0] = 0;
    contact_report report = {};
    // Coincident centres give no direction to push in, so the touch is returned but neither joint
    // nor report is made.
    EXPECT_EQ(sphere_pair_contact(&sa, a, &sb, b, CONTACT_JOINTS, &report), 1);
    EXPECT_EQ(contact_joints(a), 0);
    EXPECT_EQ(report.depth, 0);
}

TEST_F(SpherePair, JointPushesSecondSphereAlongNormal)
{
    dBodySetLinearVel(a, 0, 3, 0);
    contact_report report = {};
    EXPECT_EQ(sphere_pair_contact(&sa, a, &sb, b, CONTACT_JOINTS, &report), 1);
    ASSERT_EQ(contact_joints(a), 1);
    dJointID joint = dBodyGetJoint(a, 0);
    // ODE pushes a contact's first body along the normal. The normal points from a to b, so b has
    // to come first for the two to separate.
    EXPECT_EQ(dJointGetBody(joint, 0), b);
    EXPECT_EQ(dJointGetBody(joint, 1), a);
    EXPECT_FLOAT_EQ(report.depth, 0.5f);
    EXPECT_FLOAT_EQ(report.normal[0], 1);
    // sb reaches back to x = 0.5 and sa forward to x = 1.
    EXPECT_FLOAT_EQ(report.point[0], 0.75f); // the middle of the overlap
    EXPECT_FLOAT_EQ(report.point_velocity[1], 3); // of body a
    // One step separates them.
    dWorldStep(physics.world, 1.0 / 128);
    EXPECT_GT(dBodyGetLinearVel(b)[0], 0);
    EXPECT_LT(dBodyGetLinearVel(a)[0], 0);
}

TEST_F(SpherePair, TestModeOnlyReports)
{
    contact_report report = {};
    EXPECT_EQ(sphere_pair_contact(&sa, a, &sb, b, CONTACT_TEST, &report), 1);
    EXPECT_EQ(contact_joints(a), 0);
    EXPECT_FLOAT_EQ(report.depth, 0.5f);
    EXPECT_EQ(dBodyGetForce(b)[0], 0);
}

TEST_F(SpherePair, SurfaceTakesTheWeakerAndLimitsTheSpring)
{
    float mu, kp, kd;
    // The third argument is the depth. Friction, spring and damper each take the smaller of the
    // two spheres' values.
    sphere_pair_surface(&sa, &sb, 0.5f, &mu, &kp, &kd);
    EXPECT_FLOAT_EQ(mu, 0.5f);
    EXPECT_FLOAT_EQ(kp, 2000);
    EXPECT_FLOAT_EQ(kd, 100);
    // Now sa's 25000 is the weaker spring, but the force at depth 0.5 is held to 2500, so kp comes
    // out as 5000. At depth 0.01 the full spring gives only 250 and is left alone.
    sb.spring = 1e6f;
    sphere_pair_surface(&sa, &sb, 0.5f, &mu, &kp, &kd);
    EXPECT_FLOAT_EQ(kp * 0.5f, 2500);
    sphere_pair_surface(&sa, &sb, 0.01f, &mu, &kp, &kd);
    EXPECT_FLOAT_EQ(kp, 25000);
}

TEST_F(SpherePair, DirectForcesOpposeAndClamp)
{
    // kp 2000 x depth 0.5 = 1000 at rest; closing at 1 ft/s adds kd 100.
    dBodySetLinearVel(a, 1, 0, 0);
    EXPECT_EQ(sphere_pair_contact(&sa, a, &sb, b, CONTACT_FORCES, nullptr), 1);
    EXPECT_EQ(contact_joints(a), 0);
    EXPECT_FLOAT_EQ((float)dBodyGetForce(b)[0], 1000); // clamped from 1100
    EXPECT_FLOAT_EQ((float)dBodyGetForce(a)[0], -1000);
    // ODE adds forces up until a step or a reset, so the first case has to be wiped before the
    // second is measured.
    dBodySetForce(a, 0, 0, 0);
    dBodySetForce(b, 0, 0, 0);
    dBodySetLinearVel(a, 0, 0, 0);
    sb.spring = 1000;
    sphere_pair_contact(&sa, a, &sb, b, CONTACT_FORCES, nullptr);
    EXPECT_FLOAT_EQ((float)dBodyGetForce(b)[0], 500);
    // The torque about b's centre shows the force acts at the contact point.
    EXPECT_NEAR(dBodyGetTorque(b)[2], 0, 1e-9);
}

TEST_F(SpherePair, GhostBodiesOnlyTest)
{
    // One disabled body is enough to turn both acting modes into a mere test, with nothing applied
    // to either body.
    dBodyDisable(b);
    contact_report report = {};
    for (int mode : {CONTACT_JOINTS, CONTACT_FORCES}) {
        EXPECT_EQ(sphere_pair_contact(&sa, a, &sb, b, mode, &report), 1);
        EXPECT_EQ(contact_joints(a), 0);
        EXPECT_EQ(dBodyGetForce(a)[0], 0);
        EXPECT_EQ(dBodyGetForce(b)[0], 0);
    }
    EXPECT_FLOAT_EQ(report.depth, 0.5f);
    // In ODE a joint to an enabled body would wake the disabled one during a step, so b staying
    // disabled shows that no such link was made.
    dWorldStep(physics.world, 1.0 / 128);
    EXPECT_FALSE(dBodyIsEnabled(b));
}

TEST(Rope, NormalKeepsItsLength)
{
    const float A[3] = {0, 0, 0}, B[3] = {0, 3, 4};
    float normal[3], depth;
    // A and B are 5 apart by the 3-4-5 triangle, so a rope of 2 is overstretched by 3. The normal
    // is plain B - A with length 5, not a unit vector.
    ASSERT_EQ(rope_contact(A, B, 2, normal, &depth), 1);
    EXPECT_FLOAT_EQ(normal[0], 0);
    EXPECT_FLOAT_EQ(normal[1], 3);
    EXPECT_FLOAT_EQ(normal[2], 4);
    EXPECT_FLOAT_EQ(depth, 3);
    EXPECT_EQ(rope_contact(A, B, 5, normal, &depth), 0); // exactly taut
    EXPECT_EQ(rope_contact(A, B, 6, normal, &depth), 0); // slack
}

TEST(Rope, TautRopePullsSlackRopeDoesNothing)
{
    race_world physics;
    dBodyID a = dBodyCreate(physics.world), b = dBodyCreate(physics.world);
    dBodySetPosition(b, 0, 0, -4);
    const float point[3] = {0, 0, 0};
    // Each point is relative to its own body: both are zero, and the distance of 4 comes from b's
    // position alone.
    distance_limit_contact(a, point, b, point, 5);
    EXPECT_EQ(contact_joints(a), 0);
    distance_limit_contact(a, point, b, point, 3);
    ASSERT_EQ(contact_joints(a), 1);
    // Gravity is switched off so that the velocities come from the joint alone.
    dWorldSetGravity(physics.world, 0, 0, 0);
    dWorldStep(physics.world, 1.0 / 128);
    EXPECT_LT(dBodyGetLinearVel(a)[2], 0); // a toward b
    EXPECT_GT(dBodyGetLinearVel(b)[2], 0);
}

TEST(Rope, ZeroSpringAndDamperMakesNoJoint)
{
    race_world physics;
    dBodyID a = dBodyCreate(physics.world);
    const float point[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    // With both at 0, hk + kd is 0 and the cfm of 1 / (hk + kd) has no finite value.
    EXPECT_EQ(make_contact_joint(point, up, 0.1f, 1, 0, 0, CONTACT_SURFACE, nullptr, a, nullptr), nullptr);
    EXPECT_EQ(contact_joints(a), 0);
}

} // namespace
