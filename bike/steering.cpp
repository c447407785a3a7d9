/*
 * Computes and applies the torques that steer a bike for one tic. A step takes one of two paths:
 * the arcade one rolls the frame with a motor and lets the bars follow the slide, while the normal
 * one balances the bike through the bars alone. The normal path works out a lock limit and the
 * front wheel's slip angle, derives torque bounds from them, adds a stabilising part to the
 * rider's part and clamps the sum. Steering torques act on the front wheel and, reversed, on the
 * frame. Landing damping is carried from tic to tic in the slot, so the normal step should run
 * once per tic.
 */
#include "bike/steering.h"

#include <cmath>

#include "bike/bike_info.h"
#include "bike/body_pose.h"
#include "bike/race_shared.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "terrain/tile_map.h"
#include "core/vecmath.h"

static const float pi = 3.14159265358979f;

// x moved toward 0 by `band`, 0 inside it.
static float dead_band(float x, float band)
{
    // Taking the band off keeps the result continuous at its edge: with a band of 0.125, 0.125
    // gives 0 and 0.2 gives 0.075.
    if (x > band) return x - band;
    if (x < -band) return x + band;
    return 0;
}

// The steering axis in the frame's body frame: up the fork as built.
static void steering_axis(const rider_slot* slot, float axis[3])
{
    const bike_info* row = rider_get_bike_info(slot);
    float length2 = 0;
    for (int i = 0; i < 3; i++) {
        axis[i] = row->fork_upper_position[i] - row->fork_lower_position[i];
        length2 += axis[i] * axis[i];
    }
    // The two fork positions must differ, since their distance is the divisor below.
    float length = std::sqrt(length2);
    for (int i = 0; i < 3; i++) axis[i] /= length;
}

// The angle between where the wheel points and where it travels, from the wheel's velocity seen in
// the upper fork's frame. With an upright axis (0, 1, 0) and a velocity of (3, 0, -10), forward is
// 10 and the result is -atan2(3, 10), about -0.29.
float front_wheel_slip_angle(const rider_slot* slot)
{
    const dReal* world = dBodyGetLinearVel(slot->bodies[BODY_FRONT_WHEEL]);
    dVector3 v;
    dBodyVectorFromWorld(slot->bodies[BODY_FORK_UPPER], world[0], world[1], world[2], v);
    float d[3];
    steering_axis(slot, d);
    float vx = (float)v[0], vy = (float)v[1], vz = (float)v[2];
    float forward = vy * d[2] - vz * d[1];
    // At a speed of 1 or less the direction is mostly noise, so the slip counts as none.
    if (forward * forward + vx * vx > 1) return -std::atan2(vx, forward);
    return 0;
}

void apply_steering_torque(rider_slot* slot, float torque)
{
    float axis[3];
    steering_axis(slot, axis);
    dVector3 a;
    // The axis is built in the frame's own axes, but torques are added in world axes.
    dBodyVectorToWorld(slot->bodies[BODY_FRAME], axis[0], axis[1], axis[2], a);
    dBodyAddTorque(slot->bodies[BODY_FRONT_WHEEL], torque * a[0], torque * a[1], torque * a[2]);
    // The equal and opposite torque keeps steering from adding net spin to the bike as a whole.
    dBodyAddTorque(slot->bodies[BODY_FRAME], -torque * a[0], -torque * a[1], -torque * a[2]);
}

// The target is a velocity, not a place. The vertical difference counts toward the strength, but
// the force itself stays horizontal.
void body_pull_toward(dBodyID body, float force, const float target[3])
{
    float v[3];
    body_velocity(body, v);
    float dv[3] = {v[0] - target[0], v[1] - target[1], v[2] - target[2]};
    float length2 = dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2];
    if (length2 < 1.0f / 16) return;
    float length = std::sqrt(length2);
    // The pull grows from nothing at a difference of 0.25 to the full force at 1.5; a difference
    // of 0.75 gives 0.5 x 0.8 = 0.4 of it.
    float scale = -clamp_to_range((length - 0.25f) * 0.8f, 0, 1) * force / length;
    dBodyAddForce(body, scale * dv[0], 0, scale * dv[2]);
}

void frame_angular_motor(rider_slot* slot, const float axis[3], float velocity, float max_force)
{
    // The motor belongs to the contact group, which is emptied after each world step, so it must
    // be made anew every tic it is wanted. With no second body it turns the frame against the
    // world.
    dJointID motor = dJointCreateAMotor(race.world, race.contact_group);
    dJointAttach(motor, slot->bodies[BODY_FRAME], nullptr);
    dJointSetAMotorNumAxes(motor, 1);
    dJointSetAMotorAxis(motor, 0, 0, axis[0], axis[1], axis[2]);
    dJointSetAMotorParam(motor, dParamVel, velocity);
    dJointSetAMotorParam(motor, dParamFMax, max_force);
}

