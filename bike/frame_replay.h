// Riders driven from history (remote riders online, demo riders): every race
// tic a rider is rebuilt from the two recorded frames around a delayed tic,
// interpolated field by field (the position extrapolated up to half a second
// past the newest frame), and the result either places the seven bodies
// directly (a ghost) or pulls the simulated bike toward it with forces (a
// solid rider).
#pragma once
#include <cstdint>

#include "bike/rider_frame.h"

struct rider_slot;

// How far past the newest frame the position is carried on: 64 tics.
enum { EXTRAPOLATION_TICS = 64 };

// The two ring entries of the slot's history around `tic` (a negative tic
// counts as 0); 0 when the ring is empty.
int find_frames_around_tic(int slot_index, int32_t tic, int* lower, int* upper);

// Quaternions are (w, x, y, z). `a` becomes the normalised blend from a
// toward b, taking the short way round.
void quat_blend(float a[4], const float b[4], float f);
void lerp_position24(uint8_t out[3], const uint8_t p[3], const uint8_t q[3], float f);
void lerp_byte(uint8_t* out, uint8_t p, uint8_t q, float f);
// A wheel angle: the step from p to q is taken as a turn of between -1/8 and
// +7/8 of a revolution.
void lerp_angle_byte(uint8_t* out, uint8_t p, uint8_t q, float f);
void lerp_field16(uint8_t out[2], const uint8_t p[2], const uint8_t q[2], float f);

// The long frame between a and b at fraction f (above 1: the position is
// extrapolated, everything else holds at b). Bit 0 of its swingarm byte is
// clear.
void interpolate_rider_frames(const uint8_t* a, const uint8_t* b, float f, uint8_t out[RIDER_FRAME_BYTES]);

// Rebuilds a rider from `current` with the velocities that frames a and b,
// `tics` apart, give; see the file comment. `version` is the playing demo's
// file version, else 5.
void apply_rider_frames(rider_slot* slot, const uint8_t* current, const uint8_t* a, const uint8_t* b, int tics,
                        int version);

// One tic of replay for a slot driven from history, at tic t (the current
// tic less the playback delay); 0, with the rider unchanged, when its
// history is empty.
int replay_rider_from_history(rider_slot* slot, int32_t t, int version);
