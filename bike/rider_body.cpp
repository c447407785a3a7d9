/*
 * Runs the rider's body on and off the bike, in feet and seconds with a gravity of 32. While
 * riding, update_rider_springs holds the body near the seat and update_crash tests for a fall.
 * rider_bail then detaches the joint and starts crash_tics, whose count-down takes crash_phase
 * through tumbling, ropes back to the seat, a step toward the peg and reseating. crash_anchors
 * carries the feet through this: left position and velocity, then right position and velocity.
 * foot_targets tells where the feet belong and update_feet moves them.
 */
#include "bike/rider_body.h"

#include <cmath>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/body_pose.h"
#include "bike/knockout_table.h"
#include "bike/object_contacts.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "bike/soft_contact.h"
#include "terrain/height_queries.h"
#include "core/vecmath.h"

static float tic_length()
{
    return (float)race.tic_length;
}

// The rider's weight as a multiple of a 150 lb rider's.
static float weight_factor(const bike_info* row)
{
    // A mass of 4.6875 gives exactly 1.
    return row->rider_mass * 32 / 150;
}

static void seat_offset(const bike_info* row, float offset[3])
{
    for (int i = 0; i < 3; i++) offset[i] = row->rider_position[i] - row->frame_position[i];
}

void body_place(dBodyID body, const float position[3])
{
    dMatrix3 identity;
    dRSetIdentity(identity);
    dBodySetPosition(body, position[0], position[1], position[2]);
    dBodySetRotation(body, identity);
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    // Forces gathered since the last step would otherwise still act on the body in its new place.
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
}

void reseat_rider(rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID frame = slot->bodies[BODY_FRAME], rider = slot->bodies[BODY_RIDER];
    float offset[3], seat[3];
    seat_offset(row, offset);
    body_point_world(frame, offset, seat);
    dBodySetPosition(rider, seat[0], seat[1], seat[2]);
    dBodySetRotation(rider, dBodyGetRotation(frame));
    // The joint keeps its anchor and axes on both bodies while detached.
    if (slot->joints[JOINT_RIDER]) dJointAttach(slot->joints[JOINT_RIDER], rider, frame);
}

void reseat_rider_in_place(rider_slot* slot)
{
    dBodyID rider = slot->bodies[BODY_RIDER];
    dVector3 position;
    dMatrix3 rotation;
    // Copies are needed because ODE hands out pointers into the body itself, which reseat_rider is
    // about to overwrite.
    memcpy(position, dBodyGetPosition(rider), sizeof position);
    memcpy(rotation, dBodyGetRotation(rider), sizeof rotation);
    reseat_rider(slot);
    dBodySetPosition(rider, position[0], position[1], position[2]);
    dBodySetRotation(rider, rotation);
}

void rider_bail(rider_slot* slot)
{
    if (slot->joints[JOINT_RIDER]) dJointAttach(slot->joints[JOINT_RIDER], nullptr, nullptr);
    // This has to come before crash_tics is set: with a positive count foot_targets would blend in
    // the old anchors instead of giving the feet's riding places.
    foot_targets(slot, slot->crash_anchors[0], nullptr, slot->crash_anchors[2], nullptr);
    dBodyID rider = slot->bodies[BODY_RIDER];
    body_point_velocity(rider, slot->crash_anchors[0], slot->crash_anchors[1]);
    body_point_velocity(rider, slot->crash_anchors[2], slot->crash_anchors[3]);
    // The table is read at 0 to 15, so from the sixteenth crash on the same entry serves, while
    // crash_count goes on growing.
    int count = slot->crash_count < 0 ? 0 : slot->crash_count > 15 ? 15 : slot->crash_count;
    // The 512 covers the way back, which crash_phase starts at 511; the table entry comes on top,
    // before it.
    slot->crash_tics = 512 + knockout_table[count];
    slot->crash_count += 1;
}

float rider_hardness(const rider_slot* slot)
{
    if (slot->land_tic < slot->fall_tic) return 1.5f;
    float h = tic_length();
    // Falls up to 0.559 s leave the result at 1.5, and those from about 0.685 s count in full.
    float fall = clampf(((slot->land_tic - slot->fall_tic) * h - 0.559f) * 7.9365087f, 0, 1);
    float since_landing = clampf(((race.current_tic - slot->land_tic) * h - 0.25f) * -8, 0, 1);
    // After a 1 s fall the result is 1.0 for the first 0.125 s on the ground, 1.25 at 24 tics
    // (0.1875 s) and 1.5 again from 0.25 s.
    return 1.5f - 0.5f * fall * since_landing;
}