float steering_lock_limit(const rider_slot* slot, float s, float grip)
{
    // Less grip allows more lock: a grip of 0.5 doubles the restricted lock, up to 45 degrees. The
    // floor of 0.125 limits the gain to eightfold.
    float N0 = std::fmin(slot->restricted_lock / std::fmax(0.125f, grip), pi / 4);
    // Keeping the restricted speed at least 1 above the full-lock speed keeps the divisor below
    // from reaching zero.
    float o = 1 / std::fmax(1 + slot->full_lock_speed, slot->restricted_lock_speed);
    // Blends by the inverse of speed. With full lock up to 10 and restricted lock from 40, a speed
    // of 16 gives (0.0625 - 0.025) / 0.075 = 0.5, halfway between the two locks.
    float a = clamp_to_range((1 / std::fmax(1.0f, s) - o) / (1 / slot->full_lock_speed - o), 0, 1);
    return N0 + (pi / 4 - N0) * a;
}

// Gives 0..1, the larger of a slip part and a bar angle part; the lean's sign picks the side. At s
// = 15 and N = 0.4, c1 is 0.1 and c2 is 0.2, so leaning negative with R = 0.2 gives 0.5. The angle
// part rises from 0 at 15 degrees of bar to 1 at 30.
float steering_load_value(float s, float N, float R, float lean, float steering_angle)
{
    float r = clamp_to_range((s - 5) / 10, 0, 1);
    float c1 = 0.25f * r * N, c2 = (0.375f * r + 0.125f) * N;
    // Without any lock the wheel always works against it.
    if (c2 == 0) return 1;
    if (lean < 0)
        return std::fmax(std::fmin((R - c1) / c2, 1.0f), clamp_to_range((steering_angle + pi / 12) * -12 / pi, 0, 1));
    return std::fmax(std::fmin(-(R + c1) / c2, 1.0f), clamp_to_range((steering_angle - pi / 12) * 12 / pi, 0, 1));
}

float rider_hit_cap(float C, float timer)
{
    if (timer <= 0) return C;
    // The cap opens as the timer runs down: 64 or more allows nothing, 32 allows 100, and values
    // near 0 almost 200. At 0 the cap is gone.
    float cap = 200 * clamp_to_range((64 - timer) / 64, 0, 1);
    return clamp_to_range(C, -cap, cap);
}

static float ground_height(float x, float z)
{
    return terrain_height(race.ground, x, z);
}

static float tile_grip(float x, float z)
{
    const terrain* t = race.ground;
    // Without a tile map the grip of 1 leaves the restricted lock unscaled.
    if (!t->tile_map) return 1;
    return t->tiles.friction[tile_kind_at(t, x, z)][0];
}

// The frame's angular velocity about its own axes.
static void frame_body_rates(const rider_slot* slot, dVector3 w)
{
    const dReal* world = dBodyGetAngularVel(slot->bodies[BODY_FRAME]);
    dBodyVectorFromWorld(slot->bodies[BODY_FRAME], world[0], world[1], world[2], w);
}

