/*
 * Rebuilds a rider from recorded frames in one of two ways, chosen by its presence. Each call
 * looks up the two stored frames around a tic, makes a working frame from them, and hands all
 * three on: the working frame gives the pose, the outer two the velocity. At low presence the
 * bodies are put in place outright; above that the frame body is pushed by spring forces and the
 * recorded controls are fed to the simulation. The crash count in the slot carries over between
 * calls, so that entering and leaving a crash are each handled once.
 */
#include "bike/frame_replay.h"

#include <cmath>
#include <cstring>

#include <ode/ode.h>

#include "bike/bike_dynamics.h"
#include "bike/bike_info.h"
#include "bike/body_pose.h"
#include "bike/race_shared.h"
#include "bike/rider_body.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "bike/state_history.h"
#include "core/vecmath.h"
#include "terrain/height_queries.h"

static const float pi = 3.14159265358979323846f;

static int ring_before(int index)
{
    return (index + HISTORY_ENTRIES - 1) % HISTORY_ENTRIES;
}

static int ring_after(int index)
{
    return (index + 1) % HISTORY_ENTRIES;
}

// Walks back from the newest entry to the first one strictly below the tic, so a frame exactly on
// the tic comes out as the upper one. With tics 10, 14 and 18 stored, asking for 14 gives 10 and
// 14; asking for 20 gives 14 and 18, from which the caller extrapolates. On a return of 0 neither
// output is written.
int find_frames_around_tic(int slot_index, int32_t tic, int* lower, int* upper)
{
    if (slot_index < 0 || slot_index >= RIDER_SLOTS) return 0;
    const state_history& h = state_histories[slot_index];
    int newest = h.newest;
    if (newest < 0 || newest >= HISTORY_ENTRIES || h.tics[newest] == -1) return 0;
    if (tic < 0) tic = 0;
    if (h.tics[newest] < tic) {
        int before = ring_before(newest);
        *lower = h.tics[before] == -1 ? newest : before;
        *upper = newest;
        return 1;
    }
    int oldest = newest;
    for (int k = 0; k < HISTORY_ENTRIES; k++) {
        int i = (newest - k + HISTORY_ENTRIES) % HISTORY_ENTRIES;
        // A tic of -1 marks an unused entry, so the stored run ends here.
        if (h.tics[i] == -1) break;
        if (h.tics[i] < tic) {
            *lower = i;
            *upper = ring_after(i);
            return 1;
        }
        oldest = i;
    }
    // Nothing stored below the tic: the oldest entry and the one after it.
    *lower = oldest;
    *upper = oldest == newest ? newest : ring_after(oldest);
    return 1;
}

void quat_blend(float a[4], const float b[4], float f)
{
    // q and -q are the same rotation. A negative dot product means the two lie on opposite sides,
    // and blending them as they are would go the long way round, so a is negated first.
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    if (dot < 0)
        for (int i = 0; i < 4; i++) a[i] = -a[i];
    for (int i = 0; i < 4; i++) a[i] += f * (b[i] - a[i]);
    float length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]);
    if (length > 0)
        for (int i = 0; i < 4; i++) a[i] /= length;
}

void lerp_position24(uint8_t out[3], const uint8_t p[3], const uint8_t q[3], float f)
{
    // In double, so that f = 0 and f = 1 give back the stored values exactly.
    double a = read_field24(p) / 16777215.0, b = read_field24(q) / 16777215.0;
    double x = a + f * (b - a);
    // Written as !(x > 0) so that a NaN also becomes 0. With f above 1 the position can run past
    // the range of the field, and it then stops at the edge instead of wrapping.
    x = !(x > 0) ? 0 : x > 1 ? 1 : x;
    write_field24(out, (uint32_t)std::floor(x * 16777215 + 0.5));
}

static float lerp_unit(float a, float b, float f)
{
    return clampf(a + f * (b - a), 0, 1);
}

void lerp_byte(uint8_t* out, uint8_t p, uint8_t q, float f)
{
    *out = (uint8_t)quantise(lerp_unit(p / 255.0f, q / 255.0f, f) * 255, 255);
}