static void bail_tests(rider_slot* slot)
{
    dBodyID frame = slot->bodies[BODY_FRAME], rider = slot->bodies[BODY_RIDER];
    float k = rider_hardness(slot);
    float position[3], v[3], seat_v[3];
    body_position(rider, position);
    body_velocity(rider, v);
    // The frame's velocity is taken at the rider's place, so the swing of a turning bike is not
    // mistaken for the rider leaving it.
    body_point_velocity(frame, position, seat_v);
    float relative[3] = {v[0] - seat_v[0], v[1] - seat_v[1], v[2] - seat_v[2]};
    float seat_limit = 31 * k;
    if (vec_dot(relative, relative) > seat_limit * seat_limit) rider_bail(slot);

    // The proper acceleration over the last four tics: what the rider feels.
    const float* old = slot->velocity_ring[((race.current_tic % 4) + 4) % 4];
    float span = 4 * tic_length();
    // In free fall the vertical change is -32, which the added 32 cancels: a falling rider feels
    // nothing, one at rest feels 32.
    float a[3] = {(v[0] - old[0]) / span, (v[1] - old[1]) / span + 32, (v[2] - old[2]) / span};
    float accel_limit = 1376 * k;
    // The crash_tics check keeps one tic from counting as two crashes when the speed test has
    // already thrown the rider.
    if (vec_dot(a, a) > accel_limit * accel_limit && slot->crash_tics <= 0) rider_bail(slot);
}

static void crash_phase(rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID frame = slot->bodies[BODY_FRAME], fork = slot->bodies[BODY_FORK_UPPER];
    dBodyID rider = slot->bodies[BODY_RIDER];
    float v[3];
    body_velocity(rider, v);
    // The speed is squared, so the limit is 2 ft/s. The arm limits and bike contacts in the other
    // branch act only from there up.
    if (vec_dot(v, v) < 4) {
        // The count-down waits until the rider lies nearly still.
        slot->crash_tics -= 1;
    } else {
        float arm = 0.875f * (row->upper_arm_length + row->forearm_length);
        for (int side = 0; side < 2; side++)
            distance_limit_contact(rider, row->shoulder_points[side], fork, row->grip_points[side], arm);
        // Until the ropes take over, the middle of the hips is also tied, at 8 ft, to a point 10
        // ft behind the grips.
        if (slot->crash_tics > 511) {
            float hip[3] = {0, row->hip_points[1][1], row->hip_points[1][2]};
            float bar[3] = {0, row->grip_points[1][1], row->grip_points[1][2] + 10};
            distance_limit_contact(rider, hip, fork, bar, 8);
        }
        if (slot->rider_shape) {
            // The tumbling rider must not pass through its own bike.
            float position[3], rotation[9];
            body_position(rider, position);
            body_rotation(rider, rotation);
            if (slot->frame_shape)
                body_shape_pair_contacts(slot->frame_shape, frame, slot->rider_shape, rider, position, rotation,
                                         CONTACT_JOINTS);
            if (slot->fork_upper_shape)
                body_shape_pair_contacts(slot->fork_upper_shape, fork, slot->rider_shape, rider, position, rotation,
                                         CONTACT_JOINTS);
        }
    }
    // The ropes measure about 5 ft at 511, 2.5 ft at 320 and 0 from 128 down.
    if (slot->crash_tics <= 511) {
        // Ropes from the seat that shorten from 5 ft to nothing and pull
        // the rider back onto the bike, upright.
        float length = clampf((slot->crash_tics - 128) / 384.0f, 0, 1) * 5;
        float seat[3];
        seat_offset(row, seat);
        // Three points that are not in line fix the rotation as well as the place, so as the ropes
        // reach 0 the rider also turns to match the frame.
        static const float rider_points[3][3] = {{0, 0, 0}, {-5, 10, 0}, {5, 10, 0}};
        for (const auto& p : rider_points) {
            float frame_point[3] = {seat[0] + p[0], seat[1] + p[1], seat[2] + p[2]};
            distance_limit_contact(frame, frame_point, rider, p, length);
        }
    }
    if (slot->crash_tics < 320) {
        // One foot steps up toward its peg.
        int side = body_lean_angle(frame) < 0 ? 0 : 1;
        float local[3] = {row->peg_points[side][0], row->peg_points[side][1] + 3, row->peg_points[side][2] + 1};
        float target[3];
        body_point_world(frame, local, target);
        float* foot = slot->crash_anchors[side * 2];
        float* velocity = slot->crash_anchors[side * 2 + 1];
        float step[3];
        // Together with the 4 below this gives 4 ft/s, or 128 times the distance within the last
        // 1/32 ft: from 1/64 ft away that is 2 ft/s, which one 1/128 s tic turns into exactly the
        // 1/64 ft left.
        for (int i = 0; i < 3; i++) step[i] = (target[i] - foot[i]) * 32;
        float length = std::sqrt(vec_dot(step, step));
        if (length > 1)
            for (float& s : step) s /= length;
        for (int i = 0; i < 3; i++) velocity[i] = step[i] * 4;
    }
    // Happens once per crash: the count drops by one at a time, and at 0 update_crash no longer
    // comes here.
    if (slot->crash_tics == 0) reseat_rider(slot);
}