// Once the airborne case has returned, three effects add up: a motor rolls the frame, a torque
// turns the bars, and a drag force acts on a distant point of the frame.
static void arcade_steering(rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID frame = slot->bodies[BODY_FRAME];
    dJointID head = slot->joints[JOINT_STEERING_HEAD];
    float steering = slot->controls.steering;
    float angle = (float)dJointGetHingeAngle(head), rate = (float)dJointGetHingeAngleRate(head);
    float p[3], v[3];
    body_position(frame, p);
    body_velocity(frame, v);
    float lean = body_lean_angle(frame);

    // In the air, with a second of fall still above the ground ahead, the
    // bars centre themselves and follow the channel.
    if (slot->front_contact.depth == 0 &&
        p[1] + v[1] - 16 - ground_height(p[0] + v[0], p[2] + v[2]) >= row->frame_position[1]) {
        apply_steering_torque(slot, (angle * -50 + slot->direct_steering * steering * slot->steering_strength) * 1.5f);
        return;
    }

    // The bike rolls toward the lean the channel asks for.
    float target = -pi / 4 * steering;
    // Roll damping of 40 or less gives 0, and 80 or more gives 1.
    float q = clamp_to_range((slot->roll_damping - 40) * 0.025f, 0, 1);
    // Full speed runs from 1.5 down to 1 as q rises, and fades within 1/16 radian of the target so
    // the roll does not overshoot: 1/32 away with q = 0 gives 0.75.
    float roll_speed = std::fmin(std::fabs(pi / 4 * steering + lean), 1.0f / 16) * 16 * (1.5f - 0.5f * q);
    if (lean >= target) roll_speed = -roll_speed;
    float z[3];
    body_axis(frame, 2, z);
    frame_angular_motor(slot, z, roll_speed, 1000);

    // The bars follow the slide.
    float e = dead_band(clamp_to_range(front_wheel_slip_angle(slot) - 0.5f * steering - angle, -0.25f, 0.25f), 1.0f / 32);
    float r = dead_band(8 * e - rate, 1.0f / 2400);
    // Half of r, held to 2/3; the limits meet the slope at r = 4/3, so there is no jump.
    float torque = r < -4.0f / 3 ? -2.0f / 3 : r > 4.0f / 3 ? 2.0f / 3 : r / 2;
    apply_steering_torque(slot, slot->steering_strength * torque);

    // Side slip is damped far ahead of the frame.
    static const float ahead[3] = {0, 0, 20};
    // Velocity and force are both in world axes, so one scales directly into the other. Acting 20
    // units out along the frame's z axis, the force also resists turning.
    dVector3 there;
    dBodyGetRelPointVel(frame, ahead[0], ahead[1], ahead[2], there);
    dBodyAddForceAtRelPos(frame, -0.25 * there[0], -0.25 * there[1], -0.25 * there[2], ahead[0], ahead[1], ahead[2]);
}

// The torque bounds: past the lock the torque is forced back toward
// straight.
static void steering_bounds(const rider_slot* slot, float s, float N, float R, float* lower, float* upper)
{
    const bike_info* row = rider_get_bike_info(slot);
    float max_force = slot->max_steering_force;
    *upper = max_force;
    *lower = -max_force;
    // At walking pace or rolling backward the full torque is allowed both ways.
    if (!(s > 1)) return;
    float c[3];
    body_position(slot->bodies[BODY_FRONT_WHEEL], c);
    // The height of the tyre's lowest point above the ground; from 0.5 up the lock no longer
    // applies.
    float p = c[1] - ground_height(c[0], c[2]) - (row->front_wheel.tyre_major_radius + row->front_wheel.tyre_minor_radius);
    if (!(p < 0.5f)) return;
    // The lock widens from N on the ground to 45 degrees at a height of 0.5, so the bounds do not
    // jump as the wheel lifts.
    float P = N + (pi / 4 - N) * clamp_to_range(2 * p, 0, 1);
    // S lies beyond P by an eighth of it plus 0.015, which keeps the divisors below from being
    // zero. For P = 0.4, S is 0.465: as R goes from P to S the lower bound climbs from -1 to +0.25
    // of the maximum, so past S the torque must push back. The other side mirrors this.
    float S = 1.125f * P + 0.015f;
    if (R > P)
        *lower = (0.25f - 1.25f * clamp_to_range((R - S) / (P - S), 0, 1)) * max_force;
    else if (R < -P)
        *upper = max_force * (1.25f * clamp_to_range((R + S) / (S - P), 0, 1) - 0.25f);
}

// Steers by roll rate: the gap to the wanted lean sets a target rate, and the error in rate sets
// K. The result blends K with the direct torque D, from K alone at a direct_steering of 0 to D
// alone at 1.
static float roll_rate_control(const rider_slot* slot, float D, float roll_rate, float lean)
{
    float steering = slot->controls.steering;
    float tr = -2.5f * (steering * slot->roll_limit_angle + lean);
    int back_to_upright = lean > 0 ? tr < 0 : lean < 0 ? tr > 0 : tr < 0;
    // Coming back upright may go 2.5 times as fast as leaning in.
    float limit = back_to_upright ? 25 * pi / 8 : 5 * pi / 4;
    tr = clamp_to_range(tr, -limit, limit);
    float e = dead_band(roll_rate - tr, 1.0f / 8);
    // K reaches full strength when the rate is off by 3/8: the dead band of 1/8 plus 1/4.
    float K = slot->steering_strength * clamp_to_range(4 * e, -1, 1);
    return (D - K) * slot->direct_steering + K;
}

