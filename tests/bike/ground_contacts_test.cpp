/*
 * Checks the contacts that tyres, spheres, collision shapes and a whole rider make with the
 * terrain, and how crashed and riding feet behave on it. The flat-ground tests pose a body by hand
 * and compare depth, forces and friction with worked-out numbers. The fine-ground tests draw
 * random poses and compare the searches with a plain test of the single triangles or spheres.
 * Contact joints gather in race.contact_group and body forces add up, because no physics step is
 * run here. Code that counts joints or reads forces over several poses therefore empties the group
 * or zeroes the force first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "bike/body_pose.h"
#include "bike/collision_shape.h"
#include "bike/contact_geometry.h"
#include "bike/ground_contacts.h"
#include "bike/rider_body.h"
#include "bike/soft_contact.h"
#include "terrain/height_queries.h"
#include "tests/bike/ground_world.h"
#include "tests/bike/race_world.h"

namespace {

const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

float flat(int32_t, int32_t)
{
    return 0;
}

// A field with some relief: every cell bends along its diagonal.
float bumpy(int32_t c, int32_t r)
{
    // At cell (0, 0) the corners are 0 and 1.1 along x, then 1.5 and 0.1 one row on. Opposite
    // corners sum to 0.1 and 2.6, so no single plane fits all four, and a cell split along the
    // wrong diagonal would give other heights inside it.
    return (float)((c * 7 + r * 13) % 5) * 0.5f + 0.1f * c;
}

// The height of the plane through a triangle at (x, z), if (x, z) lies in
// its plan.
bool plane_height(const float* tri, float x, float z, float* height)
{
    // The triangle's two edges from its first corner, seen from above. Their cross product det is
    // zero for a triangle that stands vertical, so the caller must pass one with some area in
    // plan.
    float ax = tri[3] - tri[0], az = tri[5] - tri[2], bx = tri[6] - tri[0], bz = tri[8] - tri[2];
    float det = ax * bz - az * bx;
    // Cramer's rule gives the weights u and v with which the two edges reach (x, z). The same
    // weights applied to the edges' rises give the height.
    float u = ((x - tri[0]) * bz - (z - tri[2]) * bx) / det;
    float v = (ax * (z - tri[2]) - az * (x - tri[0])) / det;
    // The small slack keeps a point on the shared diagonal from being rejected by both triangles
    // through rounding. On false the height is left unwritten.
    if (u < -1e-5f || v < -1e-5f || u + v > 1 + 1e-5f) return false;
    *height = tri[1] + u * (tri[4] - tri[1]) + v * (tri[7] - tri[1]);
    return true;
}

// The two triangles of a cell must together cover its whole plan and carry the same heights as
// terrain_height. Otherwise contacts would be found on a different surface from the one the height
// query reports.
TEST(GroundTriangles, SameSurfaceAsTheHeightQuery)
{
    ground_world ground(bumpy);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int k = 0; k < 2000; k++) {
        // Cells -2 to 9. The cast happens before the subtraction, so truncation toward zero cannot
        // make cell 0 come up twice as often.
        int x = (int)(unit(random) * 12) - 2, z = (int)(unit(random) * 12) - 2; // some beyond the edge
        float fx = unit(random), fz = k % 4 == 0 ? 1 - fx : unit(random); // a quarter on a diagonal
        float px = (x + fx) * ground.t->spacing, pz = (z + fz) * ground.t->spacing;
        float tris[2][9];
        ground_cell_triangles(ground.t, x, z, tris[0], tris[1]);
        float h;
        // The second triangle is tried only when the first does not hold the point. On the common
        // edge either answer will do, since both planes pass through it.
        bool inside = plane_height(tris[0], px, pz, &h) || plane_height(tris[1], px, pz, &h);
        ASSERT_TRUE(inside);
        EXPECT_NEAR(h, terrain_height(ground.t, px, pz), 1e-4) << x << " " << z;
        // Both faces point up.
        for (const float* t : tris) {
            // Two edges from the first corner. The y part of their cross product is uz * vx - ux *
            // vz, and its sign tells whether the corner order makes the face point up. The edges'
            // own rises do not enter into it.
            float ux = t[3] - t[0], uy = t[4] - t[1], uz = t[5] - t[2];
            float vx = t[6] - t[0], vy = t[7] - t[1], vz = t[8] - t[2];
            EXPECT_GT(uz * vx - ux * vz, 0);
            (void)uy, (void)vy;
        }
    }
}

TEST(SphereGround, FlatSlopeAndEdge)
{
    ground_world ground([](int32_t c, int32_t) { return 0.25f * (float)c; });
    // On the slope, exactly over a cell diagonal: the plane's own normal.
    float centre[3] = {12, 0, 12};
    // The centre is half a foot above the slope measured vertically, but depth is measured along
    // the normal. The distance to the plane is 0.5 / n_len, about 0.499, so a sphere of radius 1
    // is about 0.501 deep.
    centre[1] = terrain_height(ground.t, 12, 12) + 0.5f;
    float point[3], normal[3], depth;
    ASSERT_EQ(sphere_ground_test(ground.t, centre, 1, point, normal, &depth), 1);
    float slope = 0.25f / 4; // dh/dx
    float n_len = std::sqrt(slope * slope + 1);
    EXPECT_NEAR(normal[0], -slope / n_len, 1e-5);
    EXPECT_NEAR(normal[1], 1 / n_len, 1e-5);
    EXPECT_NEAR(depth, 1 - 0.5f / n_len, 1e-5);
    // Beyond the edge the border heights go on: flat at the first column's
    // height in x, still sloped in z... here z changes nothing.
    float outside[3] = {-20, 0.5f, 6};
    // The first column has height 0, and that height continues out to x = -20. A centre at 0.5
    // with radius 1 is then 0.5 deep with a vertical normal.
    ASSERT_EQ(sphere_ground_test(ground.t, outside, 1, point, normal, &depth), 1);
    EXPECT_NEAR(depth, 0.5f, 1e-5);
    EXPECT_NEAR(normal[1], 1, 1e-6);
    float above[3] = {12, 5, 12};
    // The ground at x = 12 is 0.75 high, so the centre is 4.25 ft above it and the sphere of
    // radius 1 stays clear.
    EXPECT_EQ(sphere_ground_test(ground.t, above, 1, point, normal, &depth), 0);
}

// A built rider over ground of height 0, shared by the wheel, shape, rider and foot tests.
// GoogleTest makes a new fixture for each test, so changes to the tiles or the slot do not carry
// over.
class WheelGround : public ::testing::Test {
protected:
    race_world physics;
    ground_world ground{flat};
    rider_slot* slot = nullptr;

    void SetUp() override { slot = physics.build_rider(3, 12, 0, 12); }

    // Sets the front wheel `height` above flat ground, moving at v.
    wheel_contact* front_at(float height, float vx = 0, float vz = 0)
    {
        // Only the wheel body is moved; the rest of the bike stays behind. That works because the
        // contact code is called directly, with no step in which the joints could pull the wheel
        // back.
        dBodyID wheel = slot->bodies[BODY_FRONT_WHEEL];
        const dReal* p = dBodyGetPosition(wheel);
        dBodySetPosition(wheel, p[0], height, p[2]);
        dBodySetLinearVel(wheel, vx, 0, vz);
        return &slot->front_contact;
    }

    // The centre height at which an upright wheel just touches ground at 0. Placing it at outer()
    // - 0.05 therefore gives a depth of 0.05.
    float outer() const { return slot->front_contact.major_radius + slot->front_contact.minor_radius; }
};

TEST_F(WheelGround, AtRest)
{
    wheel_contact* wc = front_at(outer() - 0.05f);
    // The contact point is the tyre's lowest point, which lies below the surface by the depth.
    // Hence the -0.05 in y rather than 0.
    ASSERT_EQ(wheel_ground_contact(ground.t, wc, 1), 1);
    EXPECT_NEAR(wc->depth, 0.05f, 1e-5);
    EXPECT_NEAR(wc->normal[1], 1, 1e-6);
    EXPECT_NEAR(wc->point[1], -0.05f, 1e-5);
    EXPECT_NEAR(wc->point[0], 12, 1e-5);
    ASSERT_EQ(contact_joints(wc->wheel), 1);
    // The joint reports its forces into the wheel's own contact record, so that record must
    // outlive the joint.
    EXPECT_EQ(dJointGetFeedback(first_contact_joint(wc->wheel)), &wc->feedback);
    tyre_surface surface;
    tyre_contact_surface(ground.t, wc, 0.5f, &surface);
    // The compression as a fraction of the tyre's minor radius. Stiffness grows with its cube:
    // with a minor radius of 1/3 ft, L is 0.15, which gives kp = 24000 * 0.003375 + 1000 = 1081.
    float L = 0.05f / wc->minor_radius;
    EXPECT_NEAR(surface.kp, 24000 * L * L * L + 1000, 1e-2);
    EXPECT_NEAR(surface.kd, 2300 * L * L * L + 200, 1e-3);
    EXPECT_FLOAT_EQ(surface.mu, 0.5f);
    // No slip: the friction runs along the wheel's heading (normal x axle).
    EXPECT_EQ(surface.mode, (int)CONTACT_SURFACE | (int)dContactFDir1);
    EXPECT_NEAR(surface.fdir[2], -1, 1e-6);
    // Fully compressed: stiff.
    wc->depth = 1;
    // A depth of 1 ft is three times the minor radius, yet the expected values are those for L =
    // 1: 24000 + 1000 and 2300 + 200. The compression is held at 1, or the cube would make the
    // contact 27 times as stiff.
    tyre_contact_surface(ground.t, wc, 1, &surface);
    EXPECT_FLOAT_EQ(surface.kp, 25000);
    EXPECT_FLOAT_EQ(surface.kd, 2500);
    // Sliding sideways: friction along the slip.
    wc->point_velocity[0] = 2;
    tyre_contact_surface(ground.t, wc, 1, &surface);
    // The sign is left open, because a friction direction and its opposite describe the same line.
    EXPECT_NEAR(std::fabs(surface.fdir[2]), 1, 1e-6); // n x (2, 0, 0) = (0, 0, -2)
    // Cleared so that the slip runs along z alone. The direction is the normal crossed with the
    // slip, made unit: (0, 1, 0) x (0, 0, 2) gives (1, 0, 0), at right angles to the slip. ODE
    // then takes its second friction direction along the slip itself.
    wc->point_velocity[0] = 0;
    wc->point_velocity[2] = 2;
    tyre_contact_surface(ground.t, wc, 1, &surface);
    EXPECT_NEAR(surface.fdir[0], 1, 1e-6);
}

TEST_F(WheelGround, InTheAir)
{
    wheel_contact* wc = front_at(outer() + 0.05f);
    // A stale depth from an earlier contact. The call has to set it back to 0 when the wheel is in
    // the air, or later readers of the record would still see a loaded tyre.
    wc->depth = 0.3f;
    EXPECT_EQ(wheel_ground_contact(ground.t, wc, 1), 0);
    EXPECT_EQ(wc->depth, 0);
    EXPECT_EQ(contact_joints(wc->wheel), 0);
    float point[3], normal[3], depth;
    EXPECT_EQ(wheel_ground_probe(ground.t, wc, point, normal, &depth), 0);
}

TEST_F(WheelGround, ProbeFindsTheContactUnderTheWheel)
{
    wheel_contact* wc = front_at(outer() - 0.1f);
    float point[3], normal[3], depth, deep_point[3], deep_normal[3], deepest;
    // The probe and the full search are separate ways to a contact. For an upright wheel on flat
    // ground, 0.1 ft deep, they must agree on depth and place.
    ASSERT_EQ(wheel_ground_probe(ground.t, wc, point, normal, &depth), 1);
    ASSERT_EQ(wheel_ground_deepest(ground.t, wc, deep_point, deep_normal, &deepest), 1);
    EXPECT_NEAR(depth, deepest, 1e-5);
    EXPECT_NEAR(point[2], deep_point[2], 1e-4);
    EXPECT_NEAR(normal[1], 1, 1e-6);
}

TEST_F(WheelGround, RollingResistance)
{
    // Coefficient pairs (light load, full load) against ground speed.
    auto& tiles = ground.t->tiles;
    // The indices are tile kind, curve point and load. The coefficient is interpolated between the
    // two points by speed, then between the light and full values by load.
    tiles.rolling[0][0][0] = 2, tiles.rolling[0][0][1] = 4, tiles.rolling_speed[0][0] = 0.5f;
    tiles.rolling[0][1][0] = 6, tiles.rolling[0][1][1] = 8, tiles.rolling_speed[0][1] = 4.5f;
    struct {
        // At 1 ft/s the speed is (1 - 0.5) / 4 = 1/8 of the way between the points, so the light
        // value is 2.5, and a quarter of the load difference adds 0.5. The force is -3. At that
        // speed the proportional rule and the whole coefficient give the same force, so there is
        // no jump between them.
        float speed, force;
    } cases[] = {
        {0.25f, -(2 + 0.25f * 2) * 0.25f}, // below the first point; 1 ft/s or less: proportional
        {1.0f, -(2.5f + 0.25f * 2)}, // an eighth of the way to the second point
        {2.5f, -(4 + 0.25f * 2)}, // above 1 ft/s: the whole coefficient
        {10, -(6 + 0.25f * 2)},
    };
    for (const auto& c : cases) {
        wheel_contact* wc = front_at(outer() - 0.0833333f, 0, c.speed);
        // The resistance is added to the body's force, which ODE clears only after a step. Without
        // this line each case would also carry the force of the ones before it.
        dBodySetForce(wc->wheel, 0, 0, 0);
        ASSERT_EQ(wheel_ground_contact(ground.t, wc, 1), 1);
        EXPECT_NEAR(wc->depth, 0.0833333f, 1e-4);
        // The load L = depth / minor radius = 0.25.
        EXPECT_NEAR(dBodyGetForce(wc->wheel)[2], c.force, 2e-3) << c.speed;
        // The upward push comes from the contact joint when the world is stepped, so no vertical
        // force is on the body yet.
        EXPECT_NEAR(dBodyGetForce(wc->wheel)[1], 0, 1e-6);
        // Removes this case's joint before the next case makes its own.
        dJointGroupEmpty(race.contact_group);
    }
}

TEST_F(WheelGround, FrictionCurves)
{
    auto& tiles = ground.t->tiles;
    // Three points are in use. A speed of 1048576 marks a point as not set, and past slip 6 the
    // curve holds 0.25 instead of heading for the zeros that fill the rest of the array.
    const float values[8] = {1, 0.5f, 0.25f};
    const float speeds[8] = {2, 4, 6, 1048576, 1048576, 1048576, 1048576, 1048576};
    for (int i = 0; i < 8; i++) tiles.friction[1][i] = values[i], tiles.friction_speed[1][i] = speeds[i];
    wheel_contact* wc = &slot->front_contact;
    struct {
        // With 1 the curve is interpolated over the slip speed, with 0 over its square. At slip 3
        // between points 2 and 4, the first gives 0.75 and the second 1 - 0.5 * 5 / 12, about
        // 0.79.
        int slip_function;
        float slip;
        float value;
    } cases[] = {
        {1, 1, 1}, {1, 3, 0.75f}, {1, 5, 0.375f}, {1, 6, 0.25f}, {1, 100, 0.25f},
        {0, 3, 1 - 0.5f * (9 - 4) / 12.0f}, // squared speeds
        {0, 1.5f, 1}, {0, 7, 0.25f},
    };
    for (const auto& c : cases) {
        tiles.slip_function[1] = c.slip_function;
        // tile_friction is called directly, so the slip is written into the record by hand and no
        // contact has to be made first.
        wc->point_velocity[0] = c.slip;
        wc->point_velocity[1] = wc->point_velocity[2] = 0;
        EXPECT_NEAR(tile_friction(ground.t, 1, wc), c.value, 1e-6) << c.slip_function << " " << c.slip;
    }
    // A curve with only its first point: that value everywhere.
    for (int i = 1; i < 8; i++) tiles.friction_speed[1][i] = 1048576;
    tiles.slip_function[1] = 1;
    wc->point_velocity[0] = 50;
    EXPECT_FLOAT_EQ(tile_friction(ground.t, 1, wc), 1);
    // All eight set: past the last one, its value.
    for (int i = 0; i < 8; i++) tiles.friction[1][i] = 1 - i * 0.1f, tiles.friction_speed[1][i] = (float)i;
    EXPECT_FLOAT_EQ(tile_friction(ground.t, 1, wc), 1 - 7 * 0.1f);
    wc->point_velocity[0] = 2.5f;
    EXPECT_NEAR(tile_friction(ground.t, 1, wc), 1 - 0.25f, 1e-6);
}

// With slip function 2 the curve is read at the part of the slip that the bike's own motion
// accounts for, not at the whole slip. A spinning wheel on a slow bike so keeps more grip than one
// sliding along with the bike.
TEST_F(WheelGround, SlipCausedByTheBikesMotion)
{
    auto& tiles = ground.t->tiles;
    const float speeds[8] = {0.5f, 2, 1048576, 1048576, 1048576, 1048576, 1048576, 1048576};
    for (int i = 0; i < 8; i++) tiles.friction_speed[1][i] = speeds[i];
    tiles.friction[1][0] = 1, tiles.friction[1][1] = 0.5f;
    tiles.slip_function[1] = 2;
    wheel_contact* wc = front_at(outer() - 0.05f, 0, -1);
    wc->point[0] = 12, wc->point[1] = -0.05f, wc->point[2] = 1.11f + 12;
    // The tyre slips backward at 3 ft/s while the bike moves at 1 ft/s.
    wc->point_velocity[0] = 0, wc->point_velocity[1] = 0, wc->point_velocity[2] = -3;
    // The wheel's motion along the slip is 1 ft/s, a third of the way from 0.5 to 2, which gives 1
    // - 0.5 / 3, about 0.833. Read at the whole slip of 3 the curve would give 0.5.
    EXPECT_NEAR(tile_friction(ground.t, 1, wc), 1 - 0.5f * (1 - 0.5f) / 1.5f, 1e-6);
    // Moving across the slip: nothing of it is the bike's.
    dBodySetLinearVel(wc->wheel, 5, 0, 0);
    // The motion along x has no part along the z slip, so the curve is read at 0, below its first
    // point.
    EXPECT_FLOAT_EQ(tile_friction(ground.t, 1, wc), 1);
    // Faster than the slip: held to the slip speed.
    dBodySetLinearVel(wc->wheel, 0, 0, -30);
    EXPECT_FLOAT_EQ(tile_friction(ground.t, 1, wc), 0.5f);
    // Hardly slipping: the slip itself.
    wc->point_velocity[2] = -0.05f;
    dBodySetLinearVel(wc->wheel, 5, 0, 0);
    EXPECT_FLOAT_EQ(tile_friction(ground.t, 1, wc), 1);
}

TEST_F(WheelGround, TileKindUnderTheContact)
{
    // The map has 8 entries to a row and each covers two 4 ft cells a side. The wheel's x of 12
    // therefore falls in column 12 / 8 = 1.
    ground.t->tile_map[1 * 8 + 1] = 1; // cells 2..3 x 2..3: x, z 8..16 ft
    ground.t->tiles.friction[1][0] = 0.3f;
    wheel_contact* wc = front_at(outer() - 0.05f);
    tyre_surface surface;
    ASSERT_EQ(wheel_ground_contact(ground.t, wc, 1), 1);
    // The grip factor is 1 here, so mu is the tile's friction alone. In the test at rest a factor
    // of 0.5 halved it.
    tyre_contact_surface(ground.t, wc, 1, &surface);
    EXPECT_EQ(surface.kind, 1);
    EXPECT_FLOAT_EQ(surface.mu, 0.3f);
}

TEST_F(WheelGround, ArcadeGrip)
{
    // Outside arcade mode the factor is 1. In arcade mode it falls evenly with the lean, from 1
    // upright to 0.625 at 45 degrees, and holds there, the same to either side. At 22.5 degrees it
    // is 0.8125.
    EXPECT_EQ(arcade_grip_factor(slot), 1);
    slot->arcade = 1;
    struct {
        double lean;
        float factor;
    } cases[] = {{0, 1}, {M_PI / 8, 1 - 0.375f / 2}, {M_PI / 4, 0.625f}, {M_PI / 3, 0.625f}, {-M_PI / 4, 0.625f}};
    for (const auto& c : cases) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, c.lean);
        // Turning the frame body alone is enough, as the lean is taken from it.
        dBodySetRotation(slot->bodies[BODY_FRAME], r);
        EXPECT_NEAR(arcade_grip_factor(slot), c.factor, 1e-5) << c.lean;
    }
}

TEST_F(WheelGround, ShapeOnTheGround)
{
    shape_set* shape = physics.sphere_shape(0, 0, 0, 1, 0.7f);
    dBodyID body = slot->bodies[BODY_SWINGARM];
    dBodySetPosition(body, 12, 0.75f, 12);
    const float at[3] = {12, 0.75f, 12};
    // Without a body the call only answers whether the shape touches; it makes no joint, which the
    // next check confirms. The variant for a body takes the pose from that body and attaches a
    // joint to it.
    EXPECT_EQ(shape_ground_contacts(shape, nullptr, at, identity, ground.t), 1);
    EXPECT_EQ(contact_joints(body), 0);
    EXPECT_EQ(body_shape_ground_contacts(shape, body), 1);
    EXPECT_EQ(contact_joints(body), 1);
    dBodySetPosition(body, 12, 1.5f, 12);
    EXPECT_EQ(body_shape_ground_contacts(shape, body), 0);
}

class RiderOnGround : public WheelGround {
protected:
    void lay_rider(bool upside_down, float speed)
    {
        dBodyID rider = slot->bodies[BODY_RIDER];
        // A single sphere of radius 1 stands in for the rider's shape. With its centre at 0.5 it
        // is half a foot into the ground whichever way up it lies, so only the attitude and the
        // speed differ between cases.
        slot->rider_shape = physics.sphere_shape(0, 0, 0, 1);
        dBodySetPosition(rider, 12, 0.5f, 12);
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, upside_down ? M_PI : 0);
        dBodySetRotation(rider, r);
        dBodySetLinearVel(rider, speed, 0, 0);
    }
};

TEST_F(RiderOnGround, UpsideDownAndSlidingBails)
{
    // Both conditions are needed for a bail: upside down at 6 ft/s does it, but neither upside
    // down at 4 nor upright at 6.
    struct {
        bool upside_down;
        float speed;
        bool bails;
    } cases[] = {{true, 6, true}, {true, 4, false}, {false, 6, false}};
    for (const auto& c : cases) {
        slot->crash_tics = 0;
        slot->crash_count = 0;
        // Attached again so that each case starts with the rider on the bike, whatever the case
        // before it did.
        dJointAttach(slot->joints[JOINT_RIDER], slot->bodies[BODY_RIDER], slot->bodies[BODY_FRAME]);
        lay_rider(c.upside_down, c.speed);
        EXPECT_NE(rider_ground_contacts(slot), 0);
        EXPECT_EQ(slot->crash_tics > 0, c.bails) << c.upside_down << " " << c.speed;
        EXPECT_EQ(slot->touched_ground, 1);
        // The ground call raises this flag and it is lowered here, so that the next case has to
        // raise it anew.
        slot->touched_ground = 0;
    }
}

TEST_F(RiderOnGround, WheelsAloneDoNotMarkTheGroundTouched)
{
    // All bodies go down by the same amount, which keeps the bike's shape and presses only the
    // tyres in.
    for (dBodyID body : slot->bodies) {
        const dReal* p = dBodyGetPosition(body);
        dBodySetPosition(body, p[0], p[1] - 0.1, p[2]);
    }
    EXPECT_NE(rider_ground_contacts(slot), 0);
    // The return value reports any contact, tyres included, while touched_ground leaves the tyres
    // out.
    EXPECT_EQ(slot->touched_ground, 0);
    EXPECT_EQ(contact_joints(slot->bodies[BODY_FRONT_WHEEL]), 1);
    EXPECT_EQ(contact_joints(slot->bodies[BODY_REAR_WHEEL]), 1);
    // Lifted clear: nothing touches.
    dJointGroupEmpty(race.contact_group);
    for (dBodyID body : slot->bodies) {
        const dReal* p = dBodyGetPosition(body);
        dBodySetPosition(body, p[0], p[1] + 1, p[2]);
    }
    EXPECT_EQ(rider_ground_contacts(slot), 0);
}

TEST_F(RiderOnGround, GhostTouchesWithoutJoints)
{
    for (dBodyID body : slot->bodies) {
        const dReal* p = dBodyGetPosition(body);
        dBodySetPosition(body, p[0], p[1] - 0.1, p[2]);
    }
    // At this low presence the rider is a ghost: the contact is still found and the wheel's depth
    // kept up to date, but no joint is made to push back on it.
    rider_set_presence(slot, 0.1f);
    EXPECT_NE(rider_ground_contacts(slot), 0);
    EXPECT_EQ(contact_joints(slot->bodies[BODY_FRONT_WHEEL]), 0);
    EXPECT_EQ(dBodyGetForce(slot->bodies[BODY_FRONT_WHEEL])[2], 0);
    EXPECT_GT(slot->front_contact.depth, 0);
}

class Feet : public WheelGround {};

TEST_F(Feet, CrashedFootStopsOnTheGround)
{
    rider_bail(slot);
    // The rider body low, so that the leg reaches the ground.
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_RIDER]);
    dBodySetPosition(slot->bodies[BODY_RIDER], p[0], 2.5, p[2]);
    // The anchors come in pairs: 0 and 1 are the position and velocity of the foot at hip point 0,
    // 2 and 3 those of the foot at hip point 1.
    float* foot = slot->crash_anchors[0];
    float* velocity = slot->crash_anchors[1];
    float hip[3];
    body_point_world(slot->bodies[BODY_RIDER], bike_table[0].hip_points[0], hip);
    // Straight below the hip, so that the limit on leg length does not pull it sideways. At 0.2 it
    // is under the 0.25 ft at which a foot rests above the ground, so it is lifted to that height
    // and its velocity is cleared, the sideways part too.
    foot[0] = hip[0], foot[1] = 0.2f, foot[2] = hip[2];
    velocity[0] = 1, velocity[1] = -2, velocity[2] = 0;
    update_feet(slot);
    EXPECT_FLOAT_EQ(foot[1], 0.25f);
    EXPECT_EQ(velocity[0], 0);
    EXPECT_EQ(velocity[1], 0);
    // In the air (below the hips) it falls and slows.
    foot[1] = 0.6f;
    velocity[0] = 1, velocity[1] = 0;
    update_feet(slot);
    EXPECT_NEAR(velocity[0], 0.9375f, 1e-6);
    // The fall adds -0.25 first and the slowing by 0.9375 comes after, so the new speed is
    // -0.234375 and not -0.25.
    EXPECT_NEAR(velocity[1], -0.25f * 0.9375f, 1e-6);
}

TEST_F(Feet, LegsAreOnlySoLong)
{
    rider_bail(slot);
    float hip[3];
    body_point_world(slot->bodies[BODY_RIDER], bike_table[0].hip_points[1], hip);
    float* foot = slot->crash_anchors[2];
    // This puts the foot about 11.2 ft from the hip, past the reach of thigh and shin together. It
    // is brought back along the line from the hip, and the outward part of its velocity is taken
    // away.
    foot[0] = hip[0] + 10, foot[1] = hip[1] - 5, foot[2] = hip[2];
    slot->crash_anchors[3][0] = 5;
    update_feet(slot);
    float d[3] = {foot[0] - hip[0], foot[1] - hip[1], foot[2] - hip[2]};
    float reach = bike_table[0].thigh_length + bike_table[0].shin_length;
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), reach, 1e-4);
    // The rider body is still: the foot no longer moves away from the hip.
    float along = (slot->crash_anchors[3][0] * d[0] + slot->crash_anchors[3][1] * d[1]) / reach;
    EXPECT_NEAR(along, 0, 1e-4);
    // A foot up by the hips is pushed below the plane 1 ft under them.
    foot[0] = hip[0], foot[1] = hip[1], foot[2] = hip[2];
    update_feet(slot);
    EXPECT_NEAR(foot[1], hip[1] - 1, 1e-4);
}

TEST_F(Feet, RidingFeetFollowTheirTargets)
{
    slot->controls.pose = 1;
    // The rider body's speed is also what the feet must take over while riding, hence the -3 in
    // the last check.
    dBodySetLinearVel(slot->bodies[BODY_RIDER], 0, 0, -3);
    update_feet(slot);
    EXPECT_FLOAT_EQ(slot->controls.pose, 1 - 4.0f / 128);
    float left[3], right[3], wl, wr;
    // Asked for after the update, because the targets depend on the pose and the update has just
    // lowered it from 1 to 0.96875.
    foot_targets(slot, left, &wl, right, &wr);
    // Upright with the pose raised: both feet down beside the hips.
    EXPECT_NEAR(left[1], 0.125f + (1 - wl) * 0, 0.05f);
    EXPECT_LT(wl, 1);
    EXPECT_GT(wl, 0.9f);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(slot->crash_anchors[0][i], left[i]);
    EXPECT_FLOAT_EQ(slot->crash_anchors[1][2], -3);
}

// Fine cells with relief, so that a tyre spans several of them and its
// square reaches cells its box does not.
float fine_bumps(int32_t c, int32_t r)
{
    // The last term is a sawtooth from 0 to 0.15: a step in c adds 0.05 or drops 0.15. It puts
    // creases between neighbouring cells that the smooth waves alone would not have.
    return 0.3f * std::sin(0.7f * (float)c) + 0.2f * std::cos(1.1f * (float)r) + (float)((c * 5 + r * 3) % 4) * 0.05f;
}

class FineGround : public ::testing::Test {
protected:
    race_world physics;
    ground_world ground{fine_bumps, 6, 0.5f};
    rider_slot* slot = nullptr;
    // Each test gets its own fixture and so starts from this seed, which lets a failing pose
    // number k be found again.
    std::mt19937 random{2026};

    void SetUp() override { slot = physics.build_rider(3, 16, 0, 16); }

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }

    // A random turn: the unit quaternion of a normalised Gaussian 4-vector.
    void random_rotation(dBodyID body)
    {
        // Four independent Gaussians have no favoured direction, so after division by the length
        // all orientations are equally likely. Uniform draws would crowd toward the corners of a
        // cube.
        std::normal_distribution<double> g;
        dQuaternion q = {g(random), g(random), g(random), g(random)};
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (double& k : q) k /= length;
        dBodySetQuaternion(body, q);
    }
};

// Every triangle of the cells under the square of half side R + r around
// the wheel centre through the full test, the deepest kept (the first of
// equals), as the search did before it narrowed the cells.
int deepest_over_the_square(const terrain* t, const wheel_contact* wheel, float point[3], float normal[3],
                            float* depth)
{
    // The centre and the axle direction in world space. The axle is the difference of two points
    // and is passed on without being made unit.
    float c[3], end[3], a[3];
    body_position(wheel->wheel, c);
    body_point_world(wheel->wheel, wheel->axle_point, end);
    for (int i = 0; i < 3; i++) a[i] = end[i] - c[i];
    const float R = wheel->major_radius, r = wheel->minor_radius, s = t->spacing;
    // The last cell is ceil - 1, so a cell that the square meets only at its edge is left out.
    // With 0.5 ft cells, a centre at 16 and R + r = 1.1, the cells run from 29 to 34.
    const int x0 = (int)std::floor((c[0] - (R + r)) / s), x1 = (int)std::ceil((c[0] + (R + r)) / s) - 1;
    const int z0 = (int)std::floor((c[2] - (R + r)) / s), z1 = (int)std::ceil((c[2] + (R + r)) / s) - 1;
    float best = 0;
    for (int z = z0; z <= z1; z++)
        for (int x = x0; x <= x1; x++) {
            float triangles[2][9];
            ground_cell_triangles(t, x, z, triangles[0], triangles[1]);
            for (const float* triangle : triangles) {
                float p[3], n[3];
                const float d = torus_triangle_contact(p, n, c, a, R, r, triangle);
                // The strict comparison keeps the first of equal depths and turns down a depth of
                // 0. The order of the loops thus decides ties, and changing it could break the
                // exact comparison below.
                if (d > best) {
                    best = d;
                    memcpy(point, p, sizeof p);
                    memcpy(normal, n, sizeof n);
                }
            }
        }
    *depth = best;
    // When nothing touches, point and normal stay unwritten, so callers must look at the result
    // first.
    return best > 0;
}

TEST_F(FineGround, DeepestTyreContactIsTheOneOfEveryTriangleUnderTheWheel)
{
    wheel_contact* wheels[2] = {&slot->front_contact, &slot->rear_contact};
    int touching = 0;
    for (int k = 0; k < 1500; k++) {
        wheel_contact* wheel = wheels[k & 1];
        const float R = wheel->major_radius, r = wheel->minor_radius;
        const float x = uniform(12, 20), z = uniform(12, 20);
        const float ground_y = terrain_height(ground.t, x, z);
        // From a centre slightly under the surface to well clear of it, scaled by the wheel's size
        // so that both wheels get touching and clear poses.
        dBodySetPosition(wheel->wheel, x, ground_y + uniform(-0.2f, 1.6f) * (R + r), z);
        random_rotation(wheel->wheel);
        float point[3], normal[3], depth = 0, want_point[3], want_normal[3], want_depth = 0;
        const int found = wheel_ground_deepest(ground.t, wheel, point, normal, &depth);
        const int want = deepest_over_the_square(ground.t, wheel, want_point, want_normal, &want_depth);
        ASSERT_EQ(found, want) << k;
        if (!found) continue;
        touching++;
        // Bit for bit the same contact: the simulation replays it.
        ASSERT_EQ(memcmp(&depth, &want_depth, sizeof depth), 0) << k;
        ASSERT_EQ(memcmp(point, want_point, sizeof point), 0) << k;
        // The normal comes back turned up and made unit.
        float length = std::sqrt(want_normal[0] * want_normal[0] + want_normal[1] * want_normal[1] +
                                 want_normal[2] * want_normal[2]);
        // Only a normal that already points up is compared; one pointing down would have been
        // turned over by the search. The raw normal is not unit, so it is divided by its length
        // first.
        if (want_normal[1] >= 0 && length > 0) {
            for (int i = 0; i < 3; i++) EXPECT_NEAR(normal[i], want_normal[i] / length, 1e-6) << k;
        }
    }
    // The poses cover both outcomes well.
    EXPECT_GT(touching, 300);
    EXPECT_LT(touching, 1200);
}

TEST_F(FineGround, ShapeTouchesWhereOneOfItsSpheresTouches)
{
    const collision_sphere spheres[] = {
        {{0, 0, 0}, 0.4f, 1, 25000, 2500},   {{1.5f, 0.2f, 0}, 0.3f, 1, 25000, 2500},
        {{-1, 0.8f, 0.5f}, 0.5f, 1, 25000, 2500}, {{0, -0.6f, -1.2f}, 0.25f, 1, 25000, 2500},
    };
    shape_set* shape = physics.shape_from(spheres, 4);
    dBodyID body = slot->bodies[BODY_SWINGARM];
    int touching = 0;
    for (int k = 0; k < 2000; k++) {
        const float x = uniform(13, 19), z = uniform(13, 19);
        const float at[3] = {x, terrain_height(ground.t, x, z) + uniform(-0.5f, 2.5f), z};
        dBodySetPosition(body, at[0], at[1], at[2]);
        random_rotation(body);
        float rotation[9];
        body_rotation(body, rotation);
        // The placed spheres one by one.
        place_shape(shape, at, rotation);
        int want = 0;
        for (int32_t i = 0; i < shape->count; i++) {
            float point[3], normal[3], depth;
            want += sphere_ground_test(ground.t, shape->spheres[i].centre, shape->spheres[i].radius, point, normal,
                                       &depth);
        }
        // Joints of the previous pose would otherwise be counted with this one's. The expected
        // count is one joint for each touching sphere, not one for the shape.
        dJointGroupEmpty(race.contact_group);
        ASSERT_EQ(shape_ground_contacts(shape, body, at, rotation, ground.t), want > 0) << k;
        ASSERT_EQ(contact_joints(body), want) << k;
        touching += want > 0;
    }
    EXPECT_GT(touching, 300);
    EXPECT_LT(touching, 1700);
}

// The rider's five parts make the contacts each part's spheres make alone,
// whether the rider stands clear, leans on the ground or lies strewn about.
TEST_F(FineGround, RiderPartsTouchAsEachAloneDoes)
{
    const int parts[5] = {BODY_FRAME, BODY_FORK_UPPER, BODY_FORK_LOWER, BODY_SWINGARM, BODY_RIDER};
    // Addresses of the slot's own shape pointers, so that the loop below can put random shapes
    // into the rider.
    shape_set** shapes[5] = {&slot->frame_shape, &slot->fork_upper_shape, &slot->fork_lower_shape,
                             &slot->swingarm_shape, &slot->rider_shape};
    for (int p = 0; p < 5; p++) {
        collision_sphere spheres[3];
        for (collision_sphere& sphere : spheres)
            sphere = {{uniform(-0.6f, 0.6f), uniform(-0.4f, 0.4f), uniform(-0.6f, 0.6f)}, uniform(0.1f, 0.4f), 1,
                      25000, 2500};
        *shapes[p] = physics.shape_from(spheres, 3);
    }
    // The wheels stay far over the ground: only the parts can touch.
    for (int wheel : {BODY_FRONT_WHEEL, BODY_REAR_WHEEL}) dBodySetPosition(slot->bodies[wheel], 16, 100, 16);
    int touching = 0, clear = 0;
    for (int k = 0; k < 1500; k++) {
        const float x = uniform(13, 19), z = uniform(13, 19);
        const float y = terrain_height(ground.t, x, z) + uniform(-0.2f, 2.0f);
        int want[5], any = 0, others = 0;
        for (int p = 0; p < 5; p++) {
            dBodyID body = slot->bodies[parts[p]];
            // Now and then a part thrown far from the rest.
            const float far = k % 7 == 0 && p == 3 ? 6.0f : 0.0f;
            dBodySetPosition(body, x + uniform(-1, 1) + far, y + uniform(-0.3f, 0.6f), z + uniform(-1, 1));
            // At rest no part is sliding, so a rider who lands upside down does not bail halfway
            // through the run.
            dBodySetLinearVel(body, 0, 0, 0);
            random_rotation(body);
            float at[3], rotation[9];
            body_position(body, at);
            body_rotation(body, rotation);
            place_shape(*shapes[p], at, rotation);
            want[p] = 0;
            for (int32_t i = 0; i < (*shapes[p])->count; i++) {
                const collision_sphere* sphere = &(*shapes[p])->spheres[i];
                float point[3], normal[3], depth;
                want[p] += sphere_ground_test(ground.t, sphere->centre, sphere->radius, point, normal, &depth);
            }
            any |= want[p] > 0;
            // Part 0, the frame, is left out: touched_ground is expected only when one of the
            // other four parts touches, while the return value counts the frame as well.
            if (p > 0) others |= want[p] > 0;
        }
        dJointGroupEmpty(race.contact_group);
        // Cleared for each pose, or a touch in an earlier one would still show.
        slot->touched_ground = 0;
        ASSERT_EQ(rider_ground_contacts(slot) != 0, any != 0) << k;
        for (int p = 0; p < 5; p++) ASSERT_EQ(contact_joints(slot->bodies[parts[p]]), want[p]) << k << " part " << p;
        ASSERT_EQ(slot->touched_ground, others) << k;
        touching += any;
        clear += !any;
    }
    EXPECT_GT(touching, 300);
    EXPECT_GT(clear, 300);
}

TEST_F(FineGround, SphereTouchAnswersAsTheDeepestSearchDoes)
{
    int touching = 0;
    for (int k = 0; k < 3000; k++) {
        // Radii from well under one 0.5 ft cell up to a sphere 16 cells across, so both a few
        // triangles and many are searched.
        const float x = uniform(12, 20), z = uniform(12, 20), radius = uniform(0.1f, 4);
        const float centre[3] = {x, terrain_height(ground.t, x, z) + uniform(-1.5f, 1.5f) * radius, z};
        float point[3], normal[3], depth;
        const int want = sphere_ground_test(ground.t, centre, radius, point, normal, &depth);
        // The quick yes-or-no answer must equal that of the full test, which also finds the point,
        // normal and depth.
        ASSERT_EQ(sphere_touches_ground(ground.t, centre, radius), want) << k;
        touching += want;
    }
    // At least a fifth of the 3000 poses must touch and a fifth stay clear, or agreement would
    // prove little.
    EXPECT_GT(touching, 600);
    EXPECT_LT(touching, 2400);
}

} // namespace
