// The driving controller's parts: the turn radius toward a target, the
// aggression and gap to riders ahead, the slow-riding and jump-approach
// limits, the straight stretch ahead and the throttle, brakes and clutch.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/bike_info.h"
#include "bike/rider_accessors.h"
#include "race/auto_pilot_drive.h"
#include "tests/race/auto_pilot_fixture.h"

namespace {

const float pi = 3.14159265f;

TEST(AutoPilotDrive, TheTurnRadiusTowardATargetIsPushedAboutTheCurrentTurnCentre)
{
    struct row {
        float x, z, M, radius;
    };
    // With the bike going straight (M = 0) the target is pushed out three
    // times: (10, -10) becomes (30, 30), the circle through it and the bike
    // has radius (900 + 900) / 60. A target on the current circle stays
    // where it is: M = 10, (10, -10) lies 10 ft from the centre (10, 0),
    // the radius is (100 + 100) / 20. Targets not ahead give 10 ft toward
    // their side.
    for (const row& r : {row{10, -10, 0, 30}, row{-10, -10, 0, -30}, row{10, -10, 10, 10}, row{5, 0, 0, 10},
                         row{-5, 3, 20, -10}}) {
        EXPECT_NEAR(turn_radius_toward(r.x, r.z, r.M), r.radius, 1e-3) << r.x << " " << r.z << " " << r.M;
    }
    // Dead ahead and from a bike going straight: a very large radius, never
    // NaN or infinite.
    for (float M : {0.0f, straight_radius, -straight_radius}) {
        const float r = turn_radius_toward(0, -20, M);
        EXPECT_TRUE(std::isfinite(r)) << M;
        EXPECT_GE(std::fabs(r), 10000) << M;
    }
}

TEST(AutoPilotDrive, AnUprightOrStoppedBikeGoesStraightWithoutNaN)
{
    // M = -m^2 / (32 tan(lean) k), the centre to the right (positive) when
    // leaning right (negative lean).
    EXPECT_NEAR(current_turn_radius(16, -pi / 4, 1), 8, 1e-3);
    EXPECT_NEAR(current_turn_radius(16, pi / 4, 2), -4, 1e-3);
    for (float m : {0.0f, 20.0f})
        for (float lean : {0.0f, -0.0f, 1e-30f}) {
            const float M = current_turn_radius(m, lean, 1);
            EXPECT_TRUE(std::isfinite(M)) << m << " " << lean;
            if (m > 0) {
                EXPECT_EQ(std::fabs(M), straight_radius) << lean;
            }
        }
    const float still[3] = {0, 0, 0};
    velocity_frame f = velocity_frame_of(still);
    EXPECT_EQ(f.lateral[0], 1);
    EXPECT_EQ(f.rear[2], 1);
    const float north[3] = {0, 0, -10};
    f = velocity_frame_of(north);
    EXPECT_FLOAT_EQ(f.lateral[0], 1); // moving along -Z the right is +X
    EXPECT_FLOAT_EQ(f.rear[2], 1);
}

TEST(AutoPilotDrive, AggressionRisesAfterTheStartAndTheGapToARiderAheadFollowsIt)
{
    struct row {
        float clock, aggression;
    };
    for (const row& r : {row{0, 0}, row{3, 0}, row{4, 0.5f}, row{5, 1}, row{20, 1}, row{60, 0.6f}, row{100, 0.2f}})
        EXPECT_NEAR(race_aggression(r.clock), r.aggression, 1e-6) << r.clock;
    EXPECT_NEAR(8 * race_aggression(2) + 12, 12, 1e-6);
    EXPECT_NEAR(8 * race_aggression(100) + 12, 13.6f, 1e-5);
}

// Separating axes of two rectangles in the plane, an oracle apart from the
// controller's edge crossings: they overlap unless their projections on one
// of the four side directions are apart. The gap on the best axis is
// returned (negative when they overlap).
float rectangle_gap(const float p0[3], const float v0[3], const float p1[3], const float v1[3])
{
    struct rectangle {
        float centre[2], forward[2], half_length, half_width;
    };
    auto make = [](const float p[3], const float v[3]) {
        const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        float fx = 0, fz = -1; // at rest the box faces -Z
        if (speed > 1e-6f) fx = v[0] / speed, fz = v[2] / speed;
        const float flat = std::sqrt(fx * fx + fz * fz);
        rectangle r;
        r.forward[0] = fx / flat;
        r.forward[1] = fz / flat;
        // From 4 ft behind to speed + 4 ft ahead, 2 ft each side.
        r.half_length = (speed + 8) / 2 * flat;
        r.half_width = 2;
        const float middle = speed / 2;
        r.centre[0] = p[0] + fx * middle;
        r.centre[1] = p[2] + fz * middle;
        return r;
    };
    const rectangle a = make(p0, v0), b = make(p1, v1);
    auto reach = [](const rectangle& r, float ax, float az) {
        const float side[2] = {-r.forward[1], r.forward[0]};
        return r.half_length * std::fabs(r.forward[0] * ax + r.forward[1] * az) +
               r.half_width * std::fabs(side[0] * ax + side[1] * az);
    };
    float gap = -1e30f;
    for (const rectangle* r : {&a, &b})
        for (int k = 0; k < 2; k++) {
            const float ax = k ? -r->forward[1] : r->forward[0], az = k ? r->forward[0] : r->forward[1];
            const float apart = std::fabs((b.centre[0] - a.centre[0]) * ax + (b.centre[1] - a.centre[1]) * az);
            gap = std::fmax(gap, apart - reach(a, ax, az) - reach(b, ax, az));
        }
    return gap;
}

TEST(AutoPilotDrive, ARiderAheadIsSeenWhereverTheirBoxesOverlap)
{
    struct row {
        const char* what;
        float p1[3], v1[3];
        int overlap;
    };
    const float me[3] = {0, 0, 0}, my_velocity[3] = {0, 0, -40}; // heading -Z at 40 ft/s
    for (const row& r : {
             // Straight ahead on the same heading: its sides lie along ours.
             row{"same line, 20 ft ahead and slower", {0, 0, -20}, {0, 0, -15}, 1},
             row{"same line, stopped 30 ft ahead", {0, 0, -30}, {0, 0, 0}, 1},
             row{"same heading, 1 ft to the side", {1, 0, -25}, {0, 0, -20}, 1},
             row{"beside, 3 ft off", {3, 0, 0}, {0, 0, -40}, 1},
             row{"beside, 5 ft off", {5, 0, 0}, {0, 0, -40}, 0},
             row{"beyond the box ahead", {0, 0, -60}, {0, 0, -10}, 0},
             row{"crossing in front", {0, 0, -30}, {30, 0, 0}, 1},
             row{"crossing far to the side", {40, 0, -30}, {30, 0, 0}, 0},
         }) {
        EXPECT_EQ(rider_boxes_overlap(me, my_velocity, r.p1, r.v1), r.overlap) << r.what;
        EXPECT_EQ(rectangle_gap(me, my_velocity, r.p1, r.v1) < 0, r.overlap == 1) << r.what << " (oracle)";
    }

    // Random pairs against the separating-axis oracle, away from touching.
    uint32_t state = 12345;
    auto uniform = [&](float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(state >> 8) / 16777216.0f;
    };
    int checked = 0;
    for (int k = 0; k < 5000; k++) {
        const float p0[3] = {uniform(-50, 50), uniform(-2, 2), uniform(-50, 50)};
        const float p1[3] = {uniform(-50, 50), uniform(-2, 2), uniform(-50, 50)};
        const float s0 = uniform(0, 1) < 0.1f ? 0 : uniform(0, 60), s1 = uniform(0, 1) < 0.1f ? 0 : uniform(0, 60);
        const float a0 = uniform(-pi, pi), a1 = uniform(-pi, pi);
        const float v0[3] = {s0 * std::sin(a0), 0, s0 * std::cos(a0)}, v1[3] = {s1 * std::sin(a1), 0, s1 * std::cos(a1)};
        const float gap = rectangle_gap(p0, v0, p1, v1);
        if (std::fabs(gap) < 0.01f) continue;
        checked++;
        EXPECT_EQ(rider_boxes_overlap(p0, v0, p1, v1), gap < 0 ? 1 : 0) << k << " gap " << gap;
    }
    EXPECT_GT(checked, 4500);
}

TEST(AutoPilotDrive, SlowRidingIsUprightAndAJumpApproachLimitsLeanAndKeepsSpeed)
{
    drive_targets t{20, 0.5f, 0.6f, 1};
    slow_riding(&t, 5);
    EXPECT_EQ(t.lean, 0);
    EXPECT_EQ(t.throttle_factor, 1);
    t = {20, 0.5f, 0.6f, 1};
    slow_riding(&t, 8.75f); // half way
    EXPECT_FLOAT_EQ(t.lean, 0.3f);
    EXPECT_FLOAT_EQ(t.throttle_factor, 0.75f);
    t = {20, 0.5f, 0.6f, 1};
    slow_riding(&t, 12);
    EXPECT_FLOAT_EQ(t.lean, 0.6f);

    // Within a second of the take-off: lean within pi/16, at least the
    // take-off speed + 2, full throttle factor, the roll-rate limit pi/8.
    struct row {
        float h, speed_in, m, takeoff;
        float lean_limit, speed, roll_limit;
    };
    for (const row& r : {row{0.5f, 20, 25, 30, pi / 16, 32, pi / 8 + (1 - pi / 8) / 6},
                         row{0.5f, 20, 40, -30, pi / 16, 40, pi / 8 + (1 - pi / 8) / 6},
                         row{2, 20, 25, 30, pi / 2 - 0.5f * 1.3744469f, 26, 1 + (pi / 8 - 1) / 3},
                         row{3, 20, 25, 30, pi / 2, 20, 1}}) {
        t = {r.speed_in, 0.5f, -1.2f, 1};
        jump_approach(&t, r.h, r.takeoff, r.m);
        EXPECT_NEAR(t.lean, -std::fmin(1.2f, r.lean_limit), 1e-5) << r.h;
        EXPECT_NEAR(t.speed, r.speed, 1e-4) << r.h;
        EXPECT_NEAR(t.roll_limit, r.roll_limit, 1e-5) << r.h;
        if (r.h <= 1) {
            EXPECT_EQ(t.throttle_factor, 1);
        }
    }
}

TEST(AutoPilotDrive, TheStraightStretchAheadEndsAtTheFirstPointOffToTheSide)
{
    auto_pilot_fixture f;
    const float ahead[3] = {0, 0, -20};
    const velocity_frame frame = velocity_frame_of(ahead);
    std::vector<line_point> points = auto_pilot_fixture::row(20, 0, -5, 0, -5);
    f.set_buffer(points);
    EXPECT_EQ(straight_points_ahead(f.slot, 0, frame), 6); // points 1..6
    // Point 4 (25 ft ahead) 3.5 ft to the side: more than an eighth.
    points[4].x = 3.5f;
    f.set_buffer(points);
    EXPECT_EQ(straight_points_ahead(f.slot, 0, frame), 3);
    points[4].x = 2;
    f.set_buffer(points);
    EXPECT_EQ(straight_points_ahead(f.slot, 0, frame), 6);
    // A point behind the bike stops the scan at once; near the buffer's end
    // fewer points are looked at, and none past it.
    f.place_frame(0, 0, -12);
    EXPECT_EQ(straight_points_ahead(f.slot, 0, frame), 0);
    f.place_frame(0, 0, 0);
    EXPECT_EQ(straight_points_ahead(f.slot, 16, frame), 3);
    EXPECT_EQ(straight_points_ahead(f.slot, 19, frame), -1);
}

TEST(AutoPilotDrive, SpeedControlsOnTheGroundAndInTheAir)
{
    auto_pilot_fixture f;
    rider_slot* s = f.slot;
    const bike_info* row = rider_get_bike_info(s);
    ASSERT_TRUE(row);
    struct ground_row {
        float m, d;
        int gear;
        float rpm;
        float throttle, brake, clutch;
    };
    const float down = row->shift_down_rpm;
    for (const ground_row& r : {ground_row{10, 20, 2, 5000, 1, 0, 1}, ground_row{19.25f, 20, 2, 5000, 0.75f, 0, 1},
                                ground_row{20.5f, 20, 3, 5000, 0, 0.5f, 1}, ground_row{30, 20, 3, 5000, 0, 1, 1},
                                ground_row{10, 20, 0, down - 500, 1, 0, 0.5f},
                                ground_row{10, 20, 0, down + 100, 1, 0, 1}, ground_row{10, 20, 0, down - 2000, 1, 0, 0}}) {
        s->rear_contact.depth = 0.1f;
        s->gear = r.gear;
        s->engine_speed = r.rpm / 9.549296585513721f;
        speed_controls(s, r.m, r.d);
        EXPECT_NEAR(s->controls.throttle, r.throttle, 1e-5) << r.m << " " << r.d;
        EXPECT_NEAR(s->controls.front_brake, r.brake, 1e-5) << r.m << " " << r.d;
        EXPECT_NEAR(s->controls.rear_brake, r.brake, 1e-5) << r.m << " " << r.d;
        EXPECT_NEAR(s->controls.clutch, r.clutch, 1e-3) << r.gear << " " << r.rpm;
    }

    // In the air: nose down (front wheel lower, pitching down) takes throttle
    // with a slipping clutch; nose high takes the rear brake.
    s->rear_contact.depth = 0;
    dBodySetPosition(s->bodies[BODY_FRONT_WHEEL], 0, 1, -4);
    dBodySetPosition(s->bodies[BODY_REAR_WHEEL], 0, 2, 0);
    dBodySetAngularVel(s->bodies[BODY_FRAME], -0.5, 0, 0);
    speed_controls(s, 30, 10);
    EXPECT_EQ(s->controls.throttle, 1);
    EXPECT_EQ(s->controls.clutch, 0.125f);
    EXPECT_EQ(s->controls.front_brake, 0);
    dBodySetPosition(s->bodies[BODY_FRONT_WHEEL], 0, 4, -4);
    dBodySetAngularVel(s->bodies[BODY_FRAME], 0, 0, 0);
    speed_controls(s, 30, 40);
    EXPECT_EQ(s->controls.throttle, 0);
    EXPECT_EQ(s->controls.clutch, 0);
    EXPECT_EQ(s->controls.rear_brake, 1);
    // Level in the air: clutch slipping, nothing else.
    dBodySetPosition(s->bodies[BODY_FRONT_WHEEL], 0, 2, -4);
    speed_controls(s, 30, 40);
    EXPECT_EQ(s->controls.throttle, 0);
    EXPECT_EQ(s->controls.clutch, 0.125f);
    EXPECT_EQ(s->controls.rear_brake, 0);
}

} // namespace
