/*
 * Checks how a run of points is packed into bytes and read back. Random batches go through
 * encode_erosion_record and decode_erosion_record together, with each decoded point held to an
 * error limit worked out from the batch's own step range. The remaining tests pin the pieces:
 * range bounds, start positions, directions with sample bits, steps, and how many points a given
 * length yields. Encoder and decoder must be given the same extent, and the range must cover the
 * steps between neighbouring points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "terrain/erosion_record.h"

namespace {

const float extent = 1024.0f;

// The points and the smallest and largest step between neighbours, which the encoder takes as a
// separate argument.
struct batch {
    std::vector<erode_entry> points;
    erosion_step_range range;
};

// A wheel's path: points about a foot or more apart in a random heading,
// with steps spanning at most `span` feet, kept inside the field.
batch random_batch(std::mt19937& random, int count, float span)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), place(80.0f, extent - 80.0f);
    std::uniform_int_distribution<int> samples(1, 15);
    // The shared drift shrinks as the span grows, so no step passes 32 on an axis: a span of 64
    // leaves no drift and steps of up to 32 either way.
    float base_x = unit(random) * (32.0f - span / 2), base_z = unit(random) * (32.0f - span / 2);
    batch b;
    erode_entry p{place(random), place(random), unit(random), unit(random), samples(random)};
    b.points.push_back(p);
    for (int k = 1; k < count; k++) {
        float step_x = base_x / 16 + unit(random) * span / 2, step_z = base_z / 16 + unit(random) * span / 2;
        p = erode_entry{p.x + step_x, p.z + step_z, unit(random), unit(random), samples(random)};
        p.x = std::clamp(p.x, 0.0f, extent);
        p.z = std::clamp(p.z, 0.0f, extent);
        b.points.push_back(p);
    }
    b.range = {0, 0, 0, 0};
    // Measured from the stored points, since clamping at the field's edge can shorten a step. The
    // first step replaces the zeros, which would otherwise widen a range that doesn't contain 0; a
    // single point keeps them.
    for (int k = 1; k < count; k++) {
        float sx = b.points[k].x - b.points[k - 1].x, sz = b.points[k].z - b.points[k - 1].z;
        if (k == 1) {
            b.range = {sx, sz, sx, sz};
            continue;
        }
        b.range.lowest_x = std::min(b.range.lowest_x, sx);
        b.range.lowest_z = std::min(b.range.lowest_z, sz);
        b.range.highest_x = std::max(b.range.highest_x, sx);
        b.range.highest_z = std::max(b.range.highest_z, sz);
    }
    return b;
}

TEST(ErosionRecord, RandomBatchesRoundTripWithinHalfAStepWithoutDrift)
{
    std::mt19937 random(12);
    for (int trial = 0; trial < 400; trial++) {
        // Counts repeat every 64 trials and spans every 3, so 192 trials meet each pairing and 400
        // meet each at least twice.
        int count = 1 + trial % 64;
        float span = trial % 3 == 0 ? 64.0f : trial % 3 == 1 ? 8.0f : 0.5f;
        batch b = random_batch(random, count, span);
        uint8_t record[erosion_record_longest];
        int32_t length = encode_erosion_record(b.points.data(), count, b.range, extent, record);
        ASSERT_EQ(length, 13 + 4 * count);
        erode_entry decoded[erosion_batch_points];
        ASSERT_EQ(decode_erosion_record(record, length, extent, decoded), count);

        // Half of the decoded step range's code, and a little for the 24-bit
        // position and single-precision sums.
        float step_x = (decode_bound(encode_upper_bound(b.range.highest_x)) -
                        decode_bound(encode_lower_bound(b.range.lowest_x))) / 255.0f;
        float step_z = (decode_bound(encode_upper_bound(b.range.highest_z)) -
                        decode_bound(encode_lower_bound(b.range.lowest_z))) / 255.0f;
        // The limit is the same for point 63 as for point 1. Rounding each step on its own would
        // let the errors add up along the path.
        for (int k = 0; k < count; k++) {
            const erode_entry& in = b.points[k];
            const erode_entry& out = decoded[k];
            float slack = k == 0 ? 1e-4f : 2e-4f;
            ASSERT_LE(std::fabs(out.x - in.x), step_x / 2 + slack) << trial << " point " << k;
            ASSERT_LE(std::fabs(out.z - in.z), step_z / 2 + slack) << trial << " point " << k;
            // Levels lie 1/32 apart, but the highest is 0.96875, so an input near 1 can be off by
            // almost a whole level rather than half.
            ASSERT_LE(std::fabs(out.direction_x - in.direction_x), 1.0f / 32 + 1e-6f);
            ASSERT_LE(std::fabs(out.direction_z - in.direction_z), 1.0f / 32 + 1e-6f);
            ASSERT_EQ(out.samples, in.samples);
        }
    }
}

TEST(ErosionRecord, BoundsDecodeOutsideTheirValue)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-70.0f, 70.0f);
    for (int k = 0; k < 2000; k++) {
        float v = value(random);
        EXPECT_LE(decode_bound(encode_lower_bound(v)), v);
        EXPECT_GE(decode_bound(encode_upper_bound(v)), v);
        // Without this limit, bounds of -1024 and 1024 would pass both checks above for every
        // value.
        EXPECT_LT(decode_bound(encode_upper_bound(v)) - decode_bound(encode_lower_bound(v)), 0.2f);
    }
    // Out of range values saturate.
    EXPECT_EQ(encode_lower_bound(-5000.0f), 0);
    EXPECT_EQ(encode_upper_bound(5000.0f), 65535);
    EXPECT_FLOAT_EQ(decode_bound(0), -1024.0f);
    EXPECT_FLOAT_EQ(decode_bound(65535), 1024.0f);
}

TEST(ErosionRecord, PositionsAreClampedIntoTheField)
{
    EXPECT_EQ(encode_position(-3.0f, extent), 0u);
    EXPECT_EQ(encode_position(extent + 10.0f, extent), 16777215u);
    EXPECT_FLOAT_EQ(decode_position(16777215u, extent), extent);
    // One code is 1024 / 16777215, about 0.00006, so the nearest one fits well inside the
    // tolerance.
    EXPECT_NEAR(decode_position(encode_position(333.3f, extent), extent), 333.3f, 1e-4f);
}

struct direction_case {
    float d;
    float decoded;
};

TEST(ErosionRecord, DirectionTable)
{
    // Inputs go to the nearest 1/32: 0.96 * 32 = 30.72 gives 31, or 0.96875, and 0.02 * 32 = 0.64
    // gives 1, or 0.03125. 1.0 would need level 32 and stops at 31; NAN lands on the lowest level.
    const direction_case cases[] = {
        {1.0f, 0.96875f}, {0.0f, 0.0f},   {-1.0f, -1.0f},  {0.5f, 0.5f},         {-0.5f, -0.5f},
        {2.0f, 0.96875f}, {-3.0f, -1.0f}, {0.96f, 0.96875f}, {0.01f, 0.0f},      {0.02f, 0.03125f},
        {-0.99f, -1.0f},  {NAN, -1.0f},
    };
    for (const direction_case& c : cases) {
        uint8_t byte = encode_direction(c.d, 2);
        EXPECT_FLOAT_EQ(decode_direction(byte), c.decoded) << c.d;
        EXPECT_EQ(byte & 3, 2) << c.d;
    }
    // The decoder's reading of every byte: 64 levels from -1 in steps of 1/32.
    for (int byte = 0; byte < 256; byte++) EXPECT_FLOAT_EQ(decode_direction((uint8_t)byte), (byte >> 2) / 32.0f - 1.0f);
}

TEST(ErosionRecord, SampleBitsTravelInBothDirectionBytes)
{
    // Counts up to 15 need four bits, and a direction byte has two below its six-bit level.
    for (int samples = 0; samples < 16; samples++) {
        erode_entry p{100, 200, 0.3f, -0.7f, samples};
        uint8_t record[17];
        ASSERT_EQ(encode_erosion_record(&p, 1, erosion_step_range{0, 0, 0, 0}, extent, record), 17);
        erode_entry out[erosion_batch_points];
        ASSERT_EQ(decode_erosion_record(record, 17, extent, out), 1);
        EXPECT_EQ(out[0].samples, samples);
    }
}

struct length_case {
    int32_t length;
    int32_t points;
};

TEST(ErosionRecord, LengthRules)
{
    std::mt19937 random(5);
    batch b = random_batch(random, 64, 8.0f);
    std::vector<uint8_t> record(400, 0);
    ASSERT_EQ(encode_erosion_record(b.points.data(), 64, b.range, extent, record.data()), 269);
    // Points are (length - 13) / 4 rounded down, at most 64: 20 gives 1, 21 gives 2, and 400 would
    // give 96 but stops at 64.
    const length_case cases[] = {{0, 0},   {12, 0},  {16, 0},  {17, 1},  {18, 1},  {20, 1},
                                 {21, 2},  {24, 2},  {25, 3},  {265, 63}, {269, 64}, {272, 64},
                                 {273, 64}, {400, 64}};
    for (const length_case& c : cases) {
        erode_entry out[erosion_batch_points];
        EXPECT_EQ(decode_erosion_record(record.data(), c.length, extent, out), c.points) << c.length;
    }
    // The points of a shortened record are the first points of the long one.
    erode_entry full[erosion_batch_points], part[erosion_batch_points];
    decode_erosion_record(record.data(), 269, extent, full);
    // 23 bytes hold two whole points and two spare bytes, so part[1] is the last point filled in.
    decode_erosion_record(record.data(), 23, extent, part);
    EXPECT_EQ(part[1].x, full[1].x);

    // A different first byte makes the decoder return no points, even at a full length.
    record[0] = 2;
    erode_entry out[erosion_batch_points];
    EXPECT_EQ(decode_erosion_record(record.data(), 269, extent, out), 0);
    EXPECT_EQ(encode_erosion_record(b.points.data(), 0, b.range, extent, record.data()), 0);
    // The batch holds just 64 points, so the count has to be refused before a 65th is read.
    EXPECT_EQ(encode_erosion_record(b.points.data(), 65, b.range, extent, record.data()), 0);
}

TEST(ErosionRecord, StepsOutsideTheRangeSaturate)
{
    EXPECT_EQ(encode_step(-10.0f, -1.0f, 1.0f), 0);
    EXPECT_EQ(encode_step(10.0f, -1.0f, 1.0f), 255);
    // Both ends are equal, so scaling by the width would divide by zero; the expected code is 0.
    EXPECT_EQ(encode_step(0.5f, 1.0f, 1.0f), 0); // an empty range
    EXPECT_FLOAT_EQ(decode_step(255, -1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(decode_step(0, -1.0f, 1.0f), -1.0f);
}

} // namespace
