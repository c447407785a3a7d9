// The compact form of one wheel batch of ground wear: 1 to 64 erosion points
// in 13 + 4 * points bytes, little-endian. The same bytes travel to the race
// server, come back from it and are kept in demos, so every machine that
// decodes a record changes its ground in exactly the same way.
//
//   0      record type, always 1
//   1, 3   lowest x and z step between consecutive points, 16-bit bound codes
//   5, 7   highest x and z step, bound codes
//   9, 12  x and z of point 0, 24-bit fractions of the terrain extent
//   15, 16 direction x and z bytes of point 0
//   17 + 4(k - 1) .. 20 + 4(k - 1)  point k: x step code, z step code, direction bytes
//
// The direction bytes carry the point's sample count: bits 0-1 in the x
// byte, bits 2-3 in the z byte.
#pragma once
#include <cstdint>

const int32_t erosion_record_type = 1;
const int32_t erosion_record_header_bytes = 13;
const int32_t erosion_record_point_bytes = 4;
const int32_t erosion_record_shortest = erosion_record_header_bytes + erosion_record_point_bytes;
const int32_t erosion_batch_points = 64;
const int32_t erosion_record_longest = erosion_record_header_bytes + erosion_record_point_bytes * erosion_batch_points;

// One decoded erosion point, also the form of a point inside a batch.
struct erode_entry {
    float x, z;                 // world position, feet
    float direction_x;          // horizontal push, length 0.125 .. 1 (longer: stronger)
    float direction_z;
    int32_t samples;            // wheel samples averaged into the point; decoded: the low 4 bits
};
static_assert(sizeof(erode_entry) == 20);

// The range of steps between consecutive points of a batch.
struct erosion_step_range {
    float lowest_x, lowest_z;
    float highest_x, highest_z;
};

// Bound codes: a lower bound is widened down and an upper bound up by a
// sixteenth of a foot, so that the decoded range holds every step.
uint16_t encode_lower_bound(float v);
uint16_t encode_upper_bound(float v);
float decode_bound(uint16_t code);

// Point 0's position as a 24-bit fraction of the extent.
uint32_t encode_position(float v, float extent);
float decode_position(uint32_t code, float extent);

// A step code against the decoded bounds, and the step it decodes to.
uint8_t encode_step(float step, float lower, float upper);
float decode_step(uint8_t code, float lower, float upper);

// A direction component with two sample bits, and back.
uint8_t encode_direction(float d, int32_t sample_bits);
float decode_direction(uint8_t byte);

// Writes the record of `count` points (1 .. 64) into `out` (at least 13 + 4 *
// count bytes) and returns its length; each step is coded against the
// decoder's own reconstruction of the point before, so errors do not add up
// along the batch. Returns 0 for a count outside 1 .. 64.
int32_t encode_erosion_record(const erode_entry* points, int32_t count, const erosion_step_range& range,
                              float extent, uint8_t* out);

// Decodes a record into `entries` (room for 64) and returns the number of
// points: 1 + (length - 17) / 4, at most 64. A record shorter than 17 bytes
// or of another type gives 0.
int32_t decode_erosion_record(const uint8_t* record, int32_t length, float extent, erode_entry* entries);