void lerp_angle_byte(uint8_t* out, uint8_t p, uint8_t q, float f)
{
    float a = p / 255.0f, b = q / 255.0f;
    // Bytes wrap once a revolution. From 240 to 5 the first case makes a -15/255 against b =
    // 5/255, so halfway is -5/255, which the wrap below turns into 250. A step back of up to 1/8
    // turn stays a step back, and the second case keeps it so across the wrap, as from 5 to 250.
    if (a - 0.125f > b)
        a -= 1;
    else if (b > a + 0.875f)
        b -= 1;
    float c = a + f * (b - a);
    if (c < 0) c += 1;
    *out = (uint8_t)quantise(clampf(c, 0, 1) * 255, 255);
}

void lerp_field16(uint8_t out[2], const uint8_t p[2], const uint8_t q[2], float f)
{
    float x = lerp_unit(read_field16(p) / 65535.0f, read_field16(q) / 65535.0f, f);
    write_field16(out, quantise(x * 65535, 65535));
}

static void blend_orientation(uint8_t* out, const uint8_t* a, const uint8_t* b, int offset, float f)
{
    float qa[4], qb[4];
    frame_body_quaternion(a, offset, qa);
    frame_body_quaternion(b, offset, qb);
    quat_blend(qa, qb, f);
    for (int i = 0; i < 4; i++) write_field16(out + offset + 2 * i, encode_quaternion_component(qa[i]));
}

void interpolate_rider_frames(const uint8_t* a, const uint8_t* b, float f, uint8_t out[RIDER_FRAME_BYTES])
{
    for (int i = 0; i < 3; i++) lerp_position24(out + 3 * i, a + 3 * i, b + 3 * i, f);
    // Only the position is carried on past the newer frame.
    f = std::fmin(f, 1.0f);
    blend_orientation(out, a, b, FRAME_ORIENTATION, f);
    for (int i = FRAME_STEERING; i <= FRAME_FORK; i++) lerp_byte(&out[i], a[i], b[i], f);
    for (int i = 0; i < 3; i++) {
        int at = FRAME_RIDER_OFFSET + 2 * i;
        lerp_field16(out + at, a + at, b + at, f);
    }
    blend_orientation(out, a, b, FRAME_RIDER_ORIENTATION, f);
    lerp_angle_byte(&out[FRAME_FRONT_AXLE], a[FRAME_FRONT_AXLE], b[FRAME_FRONT_AXLE], f);
    lerp_angle_byte(&out[FRAME_REAR_AXLE], a[FRAME_REAR_AXLE], b[FRAME_REAR_AXLE], f);
    // The state byte packs gear, level and flags, which have no meaningful halfway value, so the
    // older frame's byte holds for the whole interval.
    out[FRAME_STATE] = a[FRAME_STATE];
    lerp_field16(out + FRAME_RPM, a + FRAME_RPM, b + FRAME_RPM, f);
    out[FRAME_SWINGARM] &= (uint8_t)~SWINGARM_ENCODED_BIT;
}

static float tic_length()
{
    return (float)race.tic_length;
}

// The feet where they stand and the rider body's velocity at each become
// the anchors the crash pose pulls them toward.
static void take_crash_anchors(rider_slot* slot)
{
    // The count is zeroed only around foot_targets, so that the feet are worked out as for a rider
    // who is not crashing, and is then put back.
    int crash_tics = slot->crash_tics;
    slot->crash_tics = 0;
    foot_targets(slot, slot->crash_anchors[0], nullptr, slot->crash_anchors[2], nullptr);
    slot->crash_tics = crash_tics;
    dBodyID rider = slot->bodies[BODY_RIDER];
    // The anchors go in pairs: a foot's point at 0 and 2, the velocity there at 1 and 3.
    body_point_velocity(rider, slot->crash_anchors[0], slot->crash_anchors[1]);
    body_point_velocity(rider, slot->crash_anchors[2], slot->crash_anchors[3]);
}

