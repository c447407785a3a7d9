// Pieces of the race tic: the speed order of the collision list, the
// false-start hold, the starting gates' fall, the dirt particles, the
// suspension rings, and the tic itself on a small field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bike/stock_shapes.h"
#include "core/console.h"
#include "race/billboards.h"
#include "race/dirt_particles.h"
#include "race/race_tic.h"
#include "race/start_gate_motion.h"
#include "race/suspension_telemetry.h"
#include "terrain/erode_queue.h"
#include "terrain/terrain.h"
#include "tests/race/race_fixture.h"
#include "tests/terrain/console_capture.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

float speed_of(const rider_slot* slot)
{
    const dReal* v = dBodyGetLinearVel(slot->bodies[BODY_FRAME]);
    return (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST(RaceTic, CollisionListRunsFastestFirst)
{
    race_fixture fixture;
    const float speeds[] = {3, 40, 0, 12, 40, 7.5f, 90, 1};
    rider_slot* list[8];
    for (int i = 0; i < 8; i++) {
        list[i] = fixture.add_slot(i);
        dBodySetLinearVel(list[i]->bodies[BODY_FRAME], 0, speeds[i] * 0.6, speeds[i] * 0.8);
    }
    sort_riders_by_speed(list, 8);
    for (int i = 0; i + 1 < 8; i++) EXPECT_GE(speed_of(list[i]), speed_of(list[i + 1])) << i;
    EXPECT_NEAR(speed_of(list[0]), 90, 1e-4);
    // Every rider is still there once, the two of equal speed included.
    int seen = 0;
    for (int i = 0; i < 8; i++) seen |= 1 << list[i]->slot;
    EXPECT_EQ(seen, 255);
    rider_slot* one = list[3];
    sort_riders_by_speed(&one, 1);
    EXPECT_EQ(one, list[3]);
}

TEST(RaceTic, AFalseStartHoldsTheRiderUntilFifteenSecondsAfterTheDrop)
{
    race_fixture fixture;
    race_status.online = 1;
    race_status.local_slot = 0;
    race_status.grid_position = 3;
    race.gate_drop_tic = 640;
    rider_slot* slot = fixture.add_slot(0, SLOT_SIMULATED);
    dBodySetPosition(slot->bodies[BODY_FRAME], 10, 0, 20);
    race_status.start_position[0] = 10;
    race_status.start_position[2] = 20;
    console_capture console_lines;

    race.current_tic = 100;
    false_start_rule(slot);
    EXPECT_EQ(race_status.false_start_hold, 0);
    EXPECT_EQ(slot->controls.dab, 1);
    // Creeping forward less than 3 ft is allowed.
    dBodySetPosition(slot->bodies[BODY_FRAME], 10, 0, 17.1);
    false_start_rule(slot);
    EXPECT_EQ(race_status.false_start_hold, 0);
    dBodySetPosition(slot->bodies[BODY_FRAME], 10, 0, 17);
    race.current_tic = 200;
    false_start_rule(slot);
    EXPECT_EQ(race_status.false_start_hold, 640 - 200 + 15 * 128);
    ASSERT_EQ(console_lines.lines().size(), 1u);
    EXPECT_NE(console_lines.text().find("15 second false start penalty"), std::string::npos);

    // Held: brakes on, foot down, no drive; moving further changes nothing.
    int32_t hold = race_status.false_start_hold;
    dBodySetPosition(slot->bodies[BODY_FRAME], 30, 0, 0);
    slot->controls.throttle = 1;
    slot->controls.clutch = 1;
    race.current_tic = 201;
    false_start_rule(slot);
    EXPECT_EQ(race_status.false_start_hold, hold - 1);
    EXPECT_EQ(slot->controls.throttle, 0);
    EXPECT_EQ(slot->controls.clutch, 0);
    EXPECT_EQ(slot->controls.front_brake, 1);
    EXPECT_EQ(slot->controls.rear_brake, 1);
    EXPECT_EQ(slot->controls.dab, 1);
    EXPECT_EQ(console_lines.lines().size(), 1u);
    // After the drop with no hold nothing is touched.
    race_status.false_start_hold = 0;
    race.current_tic = 641;
    slot->controls.throttle = 1;
    slot->controls.dab = 0;
    false_start_rule(slot);
    EXPECT_EQ(slot->controls.throttle, 1);
    EXPECT_EQ(slot->controls.dab, 0);
}

struct gate_fixture : race_fixture {
    statue statues[1] = {};

    gate_fixture()
    {
        race.statues = statues;
        race.statue_count = 1;
        race.gate_drop_tic = 100;
        race_status.start_gate_count = 1;
        start_gates[0] = {{0, 0, 0}, 0, 0, 1, 0};
    }
    // The gate's tilt from upright, radians, from its statue's y axis.
    float tilt() const { return std::acos(statues[0].orientation[4]); }
    void tic(int32_t t)
    {
        race.current_tic = t;
        animate_start_gates();
    }
};

TEST(StartGates, StandUntilTheDropThenFallFlat)
{
    gate_fixture gates;
    gates.tic(50);
    EXPECT_FLOAT_EQ(start_gates[0].angle, 1);
    EXPECT_NEAR(gates.tilt(), 3 * M_PI / 16, 1e-5);
    gates.tic(100); // the drop tic itself still stands
    EXPECT_FLOAT_EQ(start_gates[0].angle, 1);
    float dt = 1 / 128.0f;
    gates.tic(101);
    EXPECT_FLOAT_EQ(start_gates[0].fall_speed, 32 * dt);
    EXPECT_FLOAT_EQ(start_gates[0].angle, 1 - 32 * dt * dt);
    float last = start_gates[0].angle;
    int32_t t = 102;
    for (; t < 200 && start_gates[0].angle > 0; t++) {
        gates.tic(t);
        EXPECT_LT(start_gates[0].angle, last);
        EXPECT_LE(start_gates[0].fall_speed, 8);
        last = start_gates[0].angle;
    }
    // From rest under 32 per second squared: flat after about a quarter second.
    EXPECT_EQ(start_gates[0].angle, 0);
    EXPECT_NEAR(t - 101, 32, 3);
    EXPECT_NEAR(gates.tilt(), 0, 1e-3);
}

// Heights above the hinge of the stock gate bar's spheres, lowest bottom and
// highest top, in the gate's present pose.
void stock_gate_bar_heights(const statue& gate, float* lowest, float* highest)
{
    const stock_shape* shape = &stock_shapes[STOCK_START_GATE];
    *lowest = 1e9f, *highest = -1e9f;
    for (int i = 0; i < shape->count; i++) {
        const collision_sphere& s = shape->spheres[i];
        const float* o = gate.orientation;
        const float y = o[3] * s.centre[0] + o[4] * s.centre[1] + o[5] * s.centre[2];
        *lowest = std::min(*lowest, y - s.radius);
        *highest = std::max(*highest, y + s.radius);
    }
}

// Every lap crosses the start line at racing speed: a fallen stock gate's
// bar must not stand above the ground there, while a raised one stands
// across a front wheel (its tyre reaches about 1.1 ft up from the ground).
TEST(StartGates, TheStockGateLiesFlushFallenAndStandsAcrossAFrontWheelRaised)
{
    gate_fixture gates;
    float lowest, highest;
    gates.tic(50);
    stock_gate_bar_heights(gates.statues[0], &lowest, &highest);
    EXPECT_LT(lowest, 0.8f);
    EXPECT_GT(highest, 1.1f);
    for (int32_t t = 101; t < 200; t++) gates.tic(t);
    ASSERT_EQ(start_gates[0].angle, 0);
    stock_gate_bar_heights(gates.statues[0], &lowest, &highest);
    EXPECT_LE(highest, 0);
}

TEST(StartGates, ARiderLeaningOnAGateStopsItsFallForThatTic)
{
    gate_fixture gates;
    gates.statues[0].contact_tic = 101;
    gates.tic(101);
    EXPECT_FLOAT_EQ(start_gates[0].angle, 1);
    EXPECT_FLOAT_EQ(start_gates[0].fall_speed, 0);
    gates.tic(102); // from rest again
    EXPECT_FLOAT_EQ(start_gates[0].fall_speed, 32 / 128.0f);
    for (int32_t t = 103; t < 110; t++) gates.tic(t);
    float speed = start_gates[0].fall_speed, angle = start_gates[0].angle;
    gates.statues[0].contact_tic = 110;
    gates.tic(110);
    EXPECT_EQ(start_gates[0].fall_speed, 0);
    EXPECT_EQ(start_gates[0].angle, angle);
    EXPECT_GT(speed, 0);
}

TEST(StartGates, TouchesBeforeTheDropAndGatesWithoutStatuesChangeNothing)
{
    gate_fixture gates;
    gates.statues[0].contact_tic = 90;
    gates.tic(90);
    EXPECT_FLOAT_EQ(start_gates[0].angle, 1);
    start_gates[0].statue = 5; // past the statue list
    gates.tic(101);
    EXPECT_FLOAT_EQ(start_gates[0].angle, 1);
    // Ten seconds after the drop the gates are left where they are.
    start_gates[0].statue = 0;
    start_gates[0].angle = 0.5f;
    gates.tic(100 + 10 * 128 + 1);
    EXPECT_FLOAT_EQ(start_gates[0].angle, 0.5f);
}

TEST(StartGates, OnFlatGroundTheStatueTurnsByItsHeading)
{
    float m[9];
    race.ground = nullptr;
    terrain_aligned_orientation(m, 0, 0, 0.5f);
    EXPECT_NEAR(m[0], std::cos(0.5f), 1e-6); // x axis (cos, 0, -sin)
    EXPECT_NEAR(m[6], -std::sin(0.5f), 1e-6);
    EXPECT_NEAR(m[2], std::sin(0.5f), 1e-6); // z axis (sin, 0, cos)
    EXPECT_NEAR(m[8], std::cos(0.5f), 1e-6);
    EXPECT_NEAR(m[4], 1, 1e-6);
}

struct particle_fixture : race_fixture {
    test_terrain ground{3, 4, [](int32_t, int32_t) { return 0.0f; }};
    roost_type roost = {};

    particle_fixture()
    {
        race.ground = ground.t;
        clear_billboards();
        make_particle_billboards();
        reset_particle_pool();
        roost.texture = 77;
        roost.size = 0.5f;
        roost.grow = 1.28f;
        roost.drag = 2;
        roost.colour[0] = 250;
        roost.colour[1] = 100;
        roost.colour[2] = 2;
        roost.colour[3] = 200;
        roost.fade[0] = 10;
        roost.fade[1] = -1;
        roost.fade[2] = -5;
        roost.fade[3] = -3;
    }
    ~particle_fixture() { race.ground = nullptr; }
};

TEST(Particles, FlyFallGrowFadeAndLand)
{
    particle_fixture fixture;
    ASSERT_EQ(billboard_list.count, DIRT_PARTICLES);
    const float at[3] = {10, 2, 10}, velocity[3] = {12.8f, 12.8f, 0};
    ASSERT_EQ(spawn_roost_particle(at, velocity, &fixture.roost), 1);
    EXPECT_EQ(active_particle_count(), 1);
    // The most recent particle is the pool's first: billboard 0.
    billboard* b = billboard_at(dirt_pool.dirt_particles[0].billboard);
    EXPECT_EQ(b->texture, 77u);
    EXPECT_FLOAT_EQ(b->size, 0.5f);
    EXPECT_EQ(b->colour[0], 250);
    step_particles();
    EXPECT_FLOAT_EQ(b->x, 10.1f);
    EXPECT_FLOAT_EQ(b->y, 2.1f);
    EXPECT_FLOAT_EQ(b->size, 0.51f);
    float k = 1 - 2 / 128.0f;
    EXPECT_FLOAT_EQ(dirt_pool.dirt_particles[0].velocity[0], 12.8f * k);
    EXPECT_FLOAT_EQ(dirt_pool.dirt_particles[0].velocity[1], 12.8f * k - 32 / 128.0f);
    // Colour bytes move by the fade and stop at their ends.
    EXPECT_EQ(b->colour[0], 255);
    EXPECT_EQ(b->colour[1], 99);
    EXPECT_EQ(b->colour[2], 0);
    EXPECT_EQ(b->colour[3], 197);
    int tics = 1;
    while (active_particle_count() > 0 && tics < 1000) {
        step_particles();
        tics++;
    }
    // Up and back down to the ground in about a second, then not drawn.
    EXPECT_GT(tics, 100);
    EXPECT_LT(tics, 200);
    EXPECT_EQ(b->texture, 0u);
    EXPECT_LE(b->y, 0.1f);
}

TEST(Particles, AnEmptyPoolThrowsNoMore)
{
    particle_fixture fixture;
    const float at[3] = {10, 5, 10}, velocity[3] = {0, 0, 0};
    for (int i = 0; i < DIRT_PARTICLES; i++) ASSERT_EQ(spawn_roost_particle(at, velocity, &fixture.roost), 1);
    EXPECT_EQ(spawn_roost_particle(at, velocity, &fixture.roost), 0);
    reset_particle_pool();
    EXPECT_EQ(active_particle_count(), 0);
    EXPECT_EQ(billboard_at(0)->texture, 0u);
    EXPECT_EQ(spawn_roost_particle(at, velocity, &fixture.roost), 1);
}

TEST(Telemetry, TheFirstTicClearsTheRingsEvenWithNoRiderViewed)
{
    race_fixture fixture;
    suspension_telemetry.enabled = 1;
    suspension_telemetry.index = TELEMETRY_TICS;
    for (auto& ring : suspension_telemetry.rings)
        for (float& value : ring) value = 5;
    race.viewed_slot = 3; // empty
    suspension_telemetry_tic();
    EXPECT_EQ(suspension_telemetry.index, 0);
    EXPECT_EQ(suspension_telemetry.rings[1][700], 0);
    EXPECT_EQ(suspension_telemetry.rings[5][0], 0);
    EXPECT_EQ(suspension_telemetry.rings[0][700], 5); // the travel rings are overwritten as they fill
    EXPECT_EQ(suspension_telemetry.rings[3][700], 5);
    suspension_telemetry_tic();
    EXPECT_EQ(suspension_telemetry.index, 0);
    suspension_telemetry.enabled = 0;
}

TEST(RaceTic, TheClockAdvancesAndAnEmptyFieldStepsCleanly)
{
    race_fixture fixture;
    fixture.start_race(1, 5);
    for (int i = 0; i < 3; i++) simulate_tic();
    EXPECT_EQ(race.current_tic, 3);
    EXPECT_EQ(race_status.five_seconds, 640);
}

} // namespace
