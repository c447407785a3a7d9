// Wheel erosion: every tic each wheel of a rider simulated here is sampled
// for how hard and how fast it pushes the ground where it touches, weighed
// with the erosion parameters of the tile kind there. Samples are averaged
// into points about a foot apart, points are collected into batches of up to
// 64, and a finished batch becomes one erosion record for the race server
// (or, offline, this machine's erode queue).
#pragma once
#include <cstddef>
#include <cstdint>

#include "terrain/erosion_record.h"
#include "terrain/terrain.h"

const int32_t erosion_point_samples = 15;     // the record keeps 4 bits of the count
const int32_t erosion_quiet_tics = 64;        // a batch is sent this long after its last point
const float erosion_batch_span = 64.0f;       // feet, in x or z

// One wheel's accumulator, two in every rider slot.
struct wheel_erosion {
    erode_entry points[erosion_batch_points];  // the current batch
    erosion_step_range steps;
    int32_t last_point_tic;
    int32_t point_count;
    float last_sample_x, last_sample_z;
    float sum_x, sum_z, sum_direction_x, sum_direction_z; // the pending point
    float distance;                            // travelled by the pending point's samples
    int32_t sample_count;
};

// What the sampler needs of a wheel's contact this tic: the rider code fills
// it from the wheel's contact record and its physics body.
struct wheel_erosion_input {
    float point[3];            // contact point, world
    float point_velocity[3];   // of the tyre's material at the point: the slip
    float depth;               // 0: airborne
    float wheel_velocity[3];   // the wheel body's linear velocity
    float force[3];            // what the wheel's contact joint applied to the wheel in the last step
    int32_t tic;               // the race's current tic: points are stamped with it
};

// Samples one wheel (front = 1 for the front wheel, 0 for the rear).
void wheel_erosion_sample(terrain* t, wheel_erosion* we, const wheel_erosion_input& contact, int32_t front);

// Empties the batch and the pending point without sending anything.
void wheel_erosion_reset(wheel_erosion* we);

// Averages the pending samples into a point of the batch; a full batch, or
// one whose points would span more than 64 feet, is sent first.
void add_erosion_point(terrain* t, wheel_erosion* we, int32_t tic);

// Sends the batch as one record (nothing for an empty batch); the caller
// clears it.
void encode_erosion_batch(terrain* t, wheel_erosion* we);

// "speed=..\nslip=..\nfx=..\nfz=..\npfx=..\npfz=..\n" of the most recent
// sample, cut to size - 1 characters.
void wheel_erosion_debug_text(char* text, size_t size);