// The ghost's tyre may not sink into the ground: the whole bike is lifted
// until the lowest point of the rear tyre is on it.
static void hold_above_ground(rider_slot* slot)
{
    if (!race.ground) return;
    const bike_info* row = rider_get_bike_info(slot);
    dVector3 v;
    // The offset is taken along the frame's down axis, since the wheel body's own axes turn as it
    // rolls.
    dBodyVectorToWorld(slot->bodies[BODY_FRAME], 0, -row->rear_wheel.tyre_major_radius, 0, v);
    const dReal* wheel = dBodyGetPosition(slot->bodies[BODY_REAR_WHEEL]);
    float bottom = (float)(wheel[1] + v[1]);
    float ground = terrain_height(race.ground, (float)(wheel[0] + v[0]), (float)(wheel[2] + v[2]));
    if (ground > bottom) {
        float lift = ground - bottom;
        // Every body gets the same lift, which keeps the pose intact.
        for (dBodyID body : slot->bodies) {
            const dReal* p = dBodyGetPosition(body);
            dBodySetPosition(body, p[0], p[1] + lift, p[2]);
        }
    }
}

static void apply_ghost(rider_slot* slot, const uint8_t* current, const uint8_t* a, const uint8_t* b, int tics,
                        int version, const uint8_t* state_source)
{
    // Read before the decoding below, which can change crash_tics; the comparison further down
    // needs the value from the previous call.
    const int was_crashed = slot->crash_tics > 0;
    // Frames a and b are decoded onto the real bodies just to learn where each body stands in
    // them. The first set is copied out because ODE returns pointers into the body itself, which
    // the next decode overwrites. Frame `current` has to come last, as its pose is the one that
    // stays.
    decode_rider_frame(slot, a, version);
    dVector3 positions[RIDER_BODIES];
    double orientations[RIDER_BODIES][4];
    for (int i = 0; i < RIDER_BODIES; i++) {
        memcpy(positions[i], dBodyGetPosition(slot->bodies[i]), sizeof positions[i]);
        const dReal* q = dBodyGetQuaternion(slot->bodies[i]);
        for (int k = 0; k < 4; k++) orientations[i][k] = q[k];
    }
    decode_rider_frame(slot, b, version);
    int n = tics > 1 ? tics : 1;
    double span = n * race.tic_length;
    for (int i = 0; i < RIDER_BODIES; i++) {
        dBodyID body = slot->bodies[i];
        const dReal* p = dBodyGetPosition(body);
        dBodySetLinearVel(body, (p[0] - positions[i][0]) / span, (p[1] - positions[i][1]) / span,
                          (p[2] - positions[i][2]) / span);
        const dReal* q = dBodyGetQuaternion(body);
        double qb[4] = {q[0], q[1], q[2], q[3]};
        float w[3];
        orientation_step_velocity(w, orientations[i], qb);
        // The step function is given no time span, so its result counts the whole turn as made in
        // one tic; dividing by n spreads it over the tics between the frames.
        dBodySetAngularVel(body, w[0] / n, w[1] / n, w[2] / n);
    }
    decode_rider_frame(slot, current, version);
    hold_above_ground(slot);
    // Taken only on the change into a crash, and after the lift, so that the anchors match the
    // final pose.
    if (!was_crashed && slot->crash_tics > 0) take_crash_anchors(slot);
    int state = state_source[FRAME_STATE];
    if ((state & STATE_GEAR_MASK) == STATE_CRASHED || (state & STATE_POSE))
        slot->controls.pose = std::fmin(1.0f, slot->controls.pose + 8 * tic_length());
}

// A vector held to a length of at most `limit`.
static void limit_length(float v[3], float limit)
{
    float length = vec_length(v);
    if (length > limit) vec_scale(v, limit / length, v);
}

