// Whole bikes ridden under the driving harness on a real physics world,
// tic by tic: standing, accelerating through the gears, braking, turning,
// jumping and crashing, on flat and sloped ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bike/bike_info.h"
#include "bike/body_pose.h"
#include "bike/drivetrain.h"
#include "bike/rider_body.h"
#include "bike/rider_controls.h"
#include "tests/bike/driving_harness.h"
#include "terrain/heightfield.h"
#include "tests/bike/ground_world.h"
#include "tests/terrain/stock_terrain.h"
#include "tools/stock_track.h"

namespace {

// Run lengths are counted in tics, 128 to the second.
const int second = 128;

float flat(int32_t, int32_t)
{
    return 0;
}

// A 6 ft ramp rising over 24 ft toward -Z, its lip at z = 300.
float ramp(int32_t, int32_t r)
{
    // Row 81 is z = 324 with height 0, and row 75 is z = 300 with height (324 - 300) * 0.25 = 6.
    // The next row toward -Z is back at 0, so the ground drops away within one 4 ft cell.
    float z = r * 4.0f;
    return z >= 300 && z <= 324 ? (324 - z) * 0.25f : 0.0f;
}

// Falling toward -Z by 1 in 8.
float slope(int32_t, int32_t r)
{
    // The height grows with z: z = 100 lies 12.5 ft up, so a bike facing -Z points downhill.
    return r * 4.0f / 8;
}

float lean_of(const rider_slot* slot)
{
    return body_lean_angle(slot->bodies[BODY_FRAME]);
}

float frame_y(const rider_slot* slot)
{
    return (float)dBodyGetPosition(slot->bodies[BODY_FRAME])[1];
}

// Engaged clutch, automatic shifting, the throttle open up to a speed.
rider_script ride_at(float speed, float steering = 0, int steer_from = 0)
{
    // The script sets every control it uses again on each tic. Over the wanted speed the throttle
    // falls to 0.2, not to 0. The captures are copies because the script is still called after
    // ride_at has returned.
    return [=](rider_slot* slot, int tic) {
        rider_set_clutch(slot, 1);
        rider_set_auto_shift(slot, 1);
        rider_set_throttle(slot, rider_speed(slot) < speed ? 1.0f : 0.2f);
        rider_set_steering(slot, tic >= steer_from ? steering : 0);
    };
}

TEST(Riding, SettlesOnItsSuspension)
{
    ground_world ground(flat, 5, 4);
    driving_harness harness(ground.t);
    rider_slot* slot = harness.add_rider("cr250(2007)", 0, 60, 60);
    const bike_info* row = rider_get_bike_info(slot);
    // Two seconds let the bike drop and sag; the third shows that its height has stopped changing.
    harness.run(2 * second);
    float y = frame_y(slot);
    harness.run(second);
    EXPECT_NEAR(frame_y(slot), y, 0.01f);
    EXPECT_LT(rider_speed(slot), 0.1f);
    // Compression reads as a negative joint position, so the checks below ask for a fork 5 to 50 %
    // into its travel and a swingarm 10 to 80 % into its own.
    float fork = (float)dJointGetSliderPosition(slot->joints[JOINT_FORK_SLIDER]);
    float arm = (float)dJointGetHingeAngle(slot->joints[JOINT_SWINGARM]);
    // Sagged into the travel, well clear of both stops.
    EXPECT_LT(fork, -0.05f * row->fork_travel);
    EXPECT_GT(fork, -0.5f * row->fork_travel);
    EXPECT_LT(arm, -0.1f * row->swingarm_travel);
    EXPECT_GT(arm, -0.8f * row->swingarm_travel);
    EXPECT_GT(slot->front_contact.depth, 0);
    EXPECT_GT(slot->rear_contact.depth, 0);
    EXPECT_EQ(slot->crash_tics, 0);
}

TEST(Riding, AStandingBikeStaysUprightOnlyWithTheAssists)
{
    for (int assisted = 0; assisted < 2; assisted++) {
        ground_world ground(flat, 5, 4);
        driving_harness harness(ground.t);
        rider_slot* slot = harness.add_rider("cr250(2007)", 0, 60, 60);
        rider_set_auto_dab(slot, assisted);
        // A nudge of 0.3 rad/s about Z, the bike's long axis while it faces -Z. The run without
        // the assist has to end more than 1 rad over, which proves that the nudge is enough to
        // topple the bike and that the other run stays up because of the assist.
        dBodySetAngularVel(slot->bodies[BODY_FRAME], 0, 0, 0.3);
        harness.run(6 * second);
        if (assisted)
            EXPECT_LT(std::fabs(lean_of(slot)), 0.1f);
        else
            EXPECT_GT(std::fabs(lean_of(slot)), 1.0f);
    }
}

TEST(Riding, FullThrottleShiftsUpToACredibleTopSpeed)
{
    ground_world ground(flat, 6, 8);
    driving_harness harness(ground.t);
    // A target speed of 1000 is out of reach, so the throttle stays fully open for the whole run.
    rider_slot* slot = harness.add_rider("kx250f(2007)", 0, 250, 500, 0, ride_at(1000));
    int highest = 0;
    float last = 0;
    for (int s = 0; s < 16; s++) {
        harness.run(second);
        // Gear and speed are sampled once a second, so a gear held for less can be missed. The
        // speed has to grow over each of the first six seconds; after that only its final value is
        // bounded.
        highest = std::max(highest, slot->gear);
        if (s < 6) {
            EXPECT_GT(rider_speed(slot), last) << s;
        }
        last = rider_speed(slot);
    }
    EXPECT_GE(highest, 3);
    // A 250 four-stroke tops out around 80 mph.
    EXPECT_GT(last, 95);
    // Speeds are in ft/s: 80 mph is 80 * 5280 / 3600 = 117, and the bounds of 95 and 140 are about
    // 65 and 95 mph.
    EXPECT_LT(last, 140);
    EXPECT_LT(std::fabs(lean_of(slot)), 0.05f);
    EXPECT_EQ(slot->crash_tics, 0);
}

TEST(Riding, BrakesStopIt)
{
    ground_world ground(flat, 6, 8);
    driving_harness harness(ground.t);
    rider_slot* slot = harness.add_rider("kx250f(2007)", 0, 250, 500, 0, [](rider_slot* slot, int tic) {
        // Tics count from 0, so the brakes come on in the first tic after the four-second run
        // below, and top is the speed just before braking.
        int braking = tic >= 4 * second;
        rider_set_clutch(slot, 1);
        rider_set_auto_shift(slot, 1);
        rider_set_throttle(slot, braking ? 0.0f : 1.0f);
        rider_set_front_brake(slot, braking);
        rider_set_rear_brake(slot, braking);
    });
    harness.run(4 * second);
    float top = rider_speed(slot);
    ASSERT_GT(top, 60);
    harness.run(second);
    // With g at 32 ft/s per second, half a g takes off 16 ft/s in this second; the bound of 15
    // lies just under that.
    EXPECT_LT(rider_speed(slot), top - 15); // at least half a g
    harness.run(4 * second);
    EXPECT_LT(rider_speed(slot), 0.5f);
    EXPECT_EQ(slot->crash_tics, 0);
}

TEST(Riding, SteadySteeringTurnsEitherWay)
{
    float headings[2];
    for (int side = 0; side < 2; side++) {
        ground_world ground(flat, 6, 8);
        driving_harness harness(ground.t);
        // Side 0 steers by +0.1 and side 1 by -0.1, each in a fresh world. Steering stays 0 for
        // four seconds, and the heading must still be 0 then, so what is measured later comes from
        // the steering alone.
        rider_slot* slot =
            harness.add_rider("kx250f(2007)", 0, 250, 500, 0, ride_at(40, side ? -0.1f : 0.1f, 4 * second));
        harness.run(4 * second);
        ASSERT_NEAR(rider_heading(slot), 0, 0.01f);
        harness.run(5 * second / 2);
        headings[side] = rider_heading(slot);
        EXPECT_EQ(slot->crash_tics, 0);
    }
    // Positive steering turns right (clockwise from above).
    EXPECT_LT(headings[0], -0.3f);
    EXPECT_GT(headings[1], 0.3f);
    // The two turns have to mirror each other, which a bias to one side in the bike or its tyres
    // would break.
    EXPECT_NEAR(headings[0], -headings[1], 0.05f);
}

TEST(Riding, JumpsOffARampAndLands)
{
    ground_world ground(ramp, 6, 4);
    driving_harness harness(ground.t);
    rider_slot* slot = harness.add_rider("kx250f(2007)", 0, 120, 420, 0, ride_at(45));
    int airborne = 0, longest = 0;
    float highest = 0;
    // Stepped tic by tic, as contacts can come and go between coarser samples.
    for (int t = 0; t < 10 * second; t++) {
        harness.tic();
        // The bike is airborne only while both wheels have zero depth. A touch by either one
        // restarts the count, so short hops do not add up: longest has to exceed 64 tics in one
        // unbroken flight.
        if (slot->front_contact.depth == 0 && slot->rear_contact.depth == 0)
            longest = std::max(longest, ++airborne);
        else
            airborne = 0;
        highest = std::max(highest, frame_y(slot));
    }
    EXPECT_GT(longest, second / 2);
    EXPECT_GT(highest, 6);
    // Down again, on both wheels, still riding.
    EXPECT_GT(slot->land_tic, slot->fall_tic);
    EXPECT_GT(slot->front_contact.depth, 0);
    EXPECT_GT(slot->rear_contact.depth, 0);
    EXPECT_EQ(slot->crash_tics, 0);
    EXPECT_LT(std::fabs(lean_of(slot)), 0.2f);
    EXPECT_GT(rider_speed(slot), 30);
}

TEST(Riding, ACrashedRiderIsReseatedOnceStillForTheCrashTime)
{
    ground_world ground(flat, 6, 8);
    driving_harness harness(ground.t);
    rider_slot* slot = harness.add_rider("kx250f(2007)", 0, 250, 500, 0, [](rider_slot* slot, int tic) {
        rider_set_clutch(slot, 1);
        rider_set_throttle(slot, tic < 200 ? 1.0f : 0.0f);
        // Tic 200 is the last one of run(201), so the checks right after it see the crash just
        // begun.
        if (tic == 200) rider_bail(slot);
    });
    harness.run(201);
    ASSERT_GT(slot->crash_tics, 0);
    // The seat joint has let go of the rider; its first body stays null until the reseat attaches
    // rider and frame again.
    EXPECT_EQ(dJointGetBody(slot->joints[JOINT_RIDER], 0), nullptr);
    EXPECT_EQ(slot->controls.throttle, 0);
    int crashed = 0;
    // The limit of 30 seconds ends the loop for a rider who is never reseated, and the crash_tics
    // check below then fails. The 512 tics asked for are four seconds.
    while (slot->crash_tics > 0 && crashed < 30 * second) {
        harness.tic();
        crashed++;
    }
    EXPECT_GE(crashed, 512); // at least the crash time of stillness
    EXPECT_EQ(slot->crash_tics, 0);
    EXPECT_EQ(dJointGetBody(slot->joints[JOINT_RIDER], 0), slot->bodies[BODY_RIDER]);
    EXPECT_EQ(dJointGetBody(slot->joints[JOINT_RIDER], 1), slot->bodies[BODY_FRAME]);
    EXPECT_GT(slot->controls.pose, 0.9f); // raised through the crash, falling again
    EXPECT_EQ(slot->crash_count, 1);
}

TEST(Riding, BrakesHoldABikeOnASlope)
{
    // Neither run sets a throttle. The one without brakes shows that the slope does move the bike,
    // so the other stands still because of its brakes.
    for (int braking = 0; braking < 2; braking++) {
        ground_world ground(slope, 5, 4);
        driving_harness harness(ground.t);
        rider_slot* slot = harness.add_rider("cr125", 0, 60, 100, 0, [=](rider_slot* slot, int) {
            rider_set_front_brake(slot, braking);
            rider_set_rear_brake(slot, braking);
        });
        harness.run(3 * second);
        if (braking) {
            EXPECT_LT(rider_speed(slot), 0.5f);
        } else {
            // Rolling downhill, forward.
            EXPECT_GT(rider_speed(slot), 5);
            EXPECT_LT(dBodyGetLinearVel(slot->bodies[BODY_FRAME])[2], 0);
        }
        EXPECT_EQ(slot->crash_tics, 0);
    }
}

TEST(Riding, DownTheStockTracksStartStraightAndStopsStandingUp)
{
    // The stock track's heights as its terrain file stores them.
    stock_track::terrain_data data = stock_track::make_terrain();
    // The height lookup holds data by reference, so data has to be declared before the ground and
    // outlive it.
    ground_world ground([&](int32_t c, int32_t r) { return stock_height_as_stored(data, c, r); }, stock_track::level,
                        stock_track::spacing);
    driving_harness harness(ground.t);
    // From the start toward +X, 55 ft/s for five seconds, then both brakes.
    rider_slot* slot = harness.add_rider("kx250f(2007)", 0, 200, 160, -3.14159265f / 2, [](rider_slot* slot, int tic) {
        rider_set_clutch(slot, 1);
        rider_set_auto_shift(slot, 1);
        rider_set_auto_dab(slot, 1);
        // The throttle closes at five seconds and the brakes come on at seven, so the bike coasts
        // for two seconds in between. The last five seconds are for stopping and then standing
        // with the dab assist.
        rider_set_throttle(slot, tic < 5 * second && rider_speed(slot) < 55 ? 1.0f : 0.0f);
        rider_set_front_brake(slot, tic >= 7 * second);
        rider_set_rear_brake(slot, tic >= 7 * second);
    });
    int highest = 0;
    for (int t = 0; t < 12 * second; t++) {
        harness.tic();
        highest = std::max(highest, slot->gear);
    }
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    // From its start at x = 200, z = 160 the bike must have covered more than 250 ft while
    // straying less than about 5 ft to the side.
    EXPECT_GT(p[0], 450);
    EXPECT_NEAR(p[2], 160, 5);
    EXPECT_GE(highest, 1);
    EXPECT_LT(rider_speed(slot), 0.5f);
    EXPECT_LT(std::fabs(lean_of(slot)), 0.2f);
    EXPECT_EQ(slot->crash_tics, 0);
}

// Every body's position and velocity after a ride, as raw bytes.
std::vector<dReal> ride_state(int riders)
{
    ground_world ground(ramp, 6, 4);
    driving_harness harness(ground.t);
    // Each rider has its own start, speed and steering: rider 2 starts at x = 122, z = 426, aims
    // for a speed of 42 and steers by 0.1 from the third second on. World and harness are built
    // anew in each call, so the second ride does not inherit them from the first.
    for (int i = 0; i < riders; i++)
        harness.add_rider("kx250f(2007)", i, 110 + 6.0f * i, 420 + 3.0f * i, 0, ride_at(40 + i, 0.05f * i, 3 * second));
    harness.run(6 * second);
    std::vector<dReal> state;
    for (rider_slot* slot : harness.riders)
        for (dBodyID body : slot->bodies) {
            const dReal* p = dBodyGetPosition(body);
            const dReal* v = dBodyGetLinearVel(body);
            state.insert(state.end(), p, p + 3);
            state.insert(state.end(), v, v + 3);
        }
    return state;
}

TEST(Riding, TheSameInputsGiveTheSameRideBitForBit)
{
    std::vector<dReal> first = ride_state(3), second_run = ride_state(3);
    ASSERT_EQ(first.size(), second_run.size());
    // Comparing bytes makes even a difference in the last bit fail. The size check has to come
    // first, because memcmp reads first.size() values from both vectors.
    EXPECT_EQ(memcmp(first.data(), second_run.data(), first.size() * sizeof(dReal)), 0);
}

} // namespace
