/*
 * Packs one rider's physics state into the fixed byte layout and puts it back. Encoding stores
 * whole poses for the frame body and the rider body alone; fork, swingarm and wheels are reduced
 * to joint angles and travel, and decoding rebuilds their poses from those values and the bike's
 * dimensions, each from the body it hangs on. Positions are fractions of the current terrain's
 * extent, so a frame decodes to the same place only on the terrain it was encoded on. Short frames
 * take the same path, their later fields first moved to the long layout.
 */
#include "bike/rider_frame.h"

#include <cmath>
#include <cstring>

#include <ode/ode.h>

#include "bike/bike_info.h"
#include "bike/race_shared.h"
#include "bike/rider_body.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "core/vecmath.h"
#include "terrain/terrain.h"

static const float pi = 3.14159265358979323846f;
static const uint32_t max24 = 16777215;
static const uint32_t max16 = 65535;
// 255 / (pi / 2), 255 / (2 pi), 65535 / 32 and 65535 / 32768 in single
// precision, as stored.
static const float steering_scale = 162.33803f;
static const float axle_scale = 40.584507f;
static const float offset_scale = 2047.96875f;
static const float rpm_scale = 1.9999695f;
// 30 / pi; decoding undoes it with pi / 30.
static const float rad_per_s_to_rpm = 9.549296585513721f;

int rider_frame_size(int version)
{
    if (version == SHORT_FRAME_VERSION) return SHORT_RIDER_FRAME_BYTES;
    if (version == LONG_FRAME_VERSION) return RIDER_FRAME_BYTES;
    return 0;
}

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters:
// bytes 34 12 (hex) read as 0x1234.
uint32_t read_field16(const uint8_t* p)
{
    return p[0] | (uint32_t)p[1] << 8;
}

uint32_t read_field24(const uint8_t* p)
{
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
}

void write_field16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void write_field24(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
}

uint32_t quantise(float v, uint32_t limit)
{
    // 2.4 becomes 2 and 2.5 becomes 3. A NaN fails the r > 0 test below and gives 0.
    float r = std::floor(v + 0.5f);
    // In single precision 16777215 + 0.5 rounds up to 16777216, which would
    // wrap a position at the far edge to 0: the top of the range holds.
    if (!(r > 0)) return 0;
    // Tested before the cast, since converting a float beyond uint32_t's range is undefined.
    if (r >= (float)limit) return limit;
    return (uint32_t)r;
}

// -1 stores 0 and 1 stores 65535. Zero has no exact code: 32767.5 rounds to 32768, which decodes
// to about 0.000015.
uint32_t encode_quaternion_component(float q)
{
    return quantise((clampf(q, -1, 1) + 1) * 32767.5f, max16);
}

float decode_quaternion_component(uint32_t v)
{
    return (float)v / 65535 * 2 - 1;
}

// 0 without a terrain: encoding then stores 0 and decoding returns 0 on all three axes.
static float terrain_extent()
{
    return race.ground ? race.ground->extent : 0;
}

static float terrain_floor()
{
    return race.ground ? race.ground->min_height : 0;
}

static uint32_t encode_frame_position(float v, float extent)
{
    // Without a terrain there is no range to store a position in.
    if (!(extent > 0)) return 0;
    // A position off the terrain is held at its edge. With an extent of 1024, 512 gives 8388607.5
    // and is stored as 8388608.
    return quantise(clampf(v, 0, extent) / extent * (float)max24, max24);
}

void frame_body_position(const uint8_t* frame, float position[3])
{
    float extent = terrain_extent();
    // The one extent scales height as well as x and z; only height is also measured from the
    // terrain's floor.
    for (int i = 0; i < 3; i++) position[i] = (float)read_field24(frame + FRAME_POSITION + 3 * i) / (float)max24 * extent;
    position[1] += terrain_floor();
}

void frame_body_quaternion(const uint8_t* frame, int offset, float q[4])
{
    for (int i = 0; i < 4; i++) q[i] = decode_quaternion_component(read_field16(frame + offset + 2 * i));
}

static void encode_quaternion(const dReal* q, uint8_t* out)
{
    for (int i = 0; i < 4; i++) write_field16(out + 2 * i, encode_quaternion_component((float)q[i]));
}

// Swingarm angle or fork position: 0 at full travel (or beyond), 255 at the
// top of the stroke (or above it).
static uint32_t encode_travel(float a, float travel)
{
    // A bike without travel stores 0. With a travel of 0.5, an angle of -0.125 leaves 0.375 of the
    // stroke: 191.25, stored as 191.
    if (!(travel > 0)) return 0;
    float v = a < -travel ? 0 : std::fmin(a, 0.0f) + travel;
    return quantise(v / travel * 255, 255);
}