void update_crash(rider_slot* slot)
{
    // Arcade slots skip the tests, but a crash that has already begun still runs.
    if (slot->crash_tics == 0 && !slot->arcade)
        bail_tests(slot);
    else if (slot->crash_tics > 0)
        crash_phase(slot);
}

void update_rider_springs(rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID frame = slot->bodies[BODY_FRAME], rider = slot->bodies[BODY_RIDER];
    float w = weight_factor(row);
    if (dJointID joint = slot->joints[JOINT_RIDER]) {
        // ERP 0 takes the spring out of the suspension and leaves a damper, whose CFM is one over
        // its coefficient: 1/35 at weight 1 and damping 1. The 5 keeps some damping when the
        // slot's value is 0.
        dJointSetHinge2Param(joint, dParamSuspensionERP, 0);
        dJointSetHinge2Param(joint, dParamSuspensionCFM, 1 / (w * (30 * slot->fore_aft_damping + 5)));
    }
    float offset[3], seat[3], position[3];
    seat_offset(row, offset);
    body_point_world(frame, offset, seat);
    body_position(rider, position);
    float d[3] = {seat[0] - position[0], seat[1] - position[1], seat[2] - position[2]};
    if (vec_dot(d, d) < 1.0f / 1024) return;
    float Z[3], Y[3];
    body_axis(frame, 2, Z);
    body_axis(frame, 1, Y);
    // J is positive with the rider ahead of the seat, E with the rider below it.
    float J = vec_dot(Z, d), E = vec_dot(Y, d);
    float dab = slot->controls.dab, lean = slot->controls.lean;

    // Fore and aft: the target follows the vertical offset (half of it at
    // dab 0, all of it at dab 1), shifted by the lean channel.
    float target = clampf((1 + dab) / 2 * E - lean, -0.75f, 0.75f);
    float e = J - target;
    float kp = (std::fabs(e) * 100 + 600 * slot->fore_aft_spring) * w, kd = 0;
    // Past 0.75 ft either way the spring turns into a stiff, damped stop.
    if (J < -0.75f || J > 0.75f) kp = kd = 2500 * w;
    if (kp > 0) {
        // The depth passed on is never negative, so the sign of the error goes into the normal,
        // which then pushes the rider back toward the target.
        float normal[3] = {e >= 0 ? Z[0] : -Z[0], e >= 0 ? Z[1] : -Z[1], e >= 0 ? Z[2] : -Z[2]};
        make_contact_joint(position, normal, std::fabs(e), 0, kp, kd, CONTACT_SOFT, nullptr, rider, frame);
    }

    // Vertical: dab lowers the target by up to half a foot.
    float F = E + 0.125f - dab / 2;
    // F is 0 with the rider 1/8 ft above the seat at dab 0 and 3/8 ft below it at dab 1.
    kp = 400 * slot->vertical_spring * w;
    kd = 100 * slot->vertical_damping * w;
    if (E > 0.5f || E < -0.75f) kp = kd = 2500 * w;
    if (kp + kd > 0) {
        float normal[3] = {F >= 0 ? Y[0] : -Y[0], F >= 0 ? Y[1] : -Y[1], F >= 0 ? Y[2] : -Y[2]};
        make_contact_joint(position, normal, std::fabs(F), 0, kp, kd, CONTACT_SOFT, nullptr, rider, frame);
    }
}

