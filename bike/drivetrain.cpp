/*
 * Turns throttle, clutch and brake settings into torques on the bike's ODE bodies and joints.
 * engine_torque reads the torque curves at the current engine speed; driveline_step passes the
 * result through a spring and a slipping clutch, then moves engine_speed and engine_angle on in
 * the slot. Those two fields carry the driveline's state from tic to tic. auto_shift_step changes
 * the gear that drive_ratio reads.
 */
#include "bike/drivetrain.h"

#include <cmath>

#include "bike/bike_info.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "core/vecmath.h"

static const float pi = 3.14159265358979f;
static const float rad_per_s_to_rpm = 9.549296585513721f;

// The two stop-wheelies bits: no drive while the front wheel is up, and no
// front brake while the rear wheel is in the air.
static const int wheelie_torque_cut = 1 << ASSIST_STOP_WHEELIES_SHIFT;
static const int airborne_front_brake_release = 2 << ASSIST_STOP_WHEELIES_SHIFT;

static float squared(const float v[3])
{
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
}

float rider_engine_rpm(const rider_slot* slot)
{
    return slot->engine_speed * rad_per_s_to_rpm;
}

static float curve_at(const float* curve, int i, float fraction)
{
    int next = i + 1 > BIKE_TORQUE_POINTS - 1 ? BIKE_TORQUE_POINTS - 1 : i + 1;
    return curve[i] + (curve[next] - curve[i]) * fraction;
}

float engine_torque(const rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    // The curves have one point per 500 rpm: 750 rpm gives k = 1.5, halfway between points 1 and
    // 2. Speeds outside the table use its end points.
    float k = clamp_to_range(rider_engine_rpm(slot) * 0.002f, 0, BIKE_TORQUE_POINTS - 1);
    int i = (int)std::floor(k);
    float fraction = k - (float)i;
    float closed = curve_at(row->closed_throttle_torque, i, fraction);
    float open = curve_at(row->open_throttle_torque, i, fraction);
    float T = closed + (open - closed) * slot->controls.throttle;
    if (slot->assists & wheelie_torque_cut && slot->front_contact.depth == 0 && slot->rear_contact.depth != 0) {
        // Pitching up on the rear wheel: no drive until the nose comes down.
        dVector3 w;
        const dReal* world = dBodyGetAngularVel(slot->bodies[BODY_FRAME]);
        dBodyVectorFromWorld(slot->bodies[BODY_FRAME], world[0], world[1], world[2], w);
        // A nose already falling faster than 1/32 rad/s keeps its drive. The cap at 0 leaves
        // negative torque, engine braking, as it is.
        if (w[0] > -1.0 / 32) T = std::fmin(T, 0.0f);
    }
    return T;
}

float drive_ratio(const rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    return row->primary_ratio * row->gear_ratios[slot->gear] * slot->final_drive;
}

// Steps down past gears without a positive ratio, but takes gear 0 whatever its ratio. With gears
// 0 to 4 filled, a shift up from 4 asks for 5 and stays in 4.
static int highest_gear_up_to(const bike_info* row, int g)
{
    if (g > BIKE_GEARS - 1) g = BIKE_GEARS - 1;
    while (g >= 1 && !(row->gear_ratios[g] > 0)) g--;
    return g < 0 ? 0 : g;
}

void auto_shift_step(rider_slot* slot)
{
    if (race.current_tic % 32 != 0) return;
    if (!(dJointGetHingeAngle(slot->joints[JOINT_SWINGARM]) < -0.01)) return;
    if (slot->rear_contact.depth != 0 && squared(slot->rear_contact.point_velocity) > 4) return;
    const bike_info* row = rider_get_bike_info(slot);
    // Reckoned from the wheel and not from engine_speed, so a slipping clutch cannot cause a
    // shift.
    float wheel_rpm =
        drive_ratio(slot) * rad_per_s_to_rpm * (float)dJointGetHingeAngleRate(slot->joints[JOINT_REAR_AXLE]);
    if (wheel_rpm > row->shift_up_rpm)
        slot->gear = highest_gear_up_to(row, slot->gear + 1);
    else if (wheel_rpm < row->shift_down_rpm)
        slot->gear = slot->gear <= 1 ? 0 : highest_gear_up_to(row, slot->gear - 1);
}