static uint8_t encode_state_byte(const rider_slot* slot)
{
    if (slot->crash_tics > 0) {
        // Maps 1..128 tics left to 0..15, longer crashes holding at 15: 64 tics give 945 / 127 =
        // 7.
        int level = (15 * slot->crash_tics - 15) / 127;
        if (level > 15) level = 15;
        if (level < 0) level = 0;
        return (uint8_t)(STATE_CRASHED | level << STATE_LEVEL_SHIFT);
    }
    // Held to 6 because 7 in these bits is the crashed mark; a higher gear would decode as a
    // crash.
    int gear = slot->gear < 0 ? 0 : slot->gear > 6 ? 6 : slot->gear;
    int throttle = (int)(15 * slot->controls.throttle);
    throttle = throttle < 0 ? 0 : throttle > 15 ? 15 : throttle;
    return (uint8_t)(gear | (slot->controls.pose > 0 ? STATE_POSE : 0) | throttle << STATE_LEVEL_SHIFT);
}

void encode_rider_frame(const rider_slot* slot, uint8_t out[RIDER_FRAME_BYTES])
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID frame = slot->bodies[BODY_FRAME], rider = slot->bodies[BODY_RIDER];
    const dReal* p = dBodyGetPosition(frame);
    float extent = terrain_extent(), floor_y = terrain_floor();
    write_field24(out + 0, encode_frame_position((float)p[0], extent));
    write_field24(out + 3, encode_frame_position((float)p[1] - floor_y, extent));
    write_field24(out + 6, encode_frame_position((float)p[2], extent));
    encode_quaternion(dBodyGetQuaternion(frame), out + FRAME_ORIENTATION);

    float steering = (float)dJointGetHingeAngle(slot->joints[JOINT_STEERING_HEAD]);
    // The range is 45 degrees to either side, in steps of about 0.35 degrees; steering beyond it
    // is held at the end.
    out[FRAME_STEERING] = (uint8_t)quantise((clampf(steering, -pi / 4, pi / 4) + pi / 4) * steering_scale, 255);
    float swingarm = (float)dJointGetHingeAngle(slot->joints[JOINT_SWINGARM]);
    // Setting the mark costs the field its lowest bit: 190 is stored as 191, and 0 as 1.
    out[FRAME_SWINGARM] = (uint8_t)(encode_travel(swingarm, row->swingarm_travel) | SWINGARM_ENCODED_BIT);
    float fork = (float)dJointGetSliderPosition(slot->joints[JOINT_FORK_SLIDER]);
    out[FRAME_FORK] = (uint8_t)encode_travel(fork, row->fork_travel);

    const dReal* r = dBodyGetPosition(rider);
    for (int i = 0; i < 3; i++) {
        // The offset is along world axes, not the frame body's, and is held to 16 units each way.
        // decode_rider_frame adds it straight to the frame's position.
        float d = (float)(r[i] - p[i]);
        write_field16(out + FRAME_RIDER_OFFSET + 2 * i, quantise((clampf(d, -16, 16) + 16) * offset_scale, max16));
    }
    encode_quaternion(dBodyGetQuaternion(rider), out + FRAME_RIDER_ORIENTATION);

    float front = (float)dJointGetHingeAngle(slot->joints[JOINT_FRONT_AXLE]);
    float rear = (float)dJointGetHingeAngle(slot->joints[JOINT_REAR_AXLE]);
    // A full turn over 255 steps, about 1.4 degrees each, from -pi at 0 to pi at 255.
    out[FRAME_FRONT_AXLE] = (uint8_t)quantise((clampf(front, -pi, pi) + pi) * axle_scale, 255);
    out[FRAME_REAR_AXLE] = (uint8_t)quantise((clampf(rear, -pi, pi) + pi) * axle_scale, 255);
    out[FRAME_STATE] = encode_state_byte(slot);
    // Capped at 32768 rpm, in steps of about half an rpm: 6000 rpm is stored as 12000.
    float rpm = slot->engine_speed * rad_per_s_to_rpm;
    write_field16(out + FRAME_RPM, quantise(clampf(rpm, 0, 32768) * rpm_scale, max16));
}

static void set_pose(dBodyID body, const float position[3], const dMatrix3 rotation)
{
    dBodySetPosition(body, position[0], position[1], position[2]);
    dBodySetRotation(body, rotation);
}

static void relpoint(dBodyID body, const float local[3], float world[3])
{
    dVector3 w;
    // Uses the body's pose as it is now, so the body must already have been placed.
    dBodyGetRelPointPos(body, local[0], local[1], local[2], w);
    for (int i = 0; i < 3; i++) world[i] = (float)w[i];
}

// The rotation of `angle` about `axis` in the parent's frame, after the
// parent's own rotation.
static void turned_rotation(dBodyID parent, const float axis[3], float angle, dMatrix3 out)
{
    // The axis need not be of unit length: ODE normalises it, and takes a zero axis as no turn.
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, axis[0], axis[1], axis[2], angle);
    dMultiply0_333(out, dBodyGetRotation(parent), turn);
}

