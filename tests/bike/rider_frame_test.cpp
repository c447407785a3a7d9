// The packed rider frame: the stored value of every field for a bike at its
// start pose and at the edges of the ranges, the far-edge position, the
// crash state, round trips of a riding bike, and the short form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/frame_replay.h"
#include "bike/rider_controls.h"
#include "bike/rider_frame.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"

namespace {

const float pi = 3.14159265358979323846f;

float flat(int32_t, int32_t)
{
    return 0;
}

// A flat 256 ft field (level 5, 4 ft spacing) with one rider standing on it.
struct frame_fixture {
    // Members are built in this order and each needs the one before: the harness takes the
    // ground's terrain, the slot comes from the harness and the row from the slot. They are
    // destroyed in reverse, so the terrain outlives its users.
    ground_world ground{flat, 5, 4};
    driving_harness harness{ground.t};
    rider_slot* slot = harness.add_rider("kx250f(2007)", 0, 128, 128);
    const bike_info* row = rider_get_bike_info(slot);

    void encode(uint8_t* out) const { encode_rider_frame(slot, out); }
};

uint32_t field16(const uint8_t* f, int at)
{
    return read_field16(f + at);
}

TEST(RiderFrame, SizeByVersion)
{
    // Version 4 is the short form: 20 leading bytes shared with version 5, one seat byte and 5
    // trailing bytes make 26. A size of 0 marks a version that isn't supported.
    EXPECT_EQ(rider_frame_size(4), 26);
    EXPECT_EQ(rider_frame_size(5), 39);
    EXPECT_EQ(rider_frame_size(6), 0);
    EXPECT_EQ(rider_frame_size(3), 0);
}

TEST(RiderFrame, StartPoseEncodesTheMiddleOfEveryJointRange)
{
    frame_fixture f;
    uint8_t frame[RIDER_FRAME_BYTES];
    f.encode(frame);
    const dReal* p = dBodyGetPosition(f.slot->bodies[BODY_FRAME]);
    float extent = f.ground.t->extent;
    // The terrain's width is spread over 24 bits and rounded to the nearest step. On 256 ft a step
    // is about 0.000015 ft, and an x of 128 would store 8388608.
    EXPECT_EQ(read_field24(frame + 0), (uint32_t)std::floor((float)p[0] / extent * 16777215 + 0.5f));
    EXPECT_EQ(read_field24(frame + 6), (uint32_t)std::floor((float)p[2] / extent * 16777215 + 0.5f));
    // Identity orientation: w stores the top, x, y and z the middle.
    EXPECT_EQ(field16(frame, 9), 65535u);
    // A component c is stored as (c + 1) / 2 * 65535, rounded: 0 gives 32767.5, which rounds up to
    // 32768.
    for (int i = 1; i < 4; i++) EXPECT_EQ(field16(frame, 9 + 2 * i), 32768u);
    // The stored scales put a straight fork and unturned wheels just below
    // the middle: (pi/4) x 162.33803 and pi x 40.584507 are a hair under
    // 127.5 in single precision.
    EXPECT_EQ(frame[FRAME_STEERING], 127);
    EXPECT_EQ(frame[FRAME_SWINGARM], 255) << "top of the stroke, bit 0 set";
    EXPECT_EQ(frame[FRAME_FORK], 255);
    for (int i = 0; i < 3; i++) {
        // The offset covers -16 to 16 ft in 16 bits, and 65535 / 32 = 2047.96875 steps a foot. No
        // offset at all would store 32768.
        float d = f.row->rider_position[i] - f.row->frame_position[i];
        EXPECT_EQ(field16(frame, FRAME_RIDER_OFFSET + 2 * i), (uint32_t)std::floor((d + 16) * 2047.96875f + 0.5f));
    }
    EXPECT_EQ(frame[FRAME_FRONT_AXLE], 127);
    EXPECT_EQ(frame[FRAME_REAR_AXLE], 127);
    EXPECT_EQ(frame[FRAME_STATE], 0);
    EXPECT_EQ(field16(frame, FRAME_RPM), 0u);
}

TEST(RiderFrame, SteeringAtFullLockStoresTheEndsOfItsByte)
{
    frame_fixture f;
    uint8_t frame[RIDER_FRAME_BYTES];
    f.encode(frame);
    // The two ends of the range must come back exactly. 64, about -22.4 degrees, may come back one
    // off, since the angle is measured again from the posed bodies and can fall across a rounding
    // boundary.
    for (int stored : {0, 255, 64}) {
        frame[FRAME_STEERING] = (uint8_t)stored;
        decode_rider_frame(f.slot, frame, 5);
        // Read from the joint, so it tests where the decoder put the bodies and not just the byte.
        float angle = (float)dJointGetHingeAngle(f.slot->joints[JOINT_STEERING_HEAD]);
        EXPECT_NEAR(angle, stored / 255.0f * pi / 2 - pi / 4, 1e-4f);
        uint8_t again[RIDER_FRAME_BYTES];
        f.encode(again);
        EXPECT_NEAR(again[FRAME_STEERING], stored, stored == 64 ? 1 : 0);
    }
}

TEST(RiderFrame, PositionsOutsideTheTerrainClampToItsEdges)
{
    frame_fixture f;
    float extent = f.ground.t->extent;
    struct {
        float x;
        uint32_t stored;
        // Without the clamp, extent + 10 on 256 ft would be about 17.4 million, too big for three
        // bytes, and -3 would be negative.
        float decoded;
    } cases[] = {{-3, 0, 0}, {extent + 10, 16777215, extent}, {extent, 16777215, extent}};
    for (const auto& c : cases) {
        const dReal* p = dBodyGetPosition(f.slot->bodies[BODY_FRAME]);
        // translate_rider takes a distance, not a place, so the position is read afresh after each
        // case has moved the bike.
        translate_rider(f.slot, c.x - (float)p[0], 0, 0);
        uint8_t frame[RIDER_FRAME_BYTES];
        f.encode(frame);
        EXPECT_EQ(read_field24(frame), c.stored) << "x " << c.x;
        float position[3];
        frame_body_position(frame, position);
        EXPECT_FLOAT_EQ(position[0], c.decoded);
    }
}

TEST(RiderFrame, QuaternionComponentsAtTheirLimits)
{
    EXPECT_EQ(encode_quaternion_component(1), 65535u);
    EXPECT_EQ(encode_quaternion_component(-1), 0u);
    // A component pushed past 1 stays at the top instead of wrapping round to a small value.
    EXPECT_EQ(encode_quaternion_component(2), 65535u);
    EXPECT_EQ(decode_quaternion_component(65535), 1.0f);
    EXPECT_EQ(decode_quaternion_component(0), -1.0f);
    // Converting NaN to an integer is undefined in C++, so it needs a fixed result of its own.
    EXPECT_EQ(quantise(NAN, 255), 0u);
}

TEST(RiderFrame, StateByteAndRpm)
{
    frame_fixture f;
    struct {
        int crash_tics, gear;
        float throttle, pose, engine_speed;
        uint8_t state;
        // The low three bits hold the gear, bit 3 the pose and the high four the throttle in
        // fifteenths, rounded down: 0.5 * 15 = 7.5 stores 7. A 7 in the gear bits means crashed;
        // the high bits then come from crash_tics, and gear and throttle are not stored. Engine
        // speed is in radians a second, 9.549 rpm each, and the field counts half rpm: 10000
        // stores 20000, while 40000 is held at 65535.
        uint32_t rpm;
    } cases[] = {
        {0, 3, 0.5f, 1, 0, 3 | 8 | 7 << 4, 0},
        {0, 0, 1, 0, 40000 / 9.549296585513721f, 15 << 4, 65535},
        {512, 2, 1, 0, 0, 0xF7, 0},
        {1, 2, 1, 0, 0, 0x07, 0},
        {0, 5, 0, 0, 10000 / 9.549296585513721f, 5, 20000},
    };
    for (const auto& c : cases) {
        // The cases share one slot, so each sets all five inputs and nothing carries over from the
        // one before.
        f.slot->crash_tics = c.crash_tics;
        f.slot->gear = c.gear;
        f.slot->controls.throttle = c.throttle;
        f.slot->controls.pose = c.pose;
        f.slot->engine_speed = c.engine_speed;
        uint8_t frame[RIDER_FRAME_BYTES];
        f.encode(frame);
        EXPECT_EQ(frame[FRAME_STATE], c.state) << "crash " << c.crash_tics << " gear " << c.gear;
        EXPECT_NEAR(field16(frame, FRAME_RPM), c.rpm, 1);
    }
}

TEST(RiderFrame, DecodedCrashDetachesAndARidingFrameReseatsInThePoseGiven)
{
    frame_fixture f;
    uint8_t frame[RIDER_FRAME_BYTES];
    f.encode(frame);
    frame[FRAME_STATE] = 0xF7;
    decode_rider_frame(f.slot, frame, 5);
    // The crash count doesn't survive a round trip: the 512 tics that encode to this same byte
    // come back as 128.
    EXPECT_EQ(f.slot->crash_tics, 128);
    // A null first body means that the rider no longer hangs on the bike.
    EXPECT_EQ(dJointGetBody(f.slot->joints[JOINT_RIDER], 0), nullptr);
    EXPECT_EQ(f.slot->controls.throttle, 0);

    // Riding again in fourth gear at two thirds throttle, the rider 1 ft
    // above the seat.
    write_field16(frame + FRAME_RIDER_OFFSET + 2, field16(frame, FRAME_RIDER_OFFSET + 2) + 2048);
    // 10 / 15 is the two thirds. The 2048 added above is one foot at 2047.96875 steps a foot, well
    // within the 0.001 allowed below.
    frame[FRAME_STATE] = 3 | 10 << 4;
    decode_rider_frame(f.slot, frame, 5);
    EXPECT_EQ(f.slot->crash_tics, 0);
    EXPECT_EQ(dJointGetBody(f.slot->joints[JOINT_RIDER], 0), f.slot->bodies[BODY_RIDER]);
    EXPECT_EQ(f.slot->gear, 3);
    EXPECT_FLOAT_EQ(f.slot->controls.throttle, 10 / 15.0f);
    const dReal* rider = dBodyGetPosition(f.slot->bodies[BODY_RIDER]);
    const dReal* frame_body = dBodyGetPosition(f.slot->bodies[BODY_FRAME]);
    // World heights can be compared directly because the bike stands unturned, so the stored
    // offset isn't rotated.
    EXPECT_NEAR(rider[1] - frame_body[1], f.row->rider_position[1] - f.row->frame_position[1] + 1, 0.001);
}

// Every body of `a` against the same body of `b`.
void expect_same_poses(const rider_slot* a, const rider_slot* b, double position_tolerance, double turn_tolerance)
{
    for (int i = 0; i < RIDER_BODIES; i++) {
        const dReal* pa = dBodyGetPosition(a->bodies[i]);
        const dReal* pb = dBodyGetPosition(b->bodies[i]);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(pa[k], pb[k], position_tolerance) << "body " << i << " axis " << k;
        const dReal* qa = dBodyGetQuaternion(a->bodies[i]);
        const dReal* qb = dBodyGetQuaternion(b->bodies[i]);
        // q and -q are the same orientation, hence the absolute value. Rounding can push the dot
        // product just over 1, where acos gives NaN, so it is capped.
        double dot = std::fabs(qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3]);
        // The angle between the orientations is 2 acos(dot).
        EXPECT_LT(2 * std::acos(std::fmin(1.0, dot)), turn_tolerance) << "body " << i;
    }
}

