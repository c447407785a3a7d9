/*
 * Turns the position and rate of the fork and swingarm joints into spring and damping forces,
 * applied through ODE joint motors. Both values go negative in compression, and a positive result
 * pushes toward extension. update_suspension_motors has to run before each world step, or the
 * motors keep the previous tic's limits. The readouts use the same joints but take damping from
 * the bike row, where the forces use the slot's own values.
 */
#include "bike/suspension.h"

#include <cmath>

#include "bike/bike_info.h"
#include "bike/rider_slot.h"
#include "core/vecmath.h"

float damping_force(float v, float compression, float slow_compression, float rebound, float slow_rebound)
{
    int compressing = v < 0;
    float c = compressing ? compression : rebound;
    float s = compressing ? slow_compression : slow_rebound;
    float m = c * std::fabs(v);
    // The upper bound of 8 m removes the slow value as the joint comes to rest, so a still damper
    // gives no force. With c 10, v -0.5 and s 100, m is 5 and the sum of 105 is cut to 40.
    float magnitude = clamp_to_range(m + s, m / 8, 8 * m);
    return compressing ? magnitude : -magnitude;
}

static void hermite(float u, float length, float p0, float p1, float m0, float m1, float* value, float* slope)
{
    // m0 and m1 are tangents per unit of u, so callers multiply their slopes by the piece's length
    // and the division below undoes it.
    float A = 3 * (p1 - p0) - m1 - 2 * m0;
    float B = m1 + m0 + 2 * (p0 - p1);
    *value = ((B * u + A) * u + m0) * u + p0;
    *slope = ((2 * A + 3 * B * u) * u + m0) / length;
}

void linkage_curve(const rider_slot* slot, float x, float* value, float* slope)
{
    const bike_info* row = rider_get_bike_info(slot);
    float b = row->linkage_breakpoint;
    // The breakpoint must be above 0, as x is divided by it. Both pieces share the mid value and
    // mid slope, so the curve has no step or kink there.
    if (x <= b) {
        hermite(x / b, b, 0, row->linkage_mid_value, row->linkage_slope_start * b, row->linkage_slope_mid * b, value,
                slope);
    } else {
        float length = 1 - b;
        hermite((x - b) / length, length, row->linkage_mid_value, row->linkage_full_value,
                row->linkage_slope_mid * length, row->linkage_slope_end * length, value, slope);
    }
}

// A fork compressed this far keeps this much air above its oil, which
// pushes back harder the more it is squeezed.
static const float air_spring_scale = 82.4616928100586f;

float fork_force(const rider_slot* slot, float x, float v)
{
    const bike_info* row = rider_get_bike_info(slot);
    float travel = row->fork_travel;
    float F = (slot->fork_preload - x) * slot->fork_spring_rate +
              damping_force(v, slot->fork_compression, slot->fork_slow_compression, slot->fork_rebound,
                            slot->fork_slow_rebound);
    float V = slot->fork_oil_level + travel;
    // The cap keeps V - d from falling below the oil level when the fork is pushed past its
    // travel. With oil level 0.5, travel 1 and x -0.5, the ratio is 1.5 and the air term about
    // 0.76 before scaling.
    float d = std::fmin(-x, travel);
    F += (std::pow(V / (V - d), 1.4f) - 1) * air_spring_scale;
    // The force fades out over the last 1/32 of travel, so the fork tops out
    // softly instead of banging on its stop.
    return F * clamp_to_range(-32 * x / travel, 0, 1);
}

float shock_torque(const rider_slot* slot, float a, float w)
{
    const bike_info* row = rider_get_bike_info(slot);
    float travel = row->swingarm_travel;
    float t = clamp_to_range(-a / travel, 0, 1);
    float value, slope;
    linkage_curve(slot, t, &value, &slope);
    // The slope works as a lever ratio twice: here on the hinge rate, and below on the shock's
    // force to give a torque.
    float damping = damping_force(w * slope, slot->shock_compression, slot->shock_slow_compression,
                                  slot->shock_rebound, slot->shock_slow_rebound);
    return clamp_to_range(-32 * a / travel, 0, 1) * slope * ((slot->shock_preload + value) * slot->shock_spring_rate + damping);
}

void update_suspension_motors(rider_slot* slot)
{
    dJointID fork = slot->joints[JOINT_FORK_SLIDER];
    float F = fork_force(slot, (float)dJointGetSliderPosition(fork), (float)dJointGetSliderPositionRate(fork));
    // A target rate beyond reach makes the motor push with its whole limit, so FMax acts as the
    // force. A negative F gets target 0 instead: it can slow the fork's extension but not drive it
    // into compression.
    dJointSetSliderParam(fork, dParamVel, F >= 0 ? 100 : 0);
    dJointSetSliderParam(fork, dParamFMax, std::fabs(F));

    dJointID swingarm = slot->joints[JOINT_SWINGARM];
    float T = shock_torque(slot, (float)dJointGetHingeAngle(swingarm), (float)dJointGetHingeAngleRate(swingarm));
    dJointSetHingeParam(swingarm, dParamVel, T >= 0 ? 100 : 0);
    dJointSetHingeParam(swingarm, dParamFMax, std::fabs(T));
}

// The damping sum at a rate and the slow part's share of it.
static float readout_damping(float speed, float compression, float slow_compression, float rebound,
                             float slow_rebound, float* slow_share)
{
    // This sum has no bounds, unlike damping_force. Speed -2 with compression 30 and slow value 40
    // gives 60 + 40 = 100 and a share of 0.4.
    float f, g;
    if (speed < 0) {
        f = std::fabs(speed) * compression;
        g = slow_compression;
    } else {
        f = speed * rebound;
        g = slow_rebound;
    }
    *slow_share = f + g != 0 ? g / (f + g) : 0;
    return f + g;
}

float fork_readout(const rider_slot* slot, float* travel, float* speed, float* slow_share)
{
    const bike_info* row = rider_get_bike_info(slot);
    dJointID fork = slot->joints[JOINT_FORK_SLIDER];
    *travel = (float)-dJointGetSliderPosition(fork) / row->fork_travel;
    *speed = (float)dJointGetSliderPositionRate(fork);
    return readout_damping(*speed, row->fork_compression_damping, row->fork_slow_compression_damping,
                           row->fork_rebound_damping, row->fork_slow_rebound_damping, slow_share);
}

float shock_readout(const rider_slot* slot, float* travel, float* speed, float* slow_share)
{
    const bike_info* row = rider_get_bike_info(slot);
    dJointID swingarm = slot->joints[JOINT_SWINGARM];
    *travel = clamp_to_range((float)-dJointGetHingeAngle(swingarm) / row->swingarm_travel, 0, 1);
    float value, slope;
    linkage_curve(slot, *travel, &value, &slope);
    *speed = (float)dJointGetHingeAngleRate(swingarm) * slope;
    return readout_damping(*speed, row->shock_compression_damping, row->shock_slow_compression_damping,
                           row->shock_rebound_damping, row->shock_slow_rebound_damping, slow_share);
}
