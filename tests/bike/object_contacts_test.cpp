#include <gtest/gtest.h>

#include "bike/object_contacts.h"
#include "bike/soft_contact.h"
#include "tests/bike/race_world.h"

namespace {

const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class RiderContacts : public ::testing::Test {
protected:
    race_world physics;

    void SetUp() override { dWorldSetGravity(physics.world, 0, 0, 0); }
};

TEST_F(RiderContacts, ApartRidersDoNotTouch)
{
    rider_slot* a = physics.build_rider(0);
    rider_slot* b = physics.build_rider(1, 10, 0, 0);
    for (rider_slot* s : {a, b}) {
        s->frame_shape = physics.sphere_shape(0, 0, 0, 1);
        s->rider_shape = physics.sphere_shape(0, 0, 0, 1);
        s->front_wheel_shape = physics.sphere_shape(0, 0, 0, 1);
        s->rear_wheel_shape = physics.sphere_shape(0, 0, 0, 1);
    }
    EXPECT_EQ(rider_vs_rider(a, b, 0), 0);
    EXPECT_EQ(a->rider_touch_tic, -1);
    for (dBodyID body : b->bodies) EXPECT_EQ(contact_joints(body), 0);
}

// Rider b is placed ahead of rider a by `ahead` feet, both facing -Z; a's
// front wheel carries a sphere shape that meets b's front or rear tyre.
struct hit_case {
    const char* what;
    float ahead;
    float a_speed, b_speed;
    float a_timer, b_timer; // expected
    int b_bits;
};

TEST_F(RiderContacts, RiderHitTimers)
{
    const hit_case cases[] = {
        // a's front wheel into b's rear tyre: the rider behind is shaken.
        {"rear wheel hit", 6.34f, 12, 6, 128, 3, PART_REAR_WHEEL},
        {"rear wheel hit, slow target", 6.34f, 12, 4, 0, 3, PART_REAR_WHEEL},
        // Front wheel to front wheel: whoever moves at 10 ft/s or more.
        {"front ends met", 1.5f, 12, 3, 64, 3, PART_FRONT_WHEEL},
    };
    int index = 0;
    for (const hit_case& c : cases) {
        rider_slot* a = physics.build_rider(2 * index);
        rider_slot* b = physics.build_rider(2 * index + 1, 0, 0, -c.ahead);
        index++;
        a->front_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
        b->front_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
        b->rear_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
        race_world::set_velocity(a, 0, 0, -c.a_speed);
        race_world::set_velocity(b, 0, 0, -c.b_speed);
        b->rider_hit_timer = 3;
        a->recent_line_ids[2] = 7;
        EXPECT_EQ(rider_vs_rider(a, b, 0), c.b_bits) << c.what;
        EXPECT_EQ(a->rider_hit_timer, c.a_timer) << c.what;
        EXPECT_EQ(b->rider_hit_timer, c.b_timer) << c.what;
        EXPECT_EQ(a->rider_touch_tic, race.current_tic);
        EXPECT_EQ(b->rider_touch_tic, race.current_tic);
        EXPECT_EQ(a->recent_line_ids[2], 0);
        EXPECT_GT(contact_joints(a->bodies[BODY_FRONT_WHEEL]), 0) << c.what;
        dJointGroupEmpty(race.contact_group);
    }
}

TEST_F(RiderContacts, ThirdRiderInATicGetsForcesNotJoints)
{
    rider_slot* a = physics.build_rider(0);
    rider_slot* b = physics.build_rider(1, 2.5f, 0, 0);
    rider_slot* c = physics.build_rider(2, -2.5f, 0, 0);
    a->frame_shape = physics.sphere_shape(0, 0, 0, 2);
    b->frame_shape = physics.sphere_shape(0, 0, 0, 1);
    c->frame_shape = physics.sphere_shape(0, 0, 0, 1);
    EXPECT_EQ(rider_vs_rider(a, b, 0), PART_FRAME);
    EXPECT_EQ(contact_joints(b->bodies[BODY_FRAME]), 1);
    EXPECT_EQ(rider_vs_rider(a, c, 0), PART_FRAME);
    EXPECT_EQ(contact_joints(c->bodies[BODY_FRAME]), 0);
    EXPECT_EQ(contact_joints(a->bodies[BODY_FRAME]), 1);
    EXPECT_LT(dBodyGetForce(c->bodies[BODY_FRAME])[0], 0); // pushed away from a
    EXPECT_GT(dBodyGetForce(a->bodies[BODY_FRAME])[0], 0);
    // The next tic starts afresh.
    race.current_tic++;
    rider_vs_rider(a, c, 0);
    EXPECT_EQ(contact_joints(c->bodies[BODY_FRAME]), 1);
}

TEST_F(RiderContacts, SoftContactOnlyTestsTheOtherFrontEnd)
{
    rider_slot* a = physics.build_rider(0);
    rider_slot* b = physics.build_rider(1, 0, 0, -6.34f);
    a->rear_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
    a->frame_shape = physics.sphere_shape(0, 0, 0, 0.5f);
    b->front_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
    b->fork_lower_shape = physics.sphere_shape(0, 0, 0, 0.5f);
    // b's fork lower sits on a's frame: tested only, no joint, when soft.
    dBodySetPosition(b->bodies[BODY_FORK_LOWER], 0, 1.98f, 3.0f);
    EXPECT_EQ(rider_vs_rider(a, b, 1), PART_FORK_LOWER);
    EXPECT_EQ(contact_joints(b->bodies[BODY_FORK_LOWER]), 0);
    EXPECT_EQ(rider_vs_rider(a, b, 0) & PART_FORK_LOWER, PART_FORK_LOWER);
}

TEST_F(RiderContacts, GhostRiderIsOnlyTested)
{
    rider_slot* a = physics.build_rider(0);
    rider_slot* b = physics.build_rider(1, 1.5f, 0, 0);
    a->frame_shape = physics.sphere_shape(0, 0, 0, 1);
    b->frame_shape = physics.sphere_shape(0, 0, 0, 1);
    rider_set_presence(b, 0.2f);
    EXPECT_EQ(rider_vs_rider(a, b, 1), PART_FRAME);
    EXPECT_EQ(contact_joints(a->bodies[BODY_FRAME]), 0);
    dWorldStep(physics.world, 1.0 / 128);
    EXPECT_FALSE(dBodyIsEnabled(b->bodies[BODY_FRAME]));
}

TEST_F(RiderContacts, StatueBailSpeed)
{
    for (float speed : {21.0f, 19.0f}) {
        rider_slot* slot = physics.build_rider(speed > 20 ? 0 : 1);
        slot->rider_shape = physics.sphere_shape(0, 0, 0, 1);
        shape_set* statue = physics.sphere_shape(0, 0, 0, 1);
        const float* p = bike_table[0].rider_position;
        const float position[3] = {p[0], p[1], p[2] - 1.5f};
        dBodySetLinearVel(slot->bodies[BODY_RIDER], 0, 0, -speed);
        EXPECT_EQ(rider_contacts_vs_shape(slot, statue, nullptr, position, identity), PART_RIDER);
        EXPECT_EQ(slot->crash_tics > 0, speed > 20) << speed;
        EXPECT_EQ(dJointGetBody(slot->joints[JOINT_RIDER], 0) == nullptr, speed > 20);
    }
}

TEST_F(RiderContacts, MovingObjectBailsByRelativeSpeed)
{
    rider_slot* slot = physics.build_rider(0);
    slot->rider_shape = physics.sphere_shape(0, 0, 0, 1);
    shape_set* object = physics.sphere_shape(0, 0, 0, 1);
    dBodyID body = dBodyCreate(physics.world);
    const float* p = bike_table[0].rider_position;
    dBodySetPosition(body, p[0], p[1], p[2] - 1.5f);
    dBodySetLinearVel(body, 0, 0, -10);
    dBodySetLinearVel(slot->bodies[BODY_RIDER], 0, 0, -25);
    const float position[3] = {p[0], p[1], p[2] - 1.5f};
    EXPECT_EQ(rider_contacts_vs_shape(slot, object, body, position, identity), PART_RIDER);
    EXPECT_EQ(slot->crash_tics, 0); // 15 ft/s relative
}

TEST_F(RiderContacts, WheelOnAGateReportsTheContact)
{
    rider_slot* slot = physics.build_rider(0);
    const float* w = bike_table[0].front_wheel.position;
    shape_set* gate = physics.sphere_shape(0, 0, 0, 1);
    // The gate's sphere just under the tyre.
    const float position[3] = {w[0], w[1] - 0.8333333f - 1.2f, w[2]};
    slot->front_contact.depth = 0;
    slot->front_contact.feedback.f1[0] = 5;
    EXPECT_EQ(rider_contacts_vs_shape(slot, gate, nullptr, position, identity), PART_FRONT_WHEEL);
    const wheel_contact& wc = slot->front_contact;
    EXPECT_NEAR(wc.depth, 0.3333333f + 1 - 1.2f, 1e-5);
    EXPECT_NEAR(wc.normal[1], -1, 1e-6); // from the tyre toward the gate
    EXPECT_EQ(wc.feedback.f1[0], 0);
    EXPECT_EQ(contact_joints(slot->bodies[BODY_FRONT_WHEEL]), 1);
    // A wheel already on the ground keeps its ground contact.
    slot->front_contact.depth = 0.05f;
    rider_contacts_vs_shape(slot, gate, nullptr, position, identity);
    EXPECT_FLOAT_EQ(wc.depth, 0.05f);
}

TEST_F(RiderContacts, UprightStatueIgnoresItsRotation)
{
    rider_slot* slot = physics.build_rider(0);
    slot->rider_shape = physics.sphere_shape(0, 0, 0, 0.5f);
    const float* p = bike_table[0].rider_position;
    statue gates[1] = {};
    // The sphere sits 2 ft along the statue's x; turned half round it lies
    // on the rider.
    gates[0].shape = physics.sphere_shape(2, 0, 0, 0.5f);
    gates[0].position[0] = p[0] + 2;
    gates[0].position[1] = p[1] + 0.5f;
    gates[0].position[2] = p[2];
    const float half_turn[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; i++) gates[0].orientation[i] = half_turn[i];
    gates[0].contact_tic = -1;
    const int32_t list[1] = {0};
    race.statues = gates;
    race.statue_count = 1;
    race.gate_statues = list;
    race.gate_statue_count = 1;
    gates[0].upright = 1;
    collide_rider_gate_objects(slot);
    EXPECT_EQ(gates[0].contact_tic, -1);
    gates[0].upright = 0;
    collide_rider_gate_objects(slot);
    EXPECT_EQ(gates[0].contact_tic, race.current_tic);
}

TEST(ShapePairs, BoundingRadiiRejectFirst)
{
    race_world physics;
    shape_set* a = physics.sphere_shape(0, 0, 0, 1);
    // The sphere lies 3 ft from b's origin: reached only through its radius.
    shape_set* b = physics.sphere_shape(-3, 0, 0, 1);
    const float pa[3] = {0, 0, 0}, pb[3] = {4.5f, 0, 0};
    EXPECT_EQ(shape_pair_contacts(a, nullptr, pa, identity, b, nullptr, pb, identity, CONTACT_JOINTS), 1);
    const float far[3] = {5.1f, 0, 0};
    EXPECT_EQ(shape_pair_contacts(a, nullptr, pa, identity, b, nullptr, far, identity, CONTACT_JOINTS), 0);
    EXPECT_EQ(return_zero(), 0);
}

} // namespace
