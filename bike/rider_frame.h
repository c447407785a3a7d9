// The packed state of one rider at one tic: 39 bytes (26 in the short form
// of version-4 demos) holding the frame body's pose, the steering, swingarm
// and fork positions, the rider body's offset and orientation, the wheel
// angles, gear, throttle, pose and crash state, and the engine rpm. The same
// bytes go into demos and the state history and over the network, so the
// layout is fixed: multi-byte fields are little-endian and unsigned.
#pragma once
#include <cstdint>

struct rider_slot;

enum {
    RIDER_FRAME_BYTES = 39,
    SHORT_RIDER_FRAME_BYTES = 26,
    SHORT_FRAME_VERSION = 4, // demo file version of the short form
    LONG_FRAME_VERSION = 5,
};

// Byte offsets of the long form.
enum {
    FRAME_POSITION = 0, // x, y, z: 24 bits each
    FRAME_ORIENTATION = 9, // w, x, y, z: 16 bits each
    FRAME_STEERING = 17,
    FRAME_SWINGARM = 18,
    FRAME_FORK = 19,
    FRAME_RIDER_OFFSET = 20, // x, y, z: 16 bits each
    FRAME_SEAT = 20, // short form only
    FRAME_RIDER_ORIENTATION = 26,
    FRAME_FRONT_AXLE = 34,
    FRAME_REAR_AXLE = 35,
    FRAME_STATE = 36,
    FRAME_RPM = 37,
};

// Bits of the state byte.
enum {
    STATE_GEAR_MASK = 7, // 7 = crashed
    STATE_CRASHED = 7,
    STATE_POSE = 1 << 3,
    STATE_LEVEL_SHIFT = 4, // throttle, or how much of the crash is left
};

// Every encoded frame has bit 0 of the swingarm byte set; an interpolated
// frame has it cleared, which tells a rebuilt frame from a recorded one.
enum { SWINGARM_ENCODED_BIT = 1 };

// 26 for version 4, 39 for version 5, 0 for any other version.
int rider_frame_size(int version);

void encode_rider_frame(const rider_slot* slot, uint8_t out[RIDER_FRAME_BYTES]);
// Sets the seven bodies' poses, the gear, throttle, engine speed and crash
// state; velocities are left alone. Version 4 reads the short form.
void decode_rider_frame(rider_slot* slot, const uint8_t* frame, int version);

// The long form of a short frame, for the rider it belongs to: the rider body
// sits on the seat at the frame's slide with the frame's orientation.
void expand_short_frame(const rider_slot* slot, const uint8_t* short_frame, uint8_t out[RIDER_FRAME_BYTES]);

// Field readers and writers.
uint32_t read_field16(const uint8_t* p);
uint32_t read_field24(const uint8_t* p);
void write_field16(uint8_t* p, uint32_t v);
void write_field24(uint8_t* p, uint32_t v);
// round(v) as the format stores it: v + 0.5 rounded down, in single
// precision, then held to 0..limit so that a value at the top of its range
// never wraps to 0 (and a non-finite one stores 0).
uint32_t quantise(float v, uint32_t limit);
// A quaternion component: 16 bits of (clamp(q, -1, 1) + 1) x 32767.5.
uint32_t encode_quaternion_component(float q);
float decode_quaternion_component(uint32_t v);
// The frame body's position and orientation (w, x, y, z) stored in a frame,
// against the current terrain's extent and minimum height.
void frame_body_position(const uint8_t* frame, float position[3]);
void frame_body_quaternion(const uint8_t* frame, int offset, float q[4]);
// The gear a state byte selects: the largest gear at or below its bits (at
// most sixth) that the bike has.
int state_byte_gear(const rider_slot* slot, int bits);
