#include <gtest/gtest.h>

#include <cstring>

#include "bike/rider_accessors.h"
#include "tests/bike/ground_world.h"
#include "tests/bike/race_world.h"

namespace {

float flat(int32_t, int32_t)
{
    return 0;
}

class Accessors : public ::testing::Test {
protected:
    race_world physics;
    ground_world ground{flat};
    rider_slot* slot = nullptr;

    void SetUp() override
    {
        // Standing on the ground, front tyre 0.05 ft deep.
        slot = physics.build_rider(9, 12, -0.04f, 12);
    }

    void lift(float dy)
    {
        for (dBodyID body : slot->bodies) {
            const dReal* p = dBodyGetPosition(body);
            dBodySetPosition(body, p[0], p[1] + dy, p[2]);
        }
    }
};

TEST_F(Accessors, PlainValues)
{
    slot->controls.clutch = 0.25f;
    slot->controls.throttle = 0.75f;
    slot->gear = 3;
    strcpy(slot->number, "117");
    EXPECT_EQ(rider_get_clutch(slot), 0.25f);
    EXPECT_EQ(rider_get_throttle(slot), 0.75f);
    EXPECT_EQ(rider_get_gear(slot), 3);
    EXPECT_STREQ(rider_get_number(slot), "117");
    EXPECT_EQ(rider_get_bike_body(slot), slot->bodies[BODY_FRAME]);
    EXPECT_EQ(rider_get_rider_body(slot), slot->bodies[BODY_RIDER]);
}

TEST_F(Accessors, DownWhenShownOnTheGroundAndRacing)
{
    EXPECT_FALSE(rider_is_down(slot)); // not yet on the ground
    slot->touched_ground = 1;
    EXPECT_TRUE(rider_is_down(slot));
    slot->finished = 1;
    EXPECT_FALSE(rider_is_down(slot));
    slot->finished = 0;
    race.riders[slot->slot] = nullptr; // an empty slot is hidden
    EXPECT_FALSE(rider_is_down(slot));
}

TEST_F(Accessors, ContactsRefreshOncePerTic)
{
    float depth = rider_front_contact_depth(slot);
    EXPECT_GT(depth, 0);
    EXPECT_EQ(slot->contact_tic, race.current_tic);
    EXPECT_GT(rider_rear_contact_depth(slot), 0);
    lift(0.03f);
    EXPECT_EQ(rider_front_contact_depth(slot), depth); // same tic: as computed
    race.current_tic++;
    EXPECT_NEAR(rider_front_contact_depth(slot), depth - 0.03f, 1e-5);
    // Riders the dynamics keep up to date are never refreshed here.
    slot->contacts_external = 1;
    race.current_tic++;
    lift(1);
    EXPECT_NEAR(rider_front_contact_depth(slot), depth - 0.03f, 1e-5);
}

TEST_F(Accessors, AirborneQueriesLeaveTheOutputAlone)
{
    lift(2);
    float out[3] = {99, 99, 99};
    EXPECT_EQ(rider_front_contact_depth(slot), 0);
    EXPECT_EQ(rider_front_contact_position(slot, out), 0);
    EXPECT_EQ(rider_rear_contact_slip(slot, out), 0);
    EXPECT_EQ(rider_rear_contact_velocity(slot, out), 0);
    EXPECT_EQ(out[0], 99);
    EXPECT_EQ(out[1], 99);
    EXPECT_EQ(out[2], 99);
}

TEST_F(Accessors, RollingWithoutSliding)
{
    float point[3];
    ASSERT_EQ(rider_front_contact_position(slot, point), 1);
    EXPECT_NEAR(point[1], -rider_front_contact_depth(slot), 1e-5); // the lowest point of the tyre
    // Rolling forward at 10 ft/s: the tyre's material at the contact is
    // still, while the point itself moves with the bike.
    dBodyID wheel = slot->bodies[BODY_FRONT_WHEEL];
    const dReal* c = dBodyGetPosition(wheel);
    double down = c[1] - point[1];
    dBodySetLinearVel(wheel, 0, 0, -10);
    dBodySetAngularVel(wheel, -10 / down, 0, 0);
    race.current_tic++;
    float slip[3], velocity[3];
    ASSERT_EQ(rider_front_contact_slip(slot, slip), 1);
    ASSERT_EQ(rider_front_contact_velocity(slot, velocity), 1);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(slip[i], 0, 1e-4) << i;
    EXPECT_NEAR(velocity[0], 0, 1e-5);
    EXPECT_NEAR(velocity[2], -10, 1e-5);
    // A wheel that turns while it rolls carries the point round with it.
    dBodySetAngularVel(wheel, -10 / down, 2, 0);
    race.current_tic++;
    ASSERT_EQ(rider_front_contact_velocity(slot, velocity), 1);
    float r[3] = {point[0] - (float)c[0], point[1] - (float)c[1], point[2] - (float)c[2]};
    EXPECT_NEAR(velocity[0], 2 * r[2], 1e-4); // (0, 2, 0) x r
    EXPECT_NEAR(velocity[2], -10 - 2 * r[0], 1e-4);
}

} // namespace
