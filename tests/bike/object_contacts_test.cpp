/*
 * Drives the contact code between two riders, and between a rider and a loose shape, on real ODE
 * bodies. race_world builds riders with bodies and wheel contacts but no collision shapes, so a
 * rider test hangs small spheres on the parts it cares about, calls a contact function directly
 * and reads back the part bits, contact joints, forces and timers. The joints go into
 * race.contact_group and touches are stamped with race.current_tic; both are shared, so tests that
 * make several calls use fresh slots, empty the group or move the tic on. The last two tests check
 * the shape pair routine on its own, one of them against a brute-force loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "bike/collision_shape.h"
#include "bike/object_contacts.h"
#include "bike/soft_contact.h"
#include "tests/bike/race_world.h"

namespace {

// Orientation for shapes that are not turned: a sphere's world centre is then just its centre in
// the shape plus the position passed.
const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class RiderContacts : public ::testing::Test {
protected:
    race_world physics;

    // race_world starts with gravity at -32. Without it a body is not set falling when a test
    // steps the world.
    void SetUp() override { dWorldSetGravity(physics.world, 0, 0, 0); }
};

TEST_F(RiderContacts, ApartRidersDoNotTouch)
{
    rider_slot* a = physics.build_rider(0);
    // Ten feet along x, while two spheres of radius 1 touch only when their centres are less than
    // 2 ft apart.
    rider_slot* b = physics.build_rider(1, 10, 0, 0);
    for (rider_slot* s : {a, b}) {
        s->frame_shape = physics.sphere_shape(0, 0, 0, 1);
        s->rider_shape = physics.sphere_shape(0, 0, 0, 1);
        s->front_wheel_shape = physics.sphere_shape(0, 0, 0, 1);
        s->rear_wheel_shape = physics.sphere_shape(0, 0, 0, 1);
    }
    EXPECT_EQ(rider_vs_rider(a, b, 0), 0);
    // -1 is what build_rider stored, and the current tic is 100, so a miss must leave the stamp
    // alone.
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
    // The parts of b that rider_vs_rider should report as hit.
    int b_bits;
};

TEST_F(RiderContacts, RiderHitTimers)
{
    // The first two rows close at 6 and 8 ft/s, yet the slower closing one sets a's timer: what
    // decides is b's own speed, 6 against 4. In every row b's expected timer is the 3 it was given
    // before the call, meaning untouched.
    const hit_case cases[] = {
        // a's front wheel into b's rear tyre: the rider behind is shaken.
        {"rear wheel hit", 6.34f, 12, 6, 128, 3, PART_REAR_WHEEL},
        {"rear wheel hit, slow target", 6.34f, 12, 4, 0, 3, PART_REAR_WHEEL},
        // Front wheel to front wheel: whoever moves at 10 ft/s or more.
        {"front ends met", 1.5f, 12, 3, 64, 3, PART_FRONT_WHEEL},
    };
    int index = 0;
    for (const hit_case& c : cases) {
        // Each case takes a new pair of slots (0 and 1, then 2 and 3, then 4 and 5). The tic stays
        // at 100 throughout, and a rider already stamped with it gets forces instead of the joint
        // expected below.
        rider_slot* a = physics.build_rider(2 * index);
        rider_slot* b = physics.build_rider(2 * index + 1, 0, 0, -c.ahead);
        index++;
        a->front_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
        b->front_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
        // b has a sphere on both wheels in every case, so the exact match on b_bits also shows
        // that the other wheel was not hit.
        b->rear_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
        race_world::set_velocity(a, 0, 0, -c.a_speed);
        race_world::set_velocity(b, 0, 0, -c.b_speed);
        // 3 is none of the values a hit gives in the table (0, 64, 128), so finding it again
        // proves that b's timer was not written.
        b->rider_hit_timer = 3;
        // Any value but 0 would do here; the touch has to clear it.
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

// A rider's first touch in a tic makes contact joints. When that rider meets another one in the
// same tic, the pair is pushed apart with forces.
TEST_F(RiderContacts, ThirdRiderInATicGetsForcesNotJoints)
{
    rider_slot* a = physics.build_rider(0);
    rider_slot* b = physics.build_rider(1, 2.5f, 0, 0);
    rider_slot* c = physics.build_rider(2, -2.5f, 0, 0);
    // a reaches 2 ft and the others 1 ft, so at 2.5 ft each overlaps a by 0.5 ft. b and c are 5 ft
    // apart and stay clear of each other.
    a->frame_shape = physics.sphere_shape(0, 0, 0, 2);
    b->frame_shape = physics.sphere_shape(0, 0, 0, 1);
    c->frame_shape = physics.sphere_shape(0, 0, 0, 1);
    EXPECT_EQ(rider_vs_rider(a, b, 0), PART_FRAME);
    EXPECT_EQ(contact_joints(b->bodies[BODY_FRAME]), 1);
    EXPECT_EQ(rider_vs_rider(a, c, 0), PART_FRAME);
    EXPECT_EQ(contact_joints(c->bodies[BODY_FRAME]), 0);
    // Still only the joint with b; the meeting with c added none.
    EXPECT_EQ(contact_joints(a->bodies[BODY_FRAME]), 1);
    EXPECT_LT(dBodyGetForce(c->bodies[BODY_FRAME])[0], 0); // pushed away from a
    // c lies on a's -x side, so a is pushed the other way, toward +x.
    EXPECT_GT(dBodyGetForce(a->bodies[BODY_FRAME])[0], 0);
    // The next tic starts afresh.
    race.current_tic++;
    // The group was not emptied, so a still holds its joint with b. That is why the new joint is
    // looked for on c.
    rider_vs_rider(a, c, 0);
    EXPECT_EQ(contact_joints(c->bodies[BODY_FRAME]), 1);
}

// The last argument of rider_vs_rider chooses soft contact. With 1, a touch on b's fork lower is
// still reported in the bits but makes no joint.
TEST_F(RiderContacts, SoftContactOnlyTestsTheOtherFrontEnd)
{
    rider_slot* a = physics.build_rider(0);
    rider_slot* b = physics.build_rider(1, 0, 0, -6.34f);
    a->rear_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
    a->frame_shape = physics.sphere_shape(0, 0, 0, 0.5f);
    b->front_wheel_shape = physics.sphere_shape(0, 0, 0, 0.5f);
    // The only joint build_rider makes ties the rider to the frame, so the fork can be moved by
    // itself without dragging the rest of b along.
    b->fork_lower_shape = physics.sphere_shape(0, 0, 0, 0.5f);
    // b's fork lower sits on a's frame: tested only, no joint, when soft.
    dBodySetPosition(b->bodies[BODY_FORK_LOWER], 0, 1.98f, 3.0f);
    EXPECT_EQ(rider_vs_rider(a, b, 1), PART_FORK_LOWER);
    EXPECT_EQ(contact_joints(b->bodies[BODY_FORK_LOWER]), 0);
    // Masked because this call is asked only about the fork; the soft call above must match
    // exactly, which also shows that b's front wheel was clear.
    EXPECT_EQ(rider_vs_rider(a, b, 0) & PART_FORK_LOWER, PART_FORK_LOWER);
}

TEST_F(RiderContacts, GhostRiderIsOnlyTested)
{
    rider_slot* a = physics.build_rider(0);
    rider_slot* b = physics.build_rider(1, 1.5f, 0, 0);
    a->frame_shape = physics.sphere_shape(0, 0, 0, 1);
    b->frame_shape = physics.sphere_shape(0, 0, 0, 1);
    // The frames overlap by 0.5 ft (radii 1 + 1 at a distance of 1.5), so a fully present rider
    // would collide here. At this presence the overlap is reported and nothing more.
    rider_set_presence(b, 0.2f);
    EXPECT_EQ(rider_vs_rider(a, b, 1), PART_FRAME);
    EXPECT_EQ(contact_joints(a->bodies[BODY_FRAME]), 0);
    // ODE wakes a disabled body when a joint ties it to an enabled one. The check comes after a
    // step so that a joint left between b's frame and an enabled body would show.
    dWorldStep(physics.world, 1.0 / 128);
    EXPECT_FALSE(dBodyIsEnabled(b->bodies[BODY_FRAME]));
}

TEST_F(RiderContacts, StatueBailSpeed)
{
    // One speed on each side of the 20 ft/s limit.
    for (float speed : {21.0f, 19.0f}) {
        // Each speed needs its own slot, since the 21 ft/s run leaves its rider crashed and
        // detached from the bike.
        rider_slot* slot = physics.build_rider(speed > 20 ? 0 : 1);
        slot->rider_shape = physics.sphere_shape(0, 0, 0, 1);
        shape_set* statue = physics.sphere_shape(0, 0, 0, 1);
        const float* p = bike_table[0].rider_position;
        // The rider was built without an offset, so its body is at p. The statue is 1.5 ft ahead
        // of it, and two spheres of radius 1 overlap there by 0.5 ft.
        const float position[3] = {p[0], p[1], p[2] - 1.5f};
        dBodySetLinearVel(slot->bodies[BODY_RIDER], 0, 0, -speed);
        EXPECT_EQ(rider_contacts_vs_shape(slot, statue, nullptr, position, identity), PART_RIDER);
        EXPECT_EQ(slot->crash_tics > 0, speed > 20) << speed;
        // build_rider attached the rider as body 0 of this joint, so a null there means that the
        // rider has come off the bike.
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
    // Judged by its own 25 ft/s the rider would bail, as 21 is enough against a statue. The object
    // moves the same way at 10, which leaves 15 and keeps the rider on.
    dBodySetLinearVel(slot->bodies[BODY_RIDER], 0, 0, -25);
    const float position[3] = {p[0], p[1], p[2] - 1.5f};
    EXPECT_EQ(rider_contacts_vs_shape(slot, object, body, position, identity), PART_RIDER);
    EXPECT_EQ(slot->crash_tics, 0); // 15 ft/s relative
}

TEST_F(RiderContacts, WheelOnAGateReportsTheContact)
{
    // No wheel shape is set: the tyre is described by the radii that build_rider copies into the
    // wheel contact.
    rider_slot* slot = physics.build_rider(0);
    const float* w = bike_table[0].front_wheel.position;
    shape_set* gate = physics.sphere_shape(0, 0, 0, 1);
    // The gate's sphere just under the tyre.
    const float position[3] = {w[0], w[1] - 0.8333333f - 1.2f, w[2]};
    // Depth 0 is a wheel off the ground, which is free to take the gate as its contact.
    slot->front_contact.depth = 0;
    // A stale force that the new contact has to clear.
    slot->front_contact.feedback.f1[0] = 5;
    EXPECT_EQ(rider_contacts_vs_shape(slot, gate, nullptr, position, identity), PART_FRONT_WHEEL);
    const wheel_contact& wc = slot->front_contact;
    // The gate's centre is 1.2 ft below the lowest point of the circle of radius 0.8333 inside the
    // tyre. The tyre's 0.3333 and the gate's 1 overlap there by 0.1333 ft.
    EXPECT_NEAR(wc.depth, 0.3333333f + 1 - 1.2f, 1e-5);
    EXPECT_NEAR(wc.normal[1], -1, 1e-6); // from the tyre toward the gate
    EXPECT_EQ(wc.feedback.f1[0], 0);
    EXPECT_EQ(contact_joints(slot->bodies[BODY_FRONT_WHEEL]), 1);
    // A wheel already on the ground keeps its ground contact.
    slot->front_contact.depth = 0.05f;
    // Nothing has moved, so the gate is still 0.1333 ft deep. Even this deeper contact must not
    // replace the 0.05 already held.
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
    // Unturned, the sphere is at p[0] + 4, far beyond the 1 ft at which the two touch. Turned, its
    // 2 ft along x point back, so it lies at p[0] and only 0.5 ft too high.
    gates[0].position[0] = p[0] + 2;
    gates[0].position[1] = p[1] + 0.5f;
    gates[0].position[2] = p[2];
    const float half_turn[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; i++) gates[0].orientation[i] = half_turn[i];
    gates[0].contact_tic = -1;
    const int32_t list[1] = {0};
    // The gate list holds indices into race.statues, so its 0 means gates[0]. race only points at
    // these local arrays, which therefore have to outlive both calls.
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
    // To enclose its sphere b's radius must be at least 3 + 1 = 4, so with a's 1 the origins can
    // be almost 5 ft apart and still touch. At 4.5 the sphere is 1.5 ft from a, within the 2 ft
    // reach; at 5.1 it is 2.1 ft away, just outside.
    const float pa[3] = {0, 0, 0}, pb[3] = {4.5f, 0, 0};
    EXPECT_EQ(shape_pair_contacts(a, nullptr, pa, identity, b, nullptr, pb, identity, CONTACT_JOINTS), 1);
    const float far[3] = {5.1f, 0, 0};
    EXPECT_EQ(shape_pair_contacts(a, nullptr, pa, identity, b, nullptr, far, identity, CONTACT_JOINTS), 0);
    EXPECT_EQ(return_zero(), 0);
}

// The pair test skips the spheres of b out of reach of all of a's: what it
// reports and the contacts it makes are those of every sphere against every
// sphere, for shapes within the 64 spheres it lists and past them.
TEST(ShapePairs, SkippedSpheresTouchNothing)
{
    race_world physics;
    rider_slot* slot = physics.build_rider(0);
    // These two bodies share the rider's hinge, but contact_joints counts only contact joints, so
    // the hinge does not upset the totals.
    dBodyID body_a = slot->bodies[BODY_FRAME], body_b = slot->bodies[BODY_RIDER];
    // A fixed seed repeats the same shapes and poses on each run with the same library, so a
    // reported pose number can be found again.
    std::mt19937 random(54);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const struct {
        int spheres, poses;
    } sizes[] = {{6, 2000}, {70, 200}};
    for (const auto& size : sizes) {
        std::vector<collision_sphere> spheres[2];
        for (auto& shape : spheres)
            for (int i = 0; i < size.spheres; i++)
                shape.push_back({{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}, uniform(0.1f, 0.6f), 1, 25000, 2500});
        shape_set* a = physics.shape_from(spheres[0].data(), size.spheres);
        shape_set* b = physics.shape_from(spheres[1].data(), size.spheres);
        int touching = 0, partly = 0;
        for (int k = 0; k < size.poses; k++) {
            // Hundreds of feet from the origin float rounding counts: near 800 neighbouring floats
            // are 1/16384 ft apart. A skip test that rounds too tightly would lose a contact here.
            const float pa[3] = {uniform(300, 301), 20, uniform(-800, -799)};
            // The offsets run from deep overlap to about 6 ft apart, past the 4.7 ft that two of
            // these shapes can span between origins, so hits and misses both occur.
            const float pb[3] = {pa[0] + uniform(-3.5f, 3.5f), pa[1] + uniform(-3.5f, 3.5f),
                                 pa[2] + uniform(-3.5f, 3.5f)};
            dMatrix3 turn;
            // The axis keeps a z of at least 0.1, so it can't come out with zero length.
            dRFromAxisAndAngle(turn, uniform(-1, 1), uniform(-1, 1), uniform(0.1f, 1), uniform(-3, 3));
            float ra[9], rb[9];
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) {
                    ra[3 * i + j] = (float)turn[4 * i + j];
                    // A dMatrix3 row has four entries, hence the 4 * i. b gets the transpose,
                    // which is the inverse turn, so the two shapes are turned differently from one
                    // draw.
                    rb[3 * j + i] = (float)turn[4 * i + j];
                }
            // Clears the joints of the pose before, so that the count after the call belongs to
            // this pose alone.
            dJointGroupEmpty(race.contact_group);
            const int got = shape_pair_contacts(a, body_a, pa, ra, b, body_b, pb, rb, CONTACT_JOINTS);
            const int made = contact_joints(body_a);
            // Every sphere against every sphere, placed the same way, past the
            // bounding radii's test.
            dJointGroupEmpty(race.contact_group);
            // sphere_pair_contact is given spheres but no pose, so both shapes must be placed for
            // this pose first.
            place_shape(a, pa, ra);
            place_shape(b, pb, rb);
            const float d[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
            // The same early rejection by bounding radii, worked out here. When it fails the loop
            // below does not run and nothing is wanted.
            const bool near =
                std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < a->bounding_radius + b->bounding_radius;
            int want = 0;
            for (int32_t i = 0; near && i < a->count; i++)
                for (int32_t j = 0; j < b->count; j++)
                    want |= sphere_pair_contact(&a->spheres[i], body_a, &b->spheres[j], body_b, CONTACT_JOINTS,
                                                nullptr);
            ASSERT_EQ(got, want) << size.spheres << " spheres, pose " << k;
            // The joints are counted as well as the result, which says only that something
            // touched: a skipped sphere could hide behind another that does touch.
            ASSERT_EQ(made, contact_joints(body_a)) << size.spheres << " spheres, pose " << k;
            touching += got;
            // Poses where some pairs touch and others don't, the ones in which skipping the wrong
            // sphere would show.
            partly += made > 0 && made < a->count * b->count;
        }
        // Two routines that find nothing also agree, so enough poses must really touch: more than
        // 100 of 2000 and more than 10 of 200.
        EXPECT_GT(touching, size.poses / 20) << size.spheres;
        EXPECT_GT(partly, size.poses / 40) << size.spheres;
    }
}

} // namespace
