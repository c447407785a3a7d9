// The auto pilot's driving controller for normal running. It reads where the
// bike is along its line buffer and decides a target speed (the recorded
// speed of the line, lowered for riders ahead, for the lean the turn needs
// and before jumps) and a wanted lean (from the turn radius that reaches a
// look-ahead point), turns the lean error into a wanted roll rate and that
// into a steering command, and sets throttle, brakes and clutch to reach the
// speed. Speeds are in ft/s, angles in radians with the signs of the frame's
// lean angle (negative leaning right) and of the steering channel. No output
// is ever NaN: an upright or stopped bike counts as going straight.
#pragma once
#include <cstdint>

struct rider_slot;

// Axes from the frame's velocity v: lateral (-v_z, 0, v_x)/|v| (to the right
// of the motion) and rearward -v/|v|; a bike at rest uses (1, 0, 0) and
// (0, 0, 1). A point lies ahead when its rearward component is negative.
struct velocity_frame {
    float lateral[3];
    float rear[3];
};
velocity_frame velocity_frame_of(const float velocity[3]);

// A turn radius this large is a straight line (the current radius of an
// upright bike and the radius toward a point dead ahead are capped to it).
const float straight_radius = 1000000.0f;

// Whether the x-z boxes of two riders at p0 and p1 moving at v0 and v1
// overlap. A rider's box is 4 ft wide, from 4 ft behind it to (its speed +
// 4) ft ahead along its motion; a rider ahead whose box overlaps this one's
// is one to keep a gap to.
int rider_boxes_overlap(const float p0[3], const float v0[3], const float p1[3], const float v1[3]);

// The current turn radius (lateral offset of the turn centre) of a bike at
// speed m leaning lambda under load factor k.
float current_turn_radius(float m, float lambda, float k);

// The signed radius of the turn reaching a target at lateral offset x and
// rearward offset z from the bike, given the current radius M: the target is
// first pushed radially about the current turn centre. A target not ahead
// gives +-10 ft.
float turn_radius_toward(float x, float z, float M);
// The same toward the buffer point at fractional index q (interpolated,
// indexes clamped), relative to the frame position.
float turn_radius_to(const rider_slot* slot, float q, float M, const velocity_frame& frame);

// The aggression by race clock c (seconds since the gate drop, at most 100):
// 0 for the first 3 s, rising to 1 by 5 s and falling off slowly to 0.2 at
// 100 s. The gap kept to a rider ahead is 8 R + 12 ft.
float race_aggression(float clock);

// What the controller aims for in one tic: target speed d, throttle factor
// e, lean limit N and roll-rate limit L.
struct drive_targets {
    float speed;
    float throttle_factor;
    float lean;
    float roll_limit;
};
// Below 7.5 ft/s the bike is held upright at full throttle factor, blending
// to normal riding by 10 ft/s.
void slow_riding(drive_targets* t, float m);
// Within 3 s of a take-off (h seconds): more throttle, at least the recorded
// take-off speed + 2 ft/s, the lean limited toward pi/16 and the roll-rate
// limit toward pi/8.
void jump_approach(drive_targets* t, float h, float takeoff_speed, float m);

// How far the straight stretch ahead goes: the count of points from l + 1
// (up to 6) that lie ahead and within an eighth of their distance ahead
// sideways; -1 when there is no point to look at.
int32_t straight_points_ahead(const rider_slot* slot, int32_t l, const velocity_frame& frame);

// Throttle, brakes and clutch toward target speed d at speed m; also used by
// the recovery driver.
void speed_controls(rider_slot* slot, float m, float d);

// One tic of normal driving.
void auto_pilot_drive(rider_slot* slot);
