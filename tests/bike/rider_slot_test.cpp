/*
 * Checks how a rider's presence value switches the physics bodies of its slot: above a quarter
 * they are enabled and the rider is solid, at a quarter or below they are disabled. The fixture
 * gives slot 7 of the global table real bodies in a test world, and its helpers look over all of
 * them, so a change that reaches only some bodies shows up. The plain tests cover the cleared
 * table and a slot that has no bodies.
 */
#include <gtest/gtest.h>

#include "bike/rider_slot.h"
#include "tests/bike/ode_world.h"

namespace {

class RiderPresence : public ::testing::Test {
protected:
    test_world physics;
    rider_slot* slot = &rider_slots[7];

    void SetUp() override
    {
        // The reset must come first: it zeroes whole records, body pointers included, so bodies
        // added before it would be lost to the slot.
        init_rider_slots();
        physics.add_bodies(slot);
    }

    // 1 when every body is enabled, 0 when every one is disabled, -1 when mixed.
    int bodies_enabled() const
    {
        int enabled = 0;
        for (dBodyID body : slot->bodies) enabled += dBodyIsEnabled(body) ? 1 : 0;
        return enabled == RIDER_BODIES ? 1 : enabled == 0 ? 0 : -1;
    }

    void push_bodies()
    {
        for (dBodyID body : slot->bodies) {
            dBodyAddForce(body, 10, 20, 30);
            dBodyAddTorque(body, 1, 2, 3);
        }
    }

    bool forces_cleared() const
    {
        for (dBodyID body : slot->bodies) {
            const dReal* f = dBodyGetForce(body);
            const dReal* t = dBodyGetTorque(body);
            if (f[0] || f[1] || f[2] || t[0] || t[1] || t[2]) return false;
        }
        return true;
    }
};

TEST(RiderSlots, InitZeroesEveryRecord)
{
    // Dirties the first, a middle and the last record, so a clear that stops short is caught.
    rider_slots[0].presence = 1;
    rider_slots[159].gear = 3;
    rider_slots[80].number[0] = '7';
    init_rider_slots();
    const unsigned char* bytes = (const unsigned char*)rider_slots;
    size_t nonzero = 0;
    for (size_t i = 0; i < sizeof rider_slots; i++) nonzero += bytes[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(sizeof rider_slots / sizeof rider_slots[0], 160u);
}

TEST_F(RiderPresence, ShowAndHide)
{
    rider_show(slot);
    EXPECT_EQ(slot->presence, 1.0f);
    EXPECT_TRUE(rider_is_solid(slot));
    EXPECT_EQ(bodies_enabled(), 1);
    rider_hide(slot);
    EXPECT_EQ(slot->presence, 0.0f);
    EXPECT_FALSE(rider_is_solid(slot));
    EXPECT_EQ(bodies_enabled(), 0);
}

TEST_F(RiderPresence, SetPresenceClampsAndSplitsAtAQuarter)
{
    // The split is strict: 0.25 itself leaves the bodies off, while 0.2500001, a few float steps
    // higher, turns them on.
    struct {
        float set, stored;
        int enabled;
    } cases[] = {{-3, 0, 0}, {0.25f, 0.25f, 0}, {0.2500001f, 0.2500001f, 1}, {0.7f, 0.7f, 1}, {4, 1, 1}};
    for (const auto& c : cases) {
        rider_set_presence(slot, c.set);
        EXPECT_EQ(slot->presence, c.stored) << c.set;
        EXPECT_EQ(bodies_enabled(), c.enabled) << c.set;
        EXPECT_EQ(rider_is_solid(slot), c.enabled) << c.set;
    }
}

TEST_F(RiderPresence, Unhide)
{
    // A faint rider is raised only to a quarter and stays non-solid, a fully hidden one goes
    // straight to 1, and one already above a quarter keeps its value.
    rider_set_presence(slot, 0.1f);
    rider_unhide(slot);
    EXPECT_EQ(slot->presence, 0.25f);
    EXPECT_EQ(bodies_enabled(), 0);

    rider_hide(slot);
    rider_unhide(slot);
    EXPECT_EQ(slot->presence, 1.0f);
    EXPECT_EQ(bodies_enabled(), 1);

    rider_set_presence(slot, 0.6f);
    rider_unhide(slot);
    EXPECT_EQ(slot->presence, 0.6f);
}

TEST_F(RiderPresence, FadeLasts128Tics)
{
    rider_show(slot);
    int tics = 0;
    // The limit of 1000 ends the loop if the presence never reaches 0. Going from 1 to 0 in 128
    // equal steps takes off 1/128 each, so 96 steps leave 32/128 = 0.25, which no longer counts as
    // solid.
    while (slot->presence > 0 && tics < 1000) {
        rider_fade_step(slot);
        tics++;
        // Solid until the presence reaches a quarter, after 96 steps.
        if (tics == 95) {
            EXPECT_EQ(bodies_enabled(), 1);
        }
        if (tics == 96) {
            EXPECT_EQ(bodies_enabled(), 0);
        }
    }
    EXPECT_EQ(tics, 128);
    EXPECT_EQ(slot->presence, 0.0f);
    EXPECT_EQ(bodies_enabled(), 0);
    rider_fade_step(slot);
    EXPECT_EQ(slot->presence, 0.0f);
}

TEST_F(RiderPresence, GhostForcesClearedWhenShownAgain)
{
    rider_hide(slot);
    // The world is not stepped here, so these pushes stay in the accumulators; left there, they
    // would act in one go once the rider is solid.
    push_bodies();
    rider_show(slot);
    EXPECT_TRUE(forces_cleared());
    EXPECT_EQ(bodies_enabled(), 1);

    // A solid rider keeps what was pushed on it this tic.
    push_bodies();
    rider_set_presence(slot, 0.8f);
    EXPECT_FALSE(forces_cleared());
}

TEST(RiderSlots, PresenceOnAnEmptySlotTouchesNoBodies)
{
    // After the reset the slot's body pointers are null, so the presence has to change without
    // them.
    init_rider_slots();
    rider_show(&rider_slots[3]);
    EXPECT_EQ(rider_slots[3].presence, 1.0f);
    rider_hide(&rider_slots[3]);
    EXPECT_EQ(rider_slots[3].presence, 0.0f);
}

} // namespace