static void apply_solid(rider_slot* slot, const uint8_t* current, const uint8_t* a, const uint8_t* b, int tics)
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID frame = slot->bodies[BODY_FRAME];
    float h = tic_length();

    // Spring k and damping c grow as presence falls, and the ranges join without a jump. At 0.6, s
    // is 0.6, giving k = 3000 and c = 300; at 0.5 they are 5000 and 500; at 0.3, s is 0.4 and k =
    // 23000. Above 0.75 the bike gets no pull at all.
    float p = slot->presence, k, c;
    if (p > 0.75f) {
        k = c = 0;
    } else if (p > 0.5f) {
        float s = clampf(4 * (0.75f - p), 0, 1);
        k = 5000 * s;
        c = 500 * s;
    } else {
        float s = clampf(2 * (0.5f - p), 0, 1);
        k = 5000 + 45000 * s;
        c = 500;
    }

    // Pulled toward the frame's pose, damped toward the frames' velocity.
    float target[3], from[3], to[3], position[3], velocity[3];
    frame_body_position(current, target);
    frame_body_position(a, from);
    frame_body_position(b, to);
    body_position(frame, position);
    body_velocity(frame, velocity);
    float span = (tics > 1 ? tics : 1) * h;
    float force[3];
    for (int i = 0; i < 3; i++) force[i] = k * (target[i] - position[i]) - c * (velocity[i] - (to[i] - from[i]) / span);
    // The cap keeps a distant target from flinging the bike: at k = 5000 with matching velocity it
    // is reached half a unit away.
    limit_length(force, 2500);
    dBodyAddForce(frame, force[0], force[1], force[2]);

    float tq[4];
    frame_body_quaternion(current, FRAME_ORIENTATION, tq);
    const dReal* q = dBodyGetQuaternion(frame);
    double own[4] = {q[0], q[1], q[2], q[3]}, wanted[4] = {tq[0], tq[1], tq[2], tq[3]};
    float w[3], spin[3], torque[3];
    orientation_step_velocity(w, own, wanted);
    const dReal* av = dBodyGetAngularVel(frame);
    for (int i = 0; i < 3; i++) spin[i] = (float)av[i];
    // h * w turns the one-tic velocity back into the angle still to go. Unlike the force, the
    // damping works against the whole spin, not the difference from the recorded one.
    for (int i = 0; i < 3; i++) torque[i] = k * h * w[i] - c * spin[i];
    limit_length(torque, 2500);
    dBodyAddTorque(frame, torque[0], torque[1], torque[2]);

    dJointID head = slot->joints[JOINT_STEERING_HEAD];
    // The byte spans -pi/4 to pi/4. Adding the hinge rate to the angle compares the target with
    // where the head would be a second later, which damps the steering. With the head still at 0,
    // byte 255 asks for 0.785 / 4, about 0.2.
    float steering = current[FRAME_STEERING] / 255.0f * (pi / 2) - pi / 4;
    float turned = (float)(dJointGetHingeAngle(head) + dJointGetHingeAngleRate(head));
    rider_set_steering(slot, clampf((steering - turned) / 4, -1, 1));

    int state = current[FRAME_STATE], level = state >> STATE_LEVEL_SHIFT;
    if ((state & STATE_GEAR_MASK) == STATE_CRASHED) {
        // Must run before crash_tics is set below, as 0 here means this is the first crashed
        // frame.
        if (slot->crash_tics == 0) take_crash_anchors(slot);
        // Attaching the joint to no bodies takes it out of action, which lets the rider come off
        // the bike.
        if (slot->joints[JOINT_RIDER]) dJointAttach(slot->joints[JOINT_RIDER], nullptr, nullptr);
        // In a crash the level bits carry the crash count in coarse steps: 0 gives 1, 7 gives 60
        // and 15 gives 128. The added 1 keeps the count above 0, so the rider still counts as
        // crashed.
        slot->crash_tics = level * 127 / 15 + 1;
        rider_set_throttle(slot, 0);
        rider_set_dab(slot, 0);
    } else {
        if (slot->crash_tics != 0)
            reseat_rider_in_place(slot);
        slot->crash_tics = 0;
        slot->gear = state_byte_gear(slot, state & STATE_GEAR_MASK);
        rider_set_throttle(slot, std::fmin(1.0f, level / 15.0f));
        rider_set_dab(slot, (state & STATE_POSE) ? 1.0f : 0.0f);
    }

    // Lean from where the frame has the rider sit against the seat.
    float o[3];
    // Each 16-bit field spans -16 to 16 along the world axes. The dot products with the second and
    // third columns of R below bring the offset into the bike's own axes.
    for (int i = 0; i < 3; i++) o[i] = read_field16(current + FRAME_RIDER_OFFSET + 2 * i) / 65535.0f * 32 - 16;
    dQuaternion dq = {tq[0], tq[1], tq[2], tq[3]};
    // Components decoded from 16 bits are not exactly of unit length, and dQtoR needs a unit
    // quaternion for a pure rotation.
    dNormalize4(dq);
    dMatrix3 R;
    dQtoR(dq, R);
    float ly = (float)(R[1] * o[0] + R[5] * o[1] + R[9] * o[2]);
    float lz = (float)(R[2] * o[0] + R[6] * o[1] + R[10] * o[2]);
    float dab = slot->controls.dab;
    // Lean is the drop below the resting height, weighted from 1/2 without dab to 1 at full dab,
    // plus the shift along the bike's z axis. A rider 0.2 low and 0.1 further along z gives 0.1 +
    // 0.1 = 0.2 without dab.
    float lean = (row->rider_position[1] - row->frame_position[1] - ly) * (1 + dab) / 2 -
                 (row->rider_position[2] - row->frame_position[2] - lz);
    rider_set_lean(slot, rider_is_crashed(slot) ? 0 : clampf(lean, -1, 1));

    // The field spans 0 to 32768 rpm, and pi / 30 turns that into radians per second: 20000 is
    // about 10000 rpm, or 1047 rad/s.
    slot->engine_speed = read_field16(current + FRAME_RPM) / 65535.0f * 32768 * pi / 30;
}