TEST(RiderFrame, ARidingBikeRoundTripsWithinAQuantumOfEachField)
{
    // Waves in both directions keep the suspension moving, so the frames hold more than rest
    // positions.
    ground_world ground([](int32_t c, int32_t r) { return 2 * std::sin(c * 0.3f) + std::cos(r * 0.2f); }, 6, 4);
    driving_harness harness(ground.t);
    rider_slot* riding = harness.add_rider("kx250f(2007)", 0, 200, 400, 0.3f, [](rider_slot* slot, int tic) {
        rider_set_clutch(slot, 1);
        rider_set_auto_shift(slot, 1);
        rider_set_throttle(slot, 0.8f);
        // The bars change side after tic 200, part way through the four stages, so both signs of
        // steering get compared.
        rider_set_steering(slot, tic > 200 ? 0.3f : -0.1f);
    });
    rider_slot* copy = create_rider("kx250f(2007)", 1, 0, "8", nullptr, nullptr, nullptr, nullptr);
    rider_set_presence(copy, 0); // a ghost: the world step leaves it alone
    for (int step = 0; step < 4; step++) {
        harness.run(100);
        // A crashed rider's frame leaves out gear and throttle, so the comparisons below would
        // mean nothing.
        ASSERT_EQ(riding->crash_tics, 0);
        uint8_t frame[RIDER_FRAME_BYTES];
        encode_rider_frame(riding, frame);
        EXPECT_EQ(frame[FRAME_SWINGARM] & 1, 1);
        decode_rider_frame(copy, frame, 5);
        // Positions: the coarsest fields are the steering byte (pi/510 rad
        // at a few feet) and the swingarm byte; orientations within a
        // steering quantum, the wheels within their own byte's 2 pi / 255.
        double extent_quantum = ground.t->extent / 16777215.0;
        const dReal* pa = dBodyGetPosition(riding->bodies[BODY_FRAME]);
        const dReal* pb = dBodyGetPosition(copy->bodies[BODY_FRAME]);
        // Half a quantum of storage plus the rounding of the decode's
        // single precision.
        for (int k = 0; k < 3; k++) EXPECT_NEAR(pa[k], pb[k], 2 * extent_quantum);
        expect_same_poses(riding, copy, 0.03, 2 * pi / 255);
        EXPECT_EQ(copy->gear, riding->gear);
        // One step of the field is 32768 / 65535, about half an rpm, or 0.052 radians a second;
        // the 0.01 covers rounding.
        EXPECT_NEAR(copy->engine_speed, riding->engine_speed, 32768 * pi / 30 / 65535 + 0.01f);
        // A whole step is allowed, not half, since the encoder drops the fraction.
        EXPECT_NEAR(copy->controls.throttle, riding->controls.throttle, 1 / 15.0f);
    }
    // Made directly by create_rider and not through the harness, so it is freed here while the
    // ground still exists.
    free_rider(copy);
}