int state_byte_gear(const rider_slot* slot, int bits)
{
    const bike_info* row = rider_get_bike_info(slot);
    // Bits of 6 on a bike whose ratios end at fourth walk down to 4. Gear 0 ends the walk whatever
    // its ratio.
    int g = bits < 0 ? 0 : bits > BIKE_GEARS - 1 ? BIKE_GEARS - 1 : bits;
    while (g > 0 && !(row->gear_ratios[g] > 0)) g--;
    return g;
}

static void decode_state(rider_slot* slot, int state)
{
    int level = state >> STATE_LEVEL_SHIFT;
    if ((state & STATE_GEAR_MASK) == STATE_CRASHED) {
        // Attaching to no bodies takes the joint out of action, so it no longer holds the rider to
        // the bike.
        if (slot->joints[JOINT_RIDER]) dJointAttach(slot->joints[JOINT_RIDER], nullptr, nullptr);
        // The added 1 keeps crash_tics above 0 even at level 0, as 0 means not crashed. Level 7
        // gives 60, level 15 gives 128.
        slot->crash_tics = level * 127 / 15 + 1;
        rider_set_throttle(slot, 0);
        return;
    }
    // The slot was crashed but the frame is not, so the rider has to be put back on the seat. This
    // must be tested before crash_tics is cleared below.
    if (slot->crash_tics != 0) reseat_rider_in_place(slot);
    slot->crash_tics = 0;
    slot->gear = state_byte_gear(slot, state & STATE_GEAR_MASK);
    rider_set_throttle(slot, std::fmin(1.0f, level / 15.0f));
}

// The rider body's place on the seat at a seat byte, in the frame body's
// frame.
static void seat_point(const bike_info* row, int seat, float local[3])
{
    // Seat byte 0 is the slide's minimum and 255 its maximum.
    float slide = row->seat_slide_min + seat / 255.0f * (row->seat_slide_max - row->seat_slide_min);
    float direction[3];
    vec_copy(row->seat_slide_direction, direction);
    vec_normalize(direction);
    for (int i = 0; i < 3; i++) local[i] = row->rider_position[i] - row->frame_position[i] + slide * direction[i];
}

void expand_short_frame(const rider_slot* slot, const uint8_t* short_frame, uint8_t out[RIDER_FRAME_BYTES])
{
    // Both forms agree up to the rider fields: position, orientation, steering, swingarm and fork
    // are copied as they are.
    memcpy(out, short_frame, FRAME_RIDER_OFFSET);
    float local[3];
    seat_point(rider_get_bike_info(slot), short_frame[FRAME_SEAT], local);
    float q[4];
    frame_body_quaternion(short_frame, FRAME_ORIENTATION, q);
    dQuaternion dq = {q[0], q[1], q[2], q[3]};
    // The 16-bit components are not quite of unit length, and dQtoR would carry that error into
    // the matrix.
    dNormalize4(dq);
    dMatrix3 R;
    dQtoR(dq, R);
    for (int i = 0; i < 3; i++) {
        // Turned into world axes, as the long form stores it. ODE's matrix rows are four wide,
        // hence 4 * i.
        float d = (float)(R[4 * i] * local[0] + R[4 * i + 1] * local[1] + R[4 * i + 2] * local[2]);
        write_field16(out + FRAME_RIDER_OFFSET + 2 * i, quantise((clampf(d, -16, 16) + 16) * offset_scale, max16));
    }
    memcpy(out + FRAME_RIDER_ORIENTATION, short_frame + FRAME_ORIENTATION, 8);
    // The two axle bytes, the state and the rpm lie together in both forms, at 21..25 here and
    // 34..38 in the long form.
    memcpy(out + FRAME_FRONT_AXLE, short_frame + 21, 5);
}