void raise_crash_pose(rider_slot* slot)
{
    // At 1/128 s tics this adds 1/16 per call, twice what update_feet takes off, so with both
    // running each tic the pose still climbs.
    if (slot->crash_tics > 0) slot->controls.pose = std::fmin(1.0f, slot->controls.pose + 8 * tic_length());
}

static float ground_height(float x, float z)
{
    return terrain_height(race.ground, x, z);
}

// left and right may point at crash_anchors only while crash_tics is 0 or less: the crash part at
// the end reads the anchors after both outputs have been written.
void foot_targets(const rider_slot* slot, float left[3], float* left_weight, float right[3], float* right_weight)
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID frame = slot->bodies[BODY_FRAME], rider = slot->bodies[BODY_RIDER];
    int crash = slot->crash_tics;
    float pose = slot->controls.pose;

    // In a crash the feet leave the pegs: out, up and back.
    float c = crash > 0 ? (crash < 128 ? crash : 128) / 128.0f : 0;
    // From 128 tics up the feet are 0.5 ft out, 1.75 up and 1 back; at 64 tics they are 0 out,
    // 1.75 up and 2/3 back.
    float o = clampf(2 * c - 1, 0, 1) * 0.5f, m = clampf(2 * c, 0, 1) * 1.75f, z = clampf(4 * c / 3, 0, 1);
    const float* peg = row->peg_points[0];
    float local[3] = {peg[0] - o, peg[1] + m, peg[2] + z};
    body_point_world(frame, local, left);
    peg = row->peg_points[1];
    float local_right[3] = {peg[0] + o, peg[1] + m, peg[2] + z};
    body_point_world(frame, local_right, right);
    float wl = pose, wr = pose;

    if (pose != 0 && crash <= 127) {
        // Feet down beside the hips, reaching forward with speed.
        float lean = body_lean_angle(frame);
        float L = clampf(std::fabs(lean) * 4 / (float)M_PI, 0, 1);
        float Z[3], v[3];
        body_axis(frame, 2, Z);
        body_velocity(frame, v);
        // At a lean of 45 degrees or more (L = 1) the foot goes 0.625 ft behind the hip at a
        // standstill, level with it at 3 ft/s and 2.5 ft ahead from 15 ft/s.
        float V = (clampf(-vec_dot(v, Z) / 15, 0, 1) * 1.25f - 0.25f) * 2.5f * L;
        float flat[3] = {Z[0], 0, Z[2]};
        float flat_length = std::sqrt(vec_dot(flat, flat));
        if (flat_length > 0)
            for (float& f : flat) f /= flat_length;
        float lh[3], rh[3];
        body_point_world(rider, row->hip_points[0], lh);
        body_point_world(rider, row->hip_points[1], rh);
        if (lean > -0.1f) {
            float g[3];
            // Half a hip width outside the hip when the bike is upright, in line with it at L = 1.
            for (int i = 0; i < 3; i++) g[i] = lh[i] + (rh[i] - lh[i]) * (L - 1) / 2 - V * flat[i];
            g[1] = ground_height(g[0], g[2]) + 0.125f;
            // Above a lean of -0.1 the clamp is already 1 (0.4 * 2.5), so the weight comes to pose
            // itself.
            wl = 1 - (1 - pose) * clampf((0.5f + lean) * 2.5f, 0, 1);
            for (int i = 0; i < 3; i++) left[i] += (g[i] - left[i]) * wl;
        }
        if (lean < 0.1f) {
            float g[3];
            for (int i = 0; i < 3; i++) g[i] = rh[i] + (rh[i] - lh[i]) * (1 - L) / 2 - V * flat[i];
            g[1] = ground_height(g[0], g[2]) + 0.125f;
            wr = 1 - (1 - pose) * clampf((0.5f - lean) * 2.5f, 0, 1);
            for (int i = 0; i < 3; i++) right[i] += (g[i] - right[i]) * wr;
        }
    }
    if (crash >= 1) {
        // From 128 tics up the feet are wholly at the anchors, at 96 halfway, and from 64 down
        // only 1/128 of the way, so they are back at their riding targets before the rider is
        // reseated.
        float f = clampf(2.0f * crash - 128, 1, 128) / 128;
        for (int i = 0; i < 3; i++) {
            left[i] += (slot->crash_anchors[0][i] - left[i]) * f;
            right[i] += (slot->crash_anchors[2][i] - right[i]) * f;
        }
        wl = wr = 1;
    }
    if (left_weight) *left_weight = wl;
    if (right_weight) *right_weight = wr;
}

