// The whole-rider spheres against the part-by-part rider contacts they
// stand in front of: two stock riders in many places and poses around each
// other, upright and fallen; whenever the spheres say apart, the full test
// finds no touch.
#include <gtest/gtest.h>

#include <random>

#include "bike/bike_assembly.h"
#include "bike/body_pose.h"
#include "bike/object_contacts.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"

namespace {

float flat(int32_t, int32_t)
{
    return 0;
}

TEST(RiderBounds, ApartOnlyWhenNoPartTouches)
{
    ground_world ground(flat, 5, 4);
    driving_harness harness(ground.t);
    rider_slot* a = harness.add_rider("kx250f(2007)", 0, 60, 60);
    rider_slot* b = harness.add_rider("crf250(2007)", 1, 60, 60);
    std::mt19937 rng(30);
    std::uniform_real_distribution<float> offset(-5.0f, 5.0f), angle(-3.14159f, 3.14159f), lift(-0.5f, 2.0f);
    int apart = 0, touched = 0;
    for (int k = 0; k < 3000; k++) {
        // Rider b stood anew each time: turned about Y, sometimes laid on
        // its side or tipped, then moved about rider a.
        reset_rider(b);
        rotate_rider(b, 0, 1, 0, angle(rng));
        if (k % 3 == 1) rotate_rider(b, 0, 0, 1, angle(rng));
        if (k % 3 == 2) rotate_rider(b, 1, 0, 0, angle(rng));
        const float to[3] = {60 + offset(rng), lift(rng), 60 + offset(rng)};
        translate_rider(b, to[0], to[1], to[2]);
        race.current_tic++;
        rider_bounds ba, bb;
        rider_bounds_of(a, &ba);
        rider_bounds_of(b, &bb);
        const int parts = rider_vs_rider(a, b, 0);
        dJointGroupEmpty(race.contact_group);
        touched += parts != 0;
        if (!rider_bounds_apart(&ba, &bb)) continue;
        apart++;
        ASSERT_EQ(parts, 0) << "case " << k;
    }
    EXPECT_GT(apart, 300);
    EXPECT_GT(touched, 300);
}

// Contact joints on every body of both riders.
int joints_on(rider_slot* a, rider_slot* b, int body)
{
    return dBodyGetNumJoints(a->bodies[body]) * 100 + dBodyGetNumJoints(b->bodies[body]);
}

TEST(RiderBounds, PartsOutsideTheOtherRidersSphereSkipNothingThatTouches)
{
    ground_world ground(flat, 5, 4);
    driving_harness harness(ground.t);
    rider_slot* a = harness.add_rider("kx250f(2007)", 0, 60, 60);
    rider_slot* b = harness.add_rider("crf250(2007)", 1, 60, 60);
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> offset(-4.0f, 4.0f), angle(-3.14159f, 3.14159f), lift(-0.5f, 1.5f);
    int skipped_some = 0;
    for (int k = 0; k < 1500; k++) {
        reset_rider(b);
        rotate_rider(b, 0, 1, 0, angle(rng));
        if (k % 2) rotate_rider(b, 0, 0, 1, angle(rng));
        translate_rider(b, 60 + offset(rng), lift(rng), 60 + offset(rng));
        rider_bounds bb;
        rider_bounds_of(b, &bb);
        // The same tic twice: once part by part, once with b's sphere.
        int bits[2], joints[2][RIDER_BODIES];
        float depths[2][2];
        for (int run = 0; run < 2; run++) {
            race.current_tic += 2;
            a->front_contact.depth = b->front_contact.depth = a->rear_contact.depth = b->rear_contact.depth = 0;
            bits[run] = rider_vs_rider(a, b, 0, run ? &bb : nullptr);
            for (int body = 0; body < RIDER_BODIES; body++) joints[run][body] = joints_on(a, b, body);
            depths[run][0] = b->front_contact.depth;
            depths[run][1] = b->rear_contact.depth;
            dJointGroupEmpty(race.contact_group);
        }
        ASSERT_EQ(bits[0], bits[1]) << "case " << k;
        for (int body = 0; body < RIDER_BODIES; body++) ASSERT_EQ(joints[0][body], joints[1][body]) << "case " << k;
        ASSERT_EQ(depths[0][0], depths[1][0]) << "case " << k;
        ASSERT_EQ(depths[0][1], depths[1][1]) << "case " << k;
        // How often some part of a lies outside b's sphere though the riders'
        // spheres meet: the case the sphere saves work in.
        rider_bounds ba;
        rider_bounds_of(a, &ba);
        float p[3];
        body_position(a->bodies[BODY_REAR_WHEEL], p);
        skipped_some += !rider_bounds_apart(&ba, &bb) && rider_bounds_apart_from_shape(&bb, a->rear_wheel_shape, p);
    }
    EXPECT_GT(skipped_some, 50);
}

TEST(RiderBounds, FarRidersAreApartAndSideBySideAreNot)
{
    ground_world ground(flat, 5, 4);
    driving_harness harness(ground.t);
    rider_slot* a = harness.add_rider("kx250f(2007)", 0, 40, 60);
    rider_slot* b = harness.add_rider("kx250f(2007)", 1, 80, 60);
    rider_bounds ba, bb;
    rider_bounds_of(a, &ba);
    rider_bounds_of(b, &bb);
    EXPECT_TRUE(rider_bounds_apart(&ba, &bb));
    // A bike is a little over 7 ft long: its sphere is about half that.
    EXPECT_GT(ba.radius, 3.0f);
    EXPECT_LT(ba.radius, 6.0f);
    translate_rider(b, -39.5f, 0, 0);
    rider_bounds_of(b, &bb);
    EXPECT_FALSE(rider_bounds_apart(&ba, &bb));
    EXPECT_NE(rider_vs_rider(a, b, 0), 0);
    dJointGroupEmpty(race.contact_group);
}

} // namespace