// Bodies are placed outward from the frame body: each relpoint and turned_rotation reads the pose
// its parent was just given. A child placed before its parent would follow the parent's old pose.
void decode_rider_frame(rider_slot* slot, const uint8_t* frame_bytes, int version)
{
    const bike_info* row = rider_get_bike_info(slot);
    dBodyID* b = slot->bodies;
    const bool short_form = version == SHORT_FRAME_VERSION;

    float position[3], q[4];
    frame_body_position(frame_bytes, position);
    frame_body_quaternion(frame_bytes, FRAME_ORIENTATION, q);
    dQuaternion dq = {q[0], q[1], q[2], q[3]};
    dBodySetPosition(b[BODY_FRAME], position[0], position[1], position[2]);
    dBodySetQuaternion(b[BODY_FRAME], dq);

    float local[3], world[3];
    dMatrix3 R;
    // Fork upper: turned about the steering axis.
    vec_sub(row->fork_upper_position, row->frame_position, local);
    relpoint(b[BODY_FRAME], local, world);
    float steering_axis[3];
    // Points up the fork; only its direction counts. Byte 0 turns the fork to -45 degrees and 255
    // to 45.
    vec_sub(row->fork_upper_position, row->fork_lower_position, steering_axis);
    turned_rotation(b[BODY_FRAME], steering_axis, frame_bytes[FRAME_STEERING] / 255.0f * (pi / 2) - pi / 4, R);
    set_pose(b[BODY_FORK_UPPER], world, R);

    // Swingarm: turned about its pivot.
    float arm_angle = (frame_bytes[FRAME_SWINGARM] / 255.0f - 1) * row->swingarm_travel;
    // The body's centre swings about the pivot, so its offset from the pivot is turned first, then
    // added to the pivot in the frame's axes. Byte 255 is angle 0, byte 0 the full travel below
    // it.
    dMatrix3 arm;
    dRFromAxisAndAngle(arm, 1, 0, 0, arm_angle);
    float from_pivot[3];
    vec_sub(row->swingarm_position, row->swingarm_pivot, from_pivot);
    for (int i = 0; i < 3; i++)
        local[i] = row->swingarm_pivot[i] - row->frame_position[i] +
                   (float)(arm[4 * i] * from_pivot[0] + arm[4 * i + 1] * from_pivot[1] + arm[4 * i + 2] * from_pivot[2]);
    relpoint(b[BODY_FRAME], local, world);
    static const float x_axis[3] = {1, 0, 0};
    turned_rotation(b[BODY_FRAME], x_axis, arm_angle, R);
    set_pose(b[BODY_SWINGARM], world, R);

    // Fork lower: slid along the fork.
    float d[3];
    vec_sub(row->fork_lower_position, row->fork_upper_position, d);
    // Zero or negative: 255 leaves the fork at its full length and 0 draws the lower part up by
    // the whole travel, since d runs from upper to lower.
    float s = (frame_bytes[FRAME_FORK] / 255.0f - 1) * row->fork_travel;
    float length = vec_length(d);
    for (int i = 0; i < 3; i++) local[i] = d[i] + (length > 0 ? s * d[i] / length : 0);
    relpoint(b[BODY_FORK_UPPER], local, world);
    set_pose(b[BODY_FORK_LOWER], world, dBodyGetRotation(b[BODY_FORK_UPPER]));

    // Rider body.
    uint8_t expanded[RIDER_FRAME_BYTES];
    // The axle, state and rpm reads below use the long offsets, so for a short frame they must go
    // through the expanded copy.
    const uint8_t* long_frame = frame_bytes;
    if (short_form) {
        expand_short_frame(slot, frame_bytes, expanded);
        long_frame = expanded;
        // Placed from the seat byte itself rather than from the expanded offset, which has been
        // rounded to 16 bits.
        seat_point(row, frame_bytes[FRAME_SEAT], local);
        relpoint(b[BODY_FRAME], local, world);
        set_pose(b[BODY_RIDER], world, dBodyGetRotation(b[BODY_FRAME]));
    } else {
        for (int i = 0; i < 3; i++)
            world[i] = position[i] + (read_field16(frame_bytes + FRAME_RIDER_OFFSET + 2 * i) / 65535.0f * 32 - 16);
        frame_body_quaternion(frame_bytes, FRAME_RIDER_ORIENTATION, q);
        dQuaternion rq = {q[0], q[1], q[2], q[3]};
        dBodySetPosition(b[BODY_RIDER], world[0], world[1], world[2]);
        dBodySetQuaternion(b[BODY_RIDER], rq);
    }

    // Wheels, turned about their axles.
    static const float back_axis[3] = {-1, 0, 0};
    vec_sub(row->front_wheel.position, row->fork_lower_position, local);
    relpoint(b[BODY_FORK_LOWER], local, world);
    turned_rotation(b[BODY_FORK_LOWER], back_axis, long_frame[FRAME_FRONT_AXLE] / 255.0f * 2 * pi - pi, R);
    set_pose(b[BODY_FRONT_WHEEL], world, R);
    vec_sub(row->rear_wheel.position, row->swingarm_position, local);
    relpoint(b[BODY_SWINGARM], local, world);
    turned_rotation(b[BODY_SWINGARM], back_axis, long_frame[FRAME_REAR_AXLE] / 255.0f * 2 * pi - pi, R);
    set_pose(b[BODY_REAR_WHEEL], world, R);

    // Comes after the body poses are set, so that a reseat starts from the decoded poses and not
    // the previous ones.
    decode_state(slot, long_frame[FRAME_STATE]);
    slot->engine_speed = read_field16(long_frame + FRAME_RPM) / 65535.0f * 32768 * pi / 30;
}