void apply_rider_frames(rider_slot* slot, const uint8_t* current, const uint8_t* a, const uint8_t* b, int tics,
                        int version)
{
    if (slot->presence <= 0.25f) {
        const uint8_t* state_source = current;
        // Declared outside the branch because state_source may point into it until apply_ghost
        // returns. The ghost still decodes the frames in their stored form; only the state byte is
        // read from the long one.
        uint8_t expanded[RIDER_FRAME_BYTES];
        if (version == SHORT_FRAME_VERSION) {
            expand_short_frame(slot, current, expanded);
            state_source = expanded;
        }
        apply_ghost(slot, current, a, b, tics, version, state_source);
        return;
    }
    // The solid path reads the long form; a short frame is expanded first
    // (its position bytes are the same in both forms).
    if (version == SHORT_FRAME_VERSION) {
        uint8_t expanded[RIDER_FRAME_BYTES];
        expand_short_frame(slot, current, expanded);
        apply_solid(slot, expanded, a, b, tics);
        return;
    }
    apply_solid(slot, current, a, b, tics);
}

int replay_rider_from_history(rider_slot* slot, int32_t t, int version)
{
    if (t < 0) t = 0;
    int lower, upper;
    if (!find_frames_around_tic(slot->slot, t, &lower, &upper)) return 0;
    const state_history& h = state_histories[slot->slot];
    int32_t tl = h.tics[lower], tu = h.tics[upper];
    const uint8_t* L = h.frames[lower];
    const uint8_t* U = h.frames[upper];
    // With a single frame, or none before t, the same frame is passed three times, so its velocity
    // comes out as zero. This also keeps the division below from having a zero span.
    if (tl == tu || tl >= t) {
        apply_rider_frames(slot, L, L, L, 1, version);
    } else if (t == tu) {
        apply_rider_frames(slot, U, L, U, tu - tl, version);
    } else {
        // Past the newest frame the motion goes on for 64 tics and then stands still. With frames
        // at 100 and 104 and t = 200, reach is 168 and f is 17.
        int32_t reach = t < tu + EXTRAPOLATION_TICS ? t : tu + EXTRAPOLATION_TICS;
        float f = (float)(reach - tl) / (float)(tu - tl);
        uint8_t working[RIDER_FRAME_BYTES];
        if (f == 0 || version == SHORT_FRAME_VERSION)
            memcpy(working, L, RIDER_FRAME_BYTES);
        else
            interpolate_rider_frames(L, U, f, working);
        apply_rider_frames(slot, working, L, U, tu - tl, version);
    }
    return 1;
}