// One turn is enough: both angles lie within -pi to pi. 3.0 against -3.0 differs by 6.0, which
// becomes about -0.28.
static float wrap_once(float a)
{
    if (a > pi) return a - 2 * pi;
    if (a < -pi) return a + 2 * pi;
    return a;
}

void driveline_step(rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    float h = (float)race.tic_length;
    float Te = engine_torque(slot);
    dJointID axle = slot->joints[JOINT_REAR_AXLE];
    float wheel_angle = (float)dJointGetHingeAngle(axle);
    float wheel_rate = (float)dJointGetHingeAngleRate(axle);
    float ratio = drive_ratio(slot);
    float rpm = rider_engine_rpm(slot);
    float w = wrap_once(slot->engine_angle - wheel_angle);

    // The automatic clutch slips at low engine speed, but only while the
    // engine drives: engine braking gets the whole clutch.
    float c = slot->controls.clutch;
    // The ramp gives 0.25 at 500 rpm above auto_clutch_rpms and 1 at 2,000 above; the minimum lets
    // the rider's own clutch open it further.
    if (rpm <= slot->auto_clutch_rpms + 2000)
        c = std::fmin(c, clamp_to_range((rpm - slot->auto_clutch_rpms) * 0.0005f, 0, 1));
    float T = clamp_to_range(row->driveline_damping * (slot->engine_speed - wheel_rate * ratio), -500, 500) +
              row->driveline_stiffness * w;
    if (T < 0) c = slot->controls.clutch;

    // The clutch limits the wind-up: pi/4 when fully engaged, none when open, where the engine's
    // angle just follows the wheel. T was reckoned from w before this limit, so a clipped angle
    // first shows in the next tic's spring.
    float slip = pi / 4 * c;
    if (w > slip) slot->engine_angle = wheel_angle + slip;
    if (w < -slip) slot->engine_angle = wheel_angle - slip;
    T = clamp_to_range(T, -1000000, 1000000) * c * c;

    dBodyAddRelTorque(slot->bodies[BODY_REAR_WHEEL], -T, 0, 0);
    dBodyAddRelTorque(slot->bodies[BODY_FRAME], T, 0, 0);

    // The engine feels the wheel torque divided by the reduction: T = 300 at ratio 10 takes 30, so
    // Te = 40 leaves 10 to speed it up.
    float acceleration = (-T / ratio + Te) / row->engine_inertia;
    slot->engine_speed += acceleration * h;
    float angle = slot->engine_angle + slot->engine_speed * h / ratio;
    while (angle > pi) angle -= 2 * pi;
    while (angle < -pi) angle += 2 * pi;
    slot->engine_angle = angle;
}

// Both cuts need the front tyre on the ground. In the air the full torque stands, even with
// antilock or the stop-wheelies release on.
float front_brake_torque(const rider_slot* slot)
{
    int front_touches = slot->front_contact.depth != 0, rear_touches = slot->rear_contact.depth != 0;
    int release_in_air = slot->assists & airborne_front_brake_release;
    float B = slot->controls.front_brake * slot->brake_torque;
    if (slot->assists & ASSIST_FRONT_ANTILOCK) {
        if (front_touches) {
            if (squared(slot->front_contact.point_velocity) > 4) B = 0;
            if (release_in_air && !rear_touches) B = 0;
        }
    } else if (release_in_air && front_touches && !rear_touches) {
        B = 0;
    }
    return B;
}

float rear_brake_torque(const rider_slot* slot)
{
    if (slot->assists & ASSIST_REAR_ANTILOCK && slot->rear_contact.depth != 0 &&
        squared(slot->rear_contact.point_velocity) > 4)
        return 0;
    return slot->controls.rear_brake * slot->rear_brake_torque;
}

void brakes_step(rider_slot* slot)
{
    dJointID front = slot->joints[JOINT_FRONT_AXLE], rear = slot->joints[JOINT_REAR_AXLE];
    // A motor with target speed 0 uses no more than its maximum force, so a brake can stop the
    // wheel but not drive it backwards.
    dJointSetHingeParam(front, dParamVel, 0);
    dJointSetHingeParam(front, dParamFMax, front_brake_torque(slot));
    dJointSetHingeParam(rear, dParamVel, 0);
    dJointSetHingeParam(rear, dParamFMax, rear_brake_torque(slot));
}
