/*
 * Checks the functions that write a rider's control inputs and bike setup into a rider_slot, by
 * calling each one and reading the slot back. The tests start from a zeroed slot that knows only
 * its bike, so whatever they find in it was put there by the setter or by the test. Limits are
 * probed from both sides, and state carried between calls, such as the shift latch, is exercised
 * with sequences. Setup values are compared with the bike's own table row rather than fixed
 * numbers. Only the mass distribution test needs a physics world, because its result lands in the
 * bodies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bike/bike_info.h"
#include "bike/rider_controls.h"
#include "tests/bike/ode_world.h"

namespace {

// The setter table compares with EXPECT_EQ, so this must round to the same float as the limit the
// setters clamp to.
const float pi = 3.14159265358979f;

// Everything but the bike index is zero: not crashed, gear 0, latch released and no bodies. A test
// whose setter touches bodies has to add them to the slot first.
rider_slot riding_slot(const char* bike)
{
    rider_slot slot = {};
    slot.bike = bike_info_index(bike_info_lookup(bike));
    return slot;
}

// One row of the clamp test. Exactly one of field and channel is non-null, and it tells where the
// setter's value ends up.
struct float_setter_case {
    const char* name;
    void (*set)(rider_slot*, float);
    float rider_slot::*field;
    float rider_controls::*channel; // set instead of field for control channels
    float lo, hi;
    bool zero_while_crashed;
};

// Returns a reference into the slot passed in, so it follows later changes. The channel is looked
// at first; a row with both pointers null must not get here.
float& stored(rider_slot& slot, const float_setter_case& c)
{
    return c.channel ? slot.controls.*(c.channel) : slot.*(c.field);
}

// The setter's name is also turned into a string, which names the failing row in the trace.
#define CHANNEL(setter, ch, lo, hi, crash) {#setter, setter, nullptr, &rider_controls::ch, lo, hi, crash}
#define TUNABLE(setter, f, lo, hi) {#setter, setter, &rider_slot::f, nullptr, lo, hi, false}

const float_setter_case float_setters[] = {
    CHANNEL(rider_set_throttle, throttle, 0, 1, true),
    CHANNEL(rider_set_clutch, clutch, 0, 1, false),
    CHANNEL(rider_set_front_brake, front_brake, 0, 1, false),
    CHANNEL(rider_set_rear_brake, rear_brake, 0, 1, false),
    CHANNEL(rider_set_steering, steering, -1, 1, false),
    CHANNEL(rider_set_dab, dab, 0, 1, true),
    CHANNEL(rider_set_back_up, back_up, 0, 1, true),
    CHANNEL(rider_set_lean, lean, -1, 1, true),
    TUNABLE(rider_set_leveling, leveling, 0, 100),
    TUNABLE(rider_set_roll_damping, roll_damping, 0, 100),
    TUNABLE(rider_set_roll_limit_angle, roll_limit_angle, 0, pi),
    TUNABLE(rider_set_roll_limit_factor, roll_limit_factor, 0, 64),
    TUNABLE(rider_set_steering_damping, steering_damping, 0, 100),
    TUNABLE(rider_set_steering_strength, steering_strength, 0, 100),
    TUNABLE(rider_set_max_steering_force, max_steering_force, 0, 1000),
    TUNABLE(rider_set_direct_steering, direct_steering, 0, 1),
    TUNABLE(rider_set_slow_damping_speed, slow_damping_speed, 0, 100),
    TUNABLE(rider_set_slow_damping_factor, slow_damping_factor, 1, 10),
    TUNABLE(rider_set_land_damping_rampup, land_damping_rampup, 0, 0.5f),
    TUNABLE(rider_set_land_damping_falloff, land_damping_falloff, 0, 0.5f),
    TUNABLE(rider_set_land_damping_factor, land_damping_factor, 1, 3),
    TUNABLE(rider_set_full_lock_speed, full_lock_speed, 1, 100),
    TUNABLE(rider_set_restricted_lock_speed, restricted_lock_speed, 1, 100),
    TUNABLE(rider_set_restricted_lock, restricted_lock, 0, pi / 4),
    TUNABLE(rider_set_auto_clutch_rpms, auto_clutch_rpms, 0, 5000),
    TUNABLE(rider_set_brake_torque, brake_torque, 0, 500),
    TUNABLE(rider_set_rear_brake_torque, rear_brake_torque, 0, 500),
    TUNABLE(rider_set_max_dab_speed, max_dab_speed, 7, 100),
};

TEST(RiderControls, EverySetterClamps)
{
    for (const float_setter_case& c : float_setters) {
        SCOPED_TRACE(c.name);
        rider_slot slot = riding_slot("cr125");
        // A tenth of the range above the middle, so it is never zero: for -1 to 1 it gives 0.2. A
        // plain midpoint would be 0 there, and the crash check below could not tell a stored value
        // from a cleared one.
        float mid = (c.lo + c.hi) / 2 + (c.hi - c.lo) * 0.1f;
        c.set(&slot, mid);
        EXPECT_EQ(stored(slot, c), mid);
        // At least 1 below the limit whatever its sign: -1 gives -4, 0 gives -1 and 7 gives -8.
        c.set(&slot, c.lo - 1 - std::fabs(c.lo) * 2);
        EXPECT_EQ(stored(slot, c), c.lo);
        c.set(&slot, c.hi + 1 + std::fabs(c.hi) * 2);
        EXPECT_EQ(stored(slot, c), c.hi);
        c.set(&slot, c.lo);
        EXPECT_EQ(stored(slot, c), c.lo);

        // A crashed rider lets go of the throttle, the dab, back up and lean;
        // the other values are still set.
        slot.crash_tics = 5;
        // The slot still holds the lower limit from the call before. For lean that is -1, so
        // reading 0 shows that a crash writes zero rather than just ignoring the request.
        c.set(&slot, mid);
        EXPECT_EQ(stored(slot, c), c.zero_while_crashed ? 0.0f : mid);
    }
}

TEST(RiderControls, ThrottleCases)
{
    rider_slot slot = riding_slot("cr125");
    slot.crash_tics = 5;
    rider_set_throttle(&slot, 0.7f);
    EXPECT_EQ(slot.controls.throttle, 0.0f);
    slot.crash_tics = 0;
    rider_set_throttle(&slot, -0.3f);
    EXPECT_EQ(slot.controls.throttle, 0.0f);
    rider_set_throttle(&slot, 1.5f);
    EXPECT_EQ(slot.controls.throttle, 1.0f);
    // This range does not start at zero: 3 is raised to the floor of 7.
    rider_set_max_dab_speed(&slot, 3);
    EXPECT_EQ(slot.max_dab_speed, 7.0f);
}

// Runs a sequence of shift requests and gives the gear after each.
std::vector<int> shift_sequence(rider_slot& slot, std::initializer_list<int> requests)
{
    std::vector<int> gears;
    for (int request : requests) {
        // The latch lives in the slot, so each result depends on the requests before it. A
        // repeated 1 does nothing until a 0 releases it.
        rider_shift(&slot, request);
        gears.push_back(slot.gear);
    }
    return gears;
}

// Gears count from zero, so five speeds end at 4 and six at 5. In the sequence from gear 3 the
// last step goes straight from -1 to 1 and still shifts: only a repeat of the same direction is
// held back.
TEST(RiderControls, ShiftSequences)
{
    struct {
        const char* bike;
        int start_gear;
        std::initializer_list<int> requests;
        std::vector<int> gears;
    } cases[] = {
        {"cr125", 0, {1, 1}, {1, 1}}, // held: one gear only
        {"cr125", 0, {1, 0, 1}, {1, 1, 2}},
        {"cr125", 0, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {1, 1, 2, 2, 3, 3, 4, 4, 4, 4, 4}}, // five speeds
        {"kx125", 0, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5}}, // six speeds
        {"cr125", 0, {-1, 0, -1}, {0, 0, 0}},
        {"cr125", 3, {-1, -1, 0, -1, 1}, {2, 2, 2, 1, 2}},
        {"cr125", 2, {2, -2, 5}, {2, 2, 2}}, // out of range
    };
    for (const auto& c : cases) {
        rider_slot slot = riding_slot(c.bike);
        slot.gear = c.start_gear;
        EXPECT_EQ(shift_sequence(slot, c.requests), c.gears) << c.bike << " from gear " << c.start_gear;
    }
}

TEST(RiderControls, ShiftIgnoredWhileCrashed)
{
    rider_slot slot = riding_slot("cr125");
    slot.gear = 2;
    slot.crash_tics = 1;
    rider_shift(&slot, 1);
    EXPECT_EQ(slot.gear, 2);
    // The latch must stay clear as well as the gear. Had the refused request set it, the same
    // request after the crash would count as held and be lost.
    EXPECT_EQ(slot.shift_latch, 0);
    slot.crash_tics = 0;
    rider_shift(&slot, 1);
    EXPECT_EQ(slot.gear, 3);
    EXPECT_EQ(slot.shift_latch, 1);
}

TEST(RiderControls, AssistBits)
{
    rider_slot slot = riding_slot("cr125");
    slot.assists = ASSIST_BUILT;
    rider_set_stop_wheelies(&slot, 3);
    rider_set_front_antilock(&slot, 1);
    rider_set_rear_antilock(&slot, 3); // only bit 0 counts
    rider_set_auto_shift(&slot, 1);
    // 2 has bit 0 clear, so this call adds nothing to the expected bits.
    rider_set_auto_dab(&slot, 2);
    rider_set_auto_align(&slot, 1);
    EXPECT_EQ(slot.assists, 0x01 | 0x06 | 0x08 | 0x10 | 0x20 | 0x80);
    // The wheelie mode fills the two bits of 0x06. Going from 3 to 2 has to clear the lower one,
    // so merely or-ing in the new mode would leave 0x06.
    rider_set_stop_wheelies(&slot, 2);
    EXPECT_EQ(slot.assists & 0x06, 0x04);
    rider_set_stop_wheelies(&slot, 0);
    rider_set_front_antilock(&slot, 0);
    rider_set_rear_antilock(&slot, 0);
    rider_set_auto_shift(&slot, 0);
    rider_set_auto_align(&slot, 0);
    EXPECT_EQ(slot.assists, ASSIST_BUILT);
    rider_set_arcade(&slot, 1);
    EXPECT_EQ(slot.arcade, 1);
    rider_set_arcade(&slot, 0);
    EXPECT_EQ(slot.arcade, 0);
}

// The arguments are tooth offsets from the stock 13 and 52, held to two either way, so -5 and 7
// give the same 54/11 as -2 and 2. Fractions are dropped after adding: 52 - 0.5 is 51.5, which
// becomes 51, while truncating the offset first would leave 52.
TEST(RiderSetup, Sprockets)
{
    struct {
        float front, rear, final_drive;
    } cases[] = {
        {0, 0, 52.0f / 13}, {-2, 2, 54.0f / 11}, {-5, 7, 54.0f / 11}, {0.9f, -0.5f, 51.0f / 13}, {1, 0, 52.0f / 14},
    };
    for (const auto& c : cases) {
        rider_slot slot = riding_slot("cr125");
        rider_set_sprockets(&slot, c.front, c.rear);
        EXPECT_EQ(slot.final_drive, c.final_drive) << c.front << " " << c.rear;
    }
}

TEST(RiderSetup, ForkAndShock)
{
    rider_slot slot = riding_slot("crf450(2018)");
    const bike_info* row = rider_get_bike_info(&slot);
    // Damping factors are held to 0.25 to 4 and slow damping to -1 to 1, each scaling the row's
    // value. The last three are fractions between the row's two ends: -1 gives the first, 0.5 the
    // middle and 2 the second.
    rider_set_fork_setup(&slot, 10, 0.5f, 0.1f, -3, -1, 0.5f, 2);
    EXPECT_EQ(slot.fork_compression, 4 * row->fork_compression_damping);
    EXPECT_EQ(slot.fork_slow_compression, 0.5f * row->fork_slow_compression_damping);
    EXPECT_EQ(slot.fork_rebound, 0.25f * row->fork_rebound_damping);
    EXPECT_EQ(slot.fork_slow_rebound, -row->fork_slow_rebound_damping);
    EXPECT_EQ(slot.fork_spring_rate, row->fork_spring_rate[0]);
    EXPECT_EQ(slot.fork_preload, row->fork_preload[0] + 0.5f * (row->fork_preload[1] - row->fork_preload[0]));
    EXPECT_EQ(slot.fork_oil_level, row->fork_oil_level[1]);

    rider_set_shock_setup(&slot, 1, 2, 4, 0, 1, -1);
    EXPECT_EQ(slot.shock_compression, row->shock_compression_damping);
    EXPECT_EQ(slot.shock_slow_compression, row->shock_slow_compression_damping);
    EXPECT_EQ(slot.shock_rebound, 4 * row->shock_rebound_damping);
    EXPECT_EQ(slot.shock_slow_rebound, 0.0f);
    EXPECT_EQ(slot.shock_spring_rate, row->shock_spring_rate[1]);
    EXPECT_EQ(slot.shock_preload, row->shock_preload[0]);
}

TEST(RiderSetup, RiderSprings)
{
    rider_slot slot = riding_slot("cr125");
    rider_set_springs(&slot, 0.4f, 2);
    rider_set_dampings(&slot, -1, 0.75f);
    EXPECT_EQ(slot.vertical_spring, 0.4f);
    EXPECT_EQ(slot.fore_aft_spring, 1.0f);
    EXPECT_EQ(slot.vertical_damping, 0.0f);
    EXPECT_EQ(slot.fore_aft_damping, 0.75f);
}

// The rider body carries 0.33 to 0.5 of the rider's mass and the frame takes the rest, so the
// total stays the same.
TEST(RiderSetup, MassDistribution)
{
    test_world physics;
    rider_slot slot = riding_slot("cr125");
    physics.add_bodies(&slot);
    const bike_info* row = rider_get_bike_info(&slot);
    struct {
        float share, used;
    } cases[] = {{0.6f, 0.5f}, {0.2f, 0.33f}, {0.4f, 0.4f}};
    // The same bodies serve all three cases, so each call has to work from the row's masses and
    // not from what the previous call left.
    for (const auto& c : cases) {
        rider_set_mass_distribution(&slot, c.share);
        dMass frame, rider;
        dBodyGetMass(slot.bodies[BODY_FRAME], &frame);
        dBodyGetMass(slot.bodies[BODY_RIDER], &rider);
        EXPECT_NEAR(rider.mass, c.used * row->rider_mass, 1e-5) << c.share;
        EXPECT_NEAR(frame.mass + rider.mass, row->frame_mass + row->rider_mass, 1e-5) << c.share;
        // A sphere of radius 1 and a box of the row's sides.
        EXPECT_NEAR(rider.I[0], 0.4 * rider.mass, 1e-5);
        // I[10] is the Z diagonal, as ODE stores the matrix in rows of four; for a box it depends
        // on the X and Y sides.
        double x = row->frame_box[0], y = row->frame_box[1];
        EXPECT_NEAR(frame.I[10], frame.mass / 12 * (x * x + y * y), 1e-5);
    }
}

// Damping settings run from a quarter through 1 at 50 to four times, the same limits the fork
// setup clamps to. For speed, 30 * 5280 / 3600 is 44.
TEST(RiderSetup, Conversions)
{
    EXPECT_EQ(setup_damping_factor(0), 0.25f);
    EXPECT_EQ(setup_damping_factor(50), 1.0f);
    EXPECT_EQ(setup_damping_factor(100), 4.0f);
    EXPECT_EQ(setup_slow_damping(0), -1.0f);
    EXPECT_EQ(setup_slow_damping(50), 0.0f);
    EXPECT_EQ(setup_slow_damping(100), 1.0f);
    EXPECT_EQ(setup_fraction(75), 0.75f);
    EXPECT_EQ(setup_mph_to_feet_per_second(30), 44.0f);
    EXPECT_NEAR(setup_degrees_to_radians(45), pi / 4, 1e-7);
    // The product is taken in double and narrowed once, since the comparison is exact.
    EXPECT_EQ(setup_degrees_to_radians(180), (float)(180 * 0.017453292519943295));
    EXPECT_EQ(setup_stop_wheelies_mode(0), 0);
    // Setting 1 becomes mode 3, with both wheelie bits on, and an unknown setting such as 7 turns
    // the assist off.
    EXPECT_EQ(setup_stop_wheelies_mode(1), 3);
    EXPECT_EQ(setup_stop_wheelies_mode(2), 2);
    EXPECT_EQ(setup_stop_wheelies_mode(7), 0);
}

} // namespace
