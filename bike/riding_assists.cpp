/*
 * Moves and steadies a slow bike by writing the rider's control channels and adding forces to its
 * ODE bodies. The walk and the automatic dab set the dab channel; the dab hold then raises the
 * pose channel and either turns the bike toward its target or pushes it upright. Turning needs a
 * marked lean and a speed below 5, and the upright push follows it only when the target is already
 * ahead. Wheel contact depths decide what counts as on the ground, with 0 meaning airborne.
 */
#include "bike/riding_assists.h"

#include <cmath>

#include "bike/bike_info.h"
#include "bike/body_pose.h"
#include "bike/ground_contacts.h"
#include "bike/race_shared.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "bike/steering.h"
#include "core/vecmath.h"

static const float pi = 3.14159265358979f;

// ODE gives the angular velocity in world axes; turned into the frame's axes, its Z part is the
// roll about the bike's length.
static float frame_roll_rate(const rider_slot* slot)
{
    const dReal* world = dBodyGetAngularVel(slot->bodies[BODY_FRAME]);
    dVector3 w;
    dBodyVectorFromWorld(slot->bodies[BODY_FRAME], world[0], world[1], world[2], w);
    return (float)w[2];
}

// C++ division truncates toward zero, so a negative tic needs the extra step down: -1 / 128 is 0,
// but the floor is -1.
static int floor_div(int a, int b)
{
    int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

float back_up_stride(int tic, int gate_drop_tic)
{
    // One cosine cycle per 128 tics: the stride is 0 at both ends and about 1 in the middle, so
    // the walk starts and stops smoothly.
    float u = std::cos((float)(tic & 127) * 2 * pi / 127);
    float stride = (1 - u) / 2;
    // Before the gate drops a rider may only shuffle now and then.
    int first_after_drop = (floor_div(gate_drop_tic, 128) + 1) * 128;
    // The release waits for the next multiple of 128, where the stride is 0 anyway: a drop at tic
    // 300 counts from tic 384.
    if (tic < first_after_drop && (tic & 384) != 0) stride = 0;
    return stride;
}

void back_up_walk(rider_slot* slot)
{
    dBodyID frame = slot->bodies[BODY_FRAME];
    float stride = back_up_stride(race.current_tic, race.gate_drop_tic);
    slot->controls.dab = rider_is_crashed(slot) ? 0 : 1;
    float back[3];
    body_axis(frame, 2, back);
    // The frame's +Z points backward, so the target is at most 4 toward the rear, and 0 between
    // strides.
    float target[3] = {4 * stride * back[0], 4 * stride * back[1], 4 * stride * back[2]};
    body_pull_toward(frame, 2000, target);
    static const float up[3] = {0, 1, 0};
    frame_angular_motor(slot, up, stride * (-slot->controls.steering * pi / 2), 2000);
}

void auto_dab(rider_slot* slot)
{
    float speed = body_speed(slot->bodies[BODY_FRAME]);
    float max_speed = slot->max_dab_speed;
    if (speed > max_speed) return;
    float lean = std::fabs(body_lean_angle(slot->bodies[BODY_FRAME]));
    // From 15 to 30 the lean needed for a dab grows from 0 to pi/4; at 22.5 it is pi/8.
    if (speed > 15 && clamp_to_range((speed - 15) / 15, 0, 1) * pi / 4 > lean) return;
    rider_controls* c = &slot->controls;
    if (!(c->throttle == 0 || c->clutch == 0 || speed < 5 || lean > pi / 16)) return;
    // The slower the bike, the further the foot comes down: speed 5 with a maximum of 20 gives
    // 0.75. A larger dab already set is kept, and a crashed rider gets 0.
    c->dab = rider_is_crashed(slot) ? 0 : clamp_to_range(std::fmax(std::fmin((max_speed - speed) / max_speed, 1.0f), c->dab), 0, 1);
    if (speed < 5 && (c->throttle == 0 || c->clutch == 0) && slot->front_contact.depth != 0 &&
        slot->rear_contact.depth != 0) {
        // Both feet down and both brakes on: the bike stands.
        c->front_brake = c->rear_brake = 1;
        static const float still[3] = {0, 0, 0};
        body_pull_toward(slot->bodies[BODY_FRAME], 1000, still);
    }
}

int (*auto_align_line_target)(const rider_slot* slot, float target[2]);

int auto_align_target(const rider_slot* slot, float target[2])
{
    // The hook is optional; without it, or when it finds no target, the next gate serves.
    if (auto_align_line_target && auto_align_line_target(slot, target)) return 1;
    const timing_gate* gate = gate_of_crossing(slot->gates_passed);
    if (!gate) return 0;
    target[0] = gate->position[0];
    target[1] = gate->position[2];
    return 1;
}

// Once true, a rider's finish stays latched by the race.
static int rider_has_finished(const rider_slot* slot)
{
    return slot->finished != 0;
}

// Turns a slow bike on the spot toward the target; returns 1 when the
// target lies ahead and the upright hold should follow.
static int auto_align(rider_slot* slot, const float target[2])
{
    dBodyID frame = slot->bodies[BODY_FRAME];
    float p[3], z[3];
    body_position(frame, p);
    body_axis(frame, 2, z);
    float flat = std::sqrt(z[0] * z[0] + z[2] * z[2]);
    // With the bike's Z axis vertical there is no heading; f and l are then 0, which counts as not
    // ahead.
    float hx = flat > 0 ? z[0] / flat : 0, hz = flat > 0 ? z[2] / flat : 0;
    float dx = target[0] - p[0], dz = target[1] - p[2];
    float f = dx * hx + dz * hz; // negative: ahead, the bike faces -Z
    float l = dx * hz - dz * hx; // positive: to the bike's right
    float mass = slot->total_mass;
    float max_force = 320 * mass;
    int ahead = f < 0 && -0.25f * f > std::fabs(l);
    // Ahead means within a slope of 1 in 4 of the heading. The force fades with the offset and
    // meets full strength at the edge of that cone: f = -10 and l = 2 give 0.8 of it.
    if (ahead) max_force = 320 * mass * std::fabs(4 * l / f);
    static const float up[3] = {0, 1, 0};
    frame_angular_motor(slot, up, l >= 0 ? -pi / 2 : pi / 2, max_force);
    if (ahead) return 1;
    // Lifted a little, the bike turns on the spot.
    if (slot->front_contact.depth != 0) dBodyAddForce(slot->bodies[BODY_FRONT_WHEEL], 0, mass * 32, 0);
    if (slot->rear_contact.depth != 0) dBodyAddForce(slot->bodies[BODY_REAR_WHEEL], 0, mass * 32, 0);
    return 0;
}

float upright_hold_force(const rider_slot* slot, float lean, float roll_rate, float speed)
{
    float a = std::fabs(lean);
    // P is the roll rate wanted to right the bike, opposite in sign to the lean and reduced in
    // proportion below pi/16. The push is made only while the actual rate falls short of P.
    float P = lean < 0 ? pi / 8 : -pi / 8;
    if (a < pi / 16) P *= a * 16 / pi;
    float E = 0;
    if (P > 0 && roll_rate < P) E = -400;
    if (P < 0 && roll_rate > P) E = 400;
    // Fading the push near upright avoids a jump when the lean changes sign: at pi/64 it is half,
    // 200.
    if (a < pi / 32) E *= a * 32 / pi;
    float max_speed = slot->max_dab_speed, limit = slot->roll_limit_angle;
    if (slot->controls.back_up < 0.125f || speed > 5) {
        // The faster the bike, the further it may lean before the hold
        // pushes at full strength; steering into the lean lets it go.
        float allowed;
        // The three cases join without a step at 15 (nearly) and at the maximum, where 1.25 * 2 pi
        // equals 5 pi / 2. At the lowest speeds the allowance drops toward 0, so a standing bike
        // is held at almost any lean.
        if (speed >= max_speed)
            allowed = 5 * pi / 2;
        else if (speed > 15)
            allowed = (clamp_to_range((speed * speed - 225) / (max_speed * max_speed - 225), 0, 1) * (2 * pi - limit) + limit) *
                      1.25f;
        else
            allowed = limit * 1.25f * (1 - std::pow(1 - clamp_to_range(speed * speed / (max_speed * max_speed), 0, 1), 32.0f));
        // Full strength is reached 0.25 rad beyond the allowed lean.
        float e9 = clamp_to_range(4 * (a - allowed), 0, 1);
        float sr = P >= 0 ? -slot->controls.steering : slot->controls.steering;
        // Within the allowed lean the push depends on steering alone: sr is positive when steering
        // and lean have the same sign, and 0.75 gives half strength. Past it, e9 takes over and
        // steering no longer matters.
        float fa = clamp_to_range((sr - 0.5f) * 2, 0, 1);
        E *= fa * (1 - e9) + e9;
    }
    if (speed > 5) E *= slot->steering_load;
    return E;
}

static void apply_upright_hold(rider_slot* slot, float lean, float speed)
{
    float E = upright_hold_force(slot, lean, frame_roll_rate(slot), speed);
    if (E == 0) return;
    dBodyID frame = slot->bodies[BODY_FRAME];
    float up[3];
    body_axis(frame, 1, up);
    // Tipped more than about 45 degrees, the frame is lifted straight up in world coordinates at a
    // point 4 above its origin. Otherwise the push goes along the frame's own X axis with an
    // eighth as lift: 400 sideways, 50 up.
    if (up[1] < 0.707f) {
        dBodyAddForceAtRelPos(frame, 0, std::fabs(E), 0, 0, 4, 0);
    } else {
        dBodyAddForceAtRelPos(frame, 0, std::fabs(E) / 8, 0, 0, 4, 0);
        dBodyAddRelForceAtRelPos(frame, E, 0, 0, 0, 4, 0);
    }
}

void dab_hold(rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID frame = slot->bodies[BODY_FRAME];
    float speed = body_speed(slot->bodies[BODY_FRAME]);
    float lean = body_lean_angle(frame);
    int airborne = slot->front_contact.depth == 0 || slot->rear_contact.depth == 0;
    if (slot->front_contact.depth == 0) {
        float centre[3];
        body_position(slot->bodies[BODY_RIDER], centre);
        // With the front wheel off the ground, the hold goes on only if the rider's body is near
        // enough to the ground.
        if (!sphere_touches_ground(race.ground, centre, 1 + row->rider_position[1])) return;
    }
    if (speed > slot->max_dab_speed) return;
    if (speed > 15 && (airborne || std::fabs(lean) < 3 * pi / 16)) return;
    // The pose rises by 8 per second, from 0 to 1 in an eighth of a second. Arcade riders get this
    // but none of the forces below.
    slot->controls.pose = std::fmin(1.0f, slot->controls.pose + 8 * (float)race.tic_length);
    if (slot->arcade) return;

    if (speed >= 5) {
        if (slot->rider_hit_timer == 0) apply_upright_hold(slot, lean, speed);
        return;
    }
    float a = std::fabs(lean);
    float target[2];
    // The target lookup comes last, so it runs only when the lean, race state and assist bit allow
    // turning.
    if (pi / 8 < a && a < 7 * pi / 20 && race.timing_gate_count > 0 && slot->gates_passed > 0 &&
        !rider_has_finished(slot) && slot->assists & ASSIST_AUTO_ALIGN && slot->controls.back_up <= 0.125f &&
        auto_align_target(slot, target)) {
        // While turning on the spot the bike is lifted at its wheels, and the upright push is left
        // out.
        if (!auto_align(slot, target)) return;
    }
    apply_upright_hold(slot, lean, speed);
}