static void normal_steering(rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    float h = (float)race.tic_length;
    dBodyID frame = slot->bodies[BODY_FRAME];
    dJointID head = slot->joints[JOINT_STEERING_HEAD];
    float steering = slot->controls.steering;
    float angle = (float)dJointGetHingeAngle(head);
    float spin = (float)dJointGetHingeAngleRate(slot->joints[JOINT_FRONT_AXLE]);
    // Outer tyre radius times spin, so a locked wheel counts as standing still even while the bike
    // slides.
    float s = (row->front_wheel.tyre_major_radius + row->front_wheel.tyre_minor_radius) * spin;
    float centre[3];
    body_position(slot->bodies[BODY_FRONT_WHEEL], centre);
    float N = steering_lock_limit(slot, s, tile_grip(centre[0], centre[2]));
    float R = front_wheel_slip_angle(slot);
    float lower, upper;
    steering_bounds(slot, s, N, R, &lower, &upper);

    // D is the rider's own part and C, below, the stabilising one; they stay apart because the hit
    // cap limits only C.
    float D = steering * slot->steering_strength * slot->direct_steering;
    float lean = body_lean_angle(frame);
    dVector3 rates;
    frame_body_rates(slot, rates);
    float roll_rate = (float)rates[2];
    float factor = slot->land_damping_factor;
    float C;
    if (slot->front_contact.depth == 0 || spin <= pi / 4) {
        // In the air or barely rolling: the landing damping builds up and
        // the bars centre themselves.
        if (slot->land_damping_rampup == 0)
            slot->land_damping_level = factor;
        else
            slot->land_damping_level =
                std::fmin(factor, slot->land_damping_level + (factor - 1) * h / slot->land_damping_rampup);
        C = angle * -50;
    } else {
        // This tic still damps with the level read here; the falloff takes effect on the next.
        // With a factor of 3, a falloff of 0.5 s and a tic of 0.01 s, the level drops by 0.04 per
        // tic.
        float level = slot->land_damping_level;
        if (level > 1 && slot->land_damping_falloff != 0)
            slot->land_damping_level = std::fmax(1.0f, level - (factor - 1) * h / slot->land_damping_falloff);
        float damping = slot->roll_damping * level * roll_rate;
        float leveling = slot->leveling * lean;
        float v[3];
        body_velocity(frame, v);
        float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (speed < slot->slow_damping_speed) {
            // Both terms fade at low speed: with a slow factor of 0.5 and half the threshold
            // speed, f is 0.5 + 0.5 x 0.5 = 0.75.
            float f = slot->slow_damping_factor +
                      (1 - slot->slow_damping_factor) * clamp_to_range(speed / slot->slow_damping_speed, 0, 1);
            damping *= f;
            leveling *= f;
        }
        // Rolling further from upright; only then does lean past the limit add damping, so the
        // recovery is not held back.
        int rolling_in = (roll_rate > 0 && lean > 0) || (roll_rate < 0 && lean < 0);
        if (rolling_in && std::fabs(lean) > slot->roll_limit_angle)
            damping *= 1 + slot->roll_limit_factor * (std::fabs(lean) - slot->roll_limit_angle);
        C = damping + leveling;
        if (slot->direct_steering < 1) D = roll_rate_control(slot, D, roll_rate, lean);
    }
    C = rider_hit_cap(C, slot->rider_hit_timer);
    slot->steering_load = steering_load_value(s, N, R, lean, angle);
    // Clamping comes last so that the lock bounds override both the rider and the stabilising
    // part.
    apply_steering_torque(slot, clamp_to_range((C + D) * 1.5f, lower, upper));
}

void steering_step(rider_slot* slot)
{
    if (slot->arcade) {
        if (!rider_is_crashed(slot)) arcade_steering(slot);
        return;
    }
    // Cleared before the crash test, so a crashed rider does not keep the last load. The arcade
    // path leaves the value untouched.
    slot->steering_load = 0;
    if (rider_is_crashed(slot)) return;
    normal_steering(slot);
}

// Damps the wheel's rotation except its spin about the axle: the part along the axle is taken out,
// so rolling is not braked. The frame takes the opposite torque.
void wobble_damping_step(rider_slot* slot)
{
    dBodyID wheel = slot->bodies[BODY_FRONT_WHEEL];
    float a[3];
    body_axis(wheel, 0, a);
    const dReal* w = dBodyGetAngularVel(wheel);
    float along = (float)(w[0] * a[0] + w[1] * a[1] + w[2] * a[2]);
    float k = slot->steering_damping;
    float t[3];
    for (int i = 0; i < 3; i++) t[i] = (a[i] * along - (float)w[i]) * k;
    dBodyAddTorque(wheel, t[0], t[1], t[2]);
    dBodyAddTorque(slot->bodies[BODY_FRAME], -t[0], -t[1], -t[2]);
}