TEST(RiderFrame, ShortFormSeatsTheRiderOnTheFrame)
{
    frame_fixture f;
    uint8_t frame[RIDER_FRAME_BYTES], brief[SHORT_RIDER_FRAME_BYTES];
    f.slot->gear = 2;
    f.encode(frame);
    // Both forms begin with the same 20 bytes. The short one then has a single seat byte in place
    // of the rider's own pose, followed by the axles, state and rpm, moved up to byte 21.
    memcpy(brief, frame, 20);
    brief[FRAME_SEAT] = 255;
    memcpy(brief + 21, frame + FRAME_FRONT_AXLE, 5);
    decode_rider_frame(f.slot, brief, 4);
    const bike_info* row = f.row;
    float d[3];
    for (int i = 0; i < 3; i++) d[i] = row->seat_slide_direction[i];
    // The slide direction may have any length, so it is scaled to 1 before the slide distance is
    // applied. A seat byte of 255 means the full seat_slide_max.
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const dReal* rider = dBodyGetPosition(f.slot->bodies[BODY_RIDER]);
    const dReal* body = dBodyGetPosition(f.slot->bodies[BODY_FRAME]);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(rider[i] - body[i],
                    row->rider_position[i] - row->frame_position[i] + row->seat_slide_max * d[i] / length, 0.001);
    // The gear comes through only if the trailing bytes are read at their moved places.
    EXPECT_EQ(f.slot->gear, 2);
}

} // namespace
