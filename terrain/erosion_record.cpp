/*
 * Quantises a batch of erosion points into bytes and turns the bytes back into points. Point 0 is
 * stored as a position, each later one as a step from the point before, coded in one byte between
 * bounds that the record itself carries. The encoder runs the decode functions on its own codes
 * and continues from the results, so it follows the positions a receiver will compute. Changing a
 * decode function therefore changes both sides, and records kept in demos would then decode
 * differently.
 */
#include "terrain/erosion_record.h"

#include <cmath>

namespace {

// floor(v + 0.5) in double, saturated into 0 .. highest; NaN gives 0.
uint32_t round_code(double v, uint32_t highest)
{
    // The negated test catches NaN, and the cap comes before the cast because converting an
    // out-of-range double to an integer is undefined.
    double r = std::floor(v + 0.5);
    if (!(r > 0.0)) return 0;
    if (r >= (double)highest) return highest;
    return (uint32_t)r;
}

float at_most(float v, float limit)
{
    return v < limit ? v : limit;
}

float clamp_unit(float v)
{
    if (!(v > -1.0f)) return -1.0f;
    return v < 1.0f ? v : 1.0f;
}

void put16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void put24(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
}

// Spreads -1024 .. 1024 feet over codes 0 .. 65535, about 32 codes to the foot.
const float bound_scale = 65535.0f / 2048.0f;

} // namespace

uint16_t encode_lower_bound(float v)
{
    // Below this the widened bound would leave the coded range. The widening spans two codes while
    // rounding moves a value by about half a code at most, so for v from -1024 up the decoded
    // bound does not exceed v.
    if (v < -1023.9375f) return 0;
    return (uint16_t)round_code((at_most(v - 0.0625f, 1024.0f) + 1024.0f) * bound_scale, 65535);
}

uint16_t encode_upper_bound(float v)
{
    if (v < -1024.0625f) return 0;
    return (uint16_t)round_code((at_most(v + 0.0625f, 1024.0f) + 1024.0f) * bound_scale, 65535);
}

float decode_bound(uint16_t code)
{
    float high = (float)(code >> 8), low = (float)(code & 0xff);
    // The two bytes give code / 65536 exactly; the next line rescales that to code / 65535, so
    // code 0 decodes to -1024 and code 65535 to 1024.
    float fraction = (high + low / 256.0f) / 256.0f;
    return (float)((double)fraction * (65536.0 / 65535.0) * 2048.0 - 1024.0);
}

uint32_t encode_position(float v, float extent)
{
    float clamped = v > 0.0f ? (v < extent ? v : extent) : 0.0f;
    // The product in double: 2^24 - 1 has no exact single-precision form.
    return round_code((double)(clamped / extent) * 16777215.0, 16777215);
}

float decode_position(uint32_t code, float extent)
{
    return (float)((double)((float)code / 16777216.0f) * (16777216.0 / 16777215.0) * (double)extent);
}

uint8_t encode_step(float step, float lower, float upper)
{
    // A step below the range, or NaN, takes code 0. With bounds -1 and 1 a step of 0.5 gives 1.5 *
    // 127.5 = 191.25, so code 191, which decodes to about 0.498.
    if (!(step >= lower)) return 0;
    float span = upper - lower;
    // A range that decodes empty (only a peer's record can have one) keeps
    // every step at the lower bound.
    if (!(span > 0.0f)) return 0;
    return (uint8_t)round_code((at_most(step, upper) - lower) * (255.0f / span), 255);
}

float decode_step(uint8_t code, float lower, float upper)
{
    float fraction = (float)((double)((float)code / 256.0f) * (256.0 / 255.0));
    return lower + fraction * (upper - lower);
}

uint8_t encode_direction(float d, int32_t sample_bits)
{
    // One quantisation for the byte's upper six bits, rounded to the nearest
    // of the decoder's 64 levels, so a decoded direction lies within one
    // level of what was encoded.
    uint32_t q = round_code(((double)clamp_unit(d) + 1.0) * 32.0, 63);
    return (uint8_t)((sample_bits & 3) | (q << 2));
}