// Replaces the component of `velocity` along the unit `direction` by that
// of `reference`.
static void replace_component(float velocity[3], const float direction[3], const float reference[3])
{
    // With velocity (0, -5, 0), direction (0, -1, 0) and reference (0, -2, 0) the change is 2 - 5
    // = -3 and velocity becomes (0, -2, 0).
    float change = vec_dot(reference, direction) - vec_dot(velocity, direction);
    for (int i = 0; i < 3; i++) velocity[i] += change * direction[i];
}

static void free_foot(rider_slot* slot, int side, const float plane_normal[3], const float plane_point[3])
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID rider = slot->bodies[BODY_RIDER];
    float* foot = slot->crash_anchors[side * 2];
    float* velocity = slot->crash_anchors[side * 2 + 1];
    float h = tic_length();
    // The foot first moves by the velocity it was left with, which may be the step set by
    // crash_phase; gravity is added after.
    for (int i = 0; i < 3; i++) foot[i] += velocity[i] * h;
    velocity[1] -= 32 * h;
    float ground = ground_height(foot[0], foot[2]) + 0.25f;
    if (ground > foot[1]) {
        foot[1] = ground;
        velocity[0] = velocity[1] = velocity[2] = 0;
    } else {
        // Losing 1/16 of the speed per tic, against the 1/4 ft/s that gravity adds, holds a
        // falling foot to about 3.75 ft/s at 1/128 s tics.
        for (int i = 0; i < 3; i++) velocity[i] *= 0.9375f;
    }

    // The leg is only so long.
    float hip[3];
    body_point_world(rider, row->hip_points[side], hip);
    float reach = row->thigh_length + row->shin_length;
    float d[3] = {foot[0] - hip[0], foot[1] - hip[1], foot[2] - hip[2]};
    float distance = std::sqrt(vec_dot(d, d));
    if (distance > reach) {
        for (float& x : d) x /= distance;
        for (int i = 0; i < 3; i++) foot[i] = hip[i] + d[i] * reach;
        float hip_velocity[3];
        body_point_velocity(rider, hip, hip_velocity);
        // Along the leg the foot takes over the hip's speed, so it does not keep pulling away; its
        // motion across the leg stays.
        replace_component(velocity, d, hip_velocity);
    }

    // And it does not fold up past the hips.
    float above = (foot[0] - plane_point[0]) * plane_normal[0] + (foot[1] - plane_point[1]) * plane_normal[1] +
                  (foot[2] - plane_point[2]) * plane_normal[2];
    // At -0.5 the foot is moved 0.5 ft along the normal, back onto the plane, and then goes along
    // with the rider in that direction.
    if (above < 0) {
        for (int i = 0; i < 3; i++) foot[i] -= above * plane_normal[i];
        float there[3];
        body_point_velocity(rider, foot, there);
        replace_component(velocity, plane_normal, there);
    }
}

void update_feet(rider_slot* slot)
{
    slot->controls.pose = std::fmax(0.0f, slot->controls.pose - 4 * tic_length());
    dBodyID rider = slot->bodies[BODY_RIDER];
    if (slot->crash_tics <= 0) {
        // Refreshed on each call while riding, so the anchors hold current places and speeds.
        foot_targets(slot, slot->crash_anchors[0], nullptr, slot->crash_anchors[2], nullptr);
        body_point_velocity(rider, slot->crash_anchors[0], slot->crash_anchors[1]);
        body_point_velocity(rider, slot->crash_anchors[2], slot->crash_anchors[3]);
        return;
    }
    const bike_info* row = rider_get_bike_info(slot);
    float down[3], left_hip[3], plane_point[3];
    body_axis(slot->bodies[BODY_FRAME], 1, down);
    for (float& x : down) x = -x;
    body_point_world(rider, row->hip_points[0], left_hip);
    // The plane lies 1 ft from the left hip along the frame's down axis and serves both feet.
    for (int i = 0; i < 3; i++) plane_point[i] = left_hip[i] + down[i];
    free_foot(slot, 0, down, plane_point);
    free_foot(slot, 1, down, plane_point);
}