float decode_direction(uint8_t byte)
{
    // The top level is 63, so an encoded 1 comes back as 63 / 64 * 2 - 1 = 0.96875, while 0 and -1
    // come back exactly.
    float level = (float)(byte >> 2) / 64.0f;
    return at_most(level, 1.0f) * 2.0f - 1.0f;
}

int32_t encode_erosion_record(const erode_entry* points, int32_t count, const erosion_step_range& range,
                              float extent, uint8_t* out)
{
    if (count < 1 || count > erosion_batch_points) return 0;
    uint16_t codes[4] = {encode_lower_bound(range.lowest_x), encode_lower_bound(range.lowest_z),
                         encode_upper_bound(range.highest_x), encode_upper_bound(range.highest_z)};
    out[0] = (uint8_t)erosion_record_type;
    for (int k = 0; k < 4; k++) put16(out + 1 + 2 * k, codes[k]);
    // Steps are coded against the decoded bounds, not against range, since the codes are all the
    // decoder has.
    const float lower_x = decode_bound(codes[0]), lower_z = decode_bound(codes[1]);
    const float upper_x = decode_bound(codes[2]), upper_z = decode_bound(codes[3]);

    uint32_t x0 = encode_position(points[0].x, extent), z0 = encode_position(points[0].z, extent);
    put24(out + 9, x0);
    put24(out + 12, z0);
    // Only the low four bits of the sample count survive: 18 comes back as 2.
    out[15] = encode_direction(points[0].direction_x, points[0].samples);
    out[16] = encode_direction(points[0].direction_z, points[0].samples >> 2);

    // The reconstruction the decoder will make.
    float prev_x = decode_position(x0, extent), prev_z = decode_position(z0, extent);
    uint8_t* p = out + erosion_record_shortest;
    for (int32_t k = 1; k < count; k++, p += erosion_record_point_bytes) {
        uint8_t sx = encode_step(points[k].x - prev_x, lower_x, upper_x);
        uint8_t sz = encode_step(points[k].z - prev_z, lower_z, upper_z);
        p[0] = sx;
        p[1] = sz;
        p[2] = encode_direction(points[k].direction_x, points[k].samples);
        p[3] = encode_direction(points[k].direction_z, points[k].samples >> 2);
        // Moves on by the decoded step, so the next step is measured from where the decoder will
        // be and makes up for this one's rounding.
        prev_x += decode_step(sx, lower_x, upper_x);
        prev_z += decode_step(sz, lower_z, upper_z);
    }
    return erosion_record_header_bytes + erosion_record_point_bytes * count;
}

int32_t decode_erosion_record(const uint8_t* record, int32_t length, float extent, erode_entry* entries)
{
    if (length < erosion_record_shortest || record[0] != erosion_record_type) return 0;
    // Integer division ignores trailing bytes that do not fill a point: 27 bytes give 1 + 10 / 4 =
    // 3 points.
    int32_t count = 1 + (length - erosion_record_shortest) / erosion_record_point_bytes;
    if (count > erosion_batch_points) count = erosion_batch_points;

    auto get16 = [&](int offset) { return (uint16_t)(record[offset] | (record[offset + 1] << 8)); };
    auto get24 = [&](int offset) {
        return (uint32_t)record[offset] | ((uint32_t)record[offset + 1] << 8) | ((uint32_t)record[offset + 2] << 16);
    };
    const float lower_x = decode_bound(get16(1)), lower_z = decode_bound(get16(3));
    const float upper_x = decode_bound(get16(5)), upper_z = decode_bound(get16(7));

    auto finish = [](erode_entry* e, uint8_t dx, uint8_t dz) {
        e->direction_x = decode_direction(dx);
        e->direction_z = decode_direction(dz);
        e->samples = (dx & 3) | ((dz & 3) << 2);
    };
    entries[0].x = decode_position(get24(9), extent);
    entries[0].z = decode_position(get24(12), extent);
    finish(&entries[0], record[15], record[16]);
    const uint8_t* p = record + erosion_record_shortest;
    for (int32_t k = 1; k < count; k++, p += erosion_record_point_bytes) {
        entries[k].x = entries[k - 1].x + decode_step(p[0], lower_x, upper_x);
        entries[k].z = entries[k - 1].z + decode_step(p[1], lower_z, upper_z);
        finish(&entries[k], p[2], p[3]);
    }
    return count;
}
