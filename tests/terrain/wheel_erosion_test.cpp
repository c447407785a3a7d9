#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "terrain/erode_queue.h"
#include "terrain/tile_info.h"
#include "terrain/wheel_erosion.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

float flat(int32_t, int32_t)
{
    return 5.0f;
}

// A wheel rolling along +x at `speed` ft/s, pushing the ground backward
// with 200 lb and holding the bike up with 300 lb.
wheel_erosion_input rolling(float x, float z, float speed)
{
    wheel_erosion_input in = {};
    in.point[0] = x, in.point[2] = z;
    in.depth = 0.1f;
    in.wheel_velocity[0] = speed;
    in.point_velocity[0] = 1.0f;
    in.force[0] = 200.0f, in.force[1] = 300.0f;
    return in;
}

class WheelErosion : public ::testing::Test {
protected:
    test_terrain field{6, 1.0f, flat};
    wheel_erosion we;
    int32_t now = 0; // the race's current tic

    void SetUp() override
    {
        erosion_queue_reset();
        now = 0;
        track_terrain.extent = field.t->extent;
        memset(&we, 0x5a, sizeof we);
        wheel_erosion_reset(&we);
    }
    void TearDown() override { erosion_queue_reset(); }

    // One tic: the sample, then the clock.
    void tic(const wheel_erosion_input& in, int32_t front = 0)
    {
        wheel_erosion_input stamped = in;
        stamped.tic = now;
        wheel_erosion_sample(field.t, &we, stamped, front);
        now++;
    }
    void airborne(int tics)
    {
        wheel_erosion_input in = {};
        for (int k = 0; k < tics; k++) tic(in);
    }
    std::vector<erode_entry> queued() const
    {
        std::vector<erode_entry> out;
        for (int32_t k = 0; k < erosion_queue.count; k++)
            out.push_back(erosion_queue.entries[(erosion_queue.head + k) % erode_queue_slots]);
        return out;
    }
};

TEST_F(WheelErosion, ASlowWheelAddsNoSamples)
{
    for (int k = 0; k < 50; k++) tic(rolling(20.0f + k * 0.07f, 20.0f, 9.9f));
    EXPECT_EQ(we.sample_count, 0);
    EXPECT_EQ(we.point_count, 0);
}

TEST_F(WheelErosion, TheBatchIsSent65TicsAfterItsLastPoint)
{
    // 20 ft/s is 0.156 ft per tic: a point about every 7 tics.
    float x = 20.0f;
    for (int k = 0; k < 100; k++, x += 20.0f / 128) tic(rolling(x, 20.0f, 20.0f));
    ASSERT_GT(we.point_count, 10);
    const int32_t last = we.last_point_tic;
    const int32_t points = we.point_count;
    while (now <= last + 64) airborne(1);
    EXPECT_EQ(erosion_queue.count, 0);
    airborne(1); // tic last + 65
    std::vector<erode_entry> entries = queued();
    ASSERT_EQ((int32_t)entries.size(), points + 1); // the pending point goes too
    EXPECT_EQ(we.point_count, 0);
    EXPECT_EQ(we.sample_count, 0);
    // Points about a foot apart along the path, pushed back against travel.
    for (size_t k = 1; k + 1 < entries.size(); k++) {
        EXPECT_NEAR(entries[k].x - entries[k - 1].x, 1.0f, 0.2f) << k;
        EXPECT_NEAR(entries[k].z, 20.0f, 0.05f);
        EXPECT_GT(entries[k].direction_x, 0.1f);
        EXPECT_GT(entries[k].samples, 5);
    }
}

TEST_F(WheelErosion, APointNeverCarriesMoreThan15Samples)
{
    // A spinning wheel in one place: fast, but the contact does not move.
    for (int k = 0; k < 40; k++) tic(rolling(30.0f, 30.0f, 30.0f));
    ASSERT_EQ(we.point_count, 2);
    EXPECT_EQ(we.points[0].samples, 15);
    EXPECT_EQ(we.points[1].samples, 15);
    airborne(70);
    std::vector<erode_entry> entries = queued();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].samples, 15);
    EXPECT_EQ(entries[2].samples, 10);
}

TEST_F(WheelErosion, SamplesWithoutATravelDirectionOrWithBadValuesAreRejected)
{
    wheel_erosion_input still = rolling(30, 30, 0);
    still.wheel_velocity[1] = 40.0f; // fast, but straight up
    wheel_erosion_input bad_force = rolling(30, 30, 30);
    bad_force.force[2] = NAN;
    wheel_erosion_input bad_point = rolling(30, 30, 30);
    bad_point.point[0] = INFINITY;
    for (const wheel_erosion_input& in : {still, bad_force, bad_point}) {
        tic(in);
        EXPECT_EQ(we.sample_count, 0);
    }
}

TEST_F(WheelErosion, A64PointBatchIsSentWhenThe65thPointArrives)
{
    float x = 10.0f;
    // 0.6 ft per tic: a point every one or two samples.
    for (int k = 0; k < 2 * 64 + 3; k++, x += 0.6f) tic(rolling(x, 12.0f, 76.8f));
    EXPECT_EQ(erosion_queue.count, 64);
    EXPECT_LT(we.point_count, 64);
}

TEST_F(WheelErosion, StepsSpanningMoreThan64FeetStartANewBatch)
{
    // The contact jumps 40 feet to and fro across the field each tic.
    for (int k = 0; k < 4; k++) tic(rolling(k % 2 ? 60.0f : 20.0f, 20.0f, 30.0f));
    // Steps +40 and -40 span 80 feet: the first two points went as a batch.
    ASSERT_EQ(erosion_queue.count, 2);
    EXPECT_EQ(we.point_count, 1);
    std::vector<erode_entry> entries = queued();
    EXPECT_NEAR(entries[0].x, 20.0f, 0.01f);
    EXPECT_NEAR(entries[1].x, 60.0f, 0.2f);
}

TEST_F(WheelErosion, TheDebugTextFollowsTheLatestSample)
{
    tic(rolling(30, 30, 20), 1);
    char text[256];
    wheel_erosion_debug_text(text, sizeof text);
    EXPECT_STREQ(text, "speed=20.00\nslip=1.00\nfx=-0.00\nfz=-200.00\npfx=-0.00\npfz=-220.00\n");
    char cut[8];
    wheel_erosion_debug_text(cut, sizeof cut);
    EXPECT_STREQ(cut, "speed=2");
    tic(wheel_erosion_input{});
    wheel_erosion_debug_text(text, sizeof text);
    EXPECT_EQ(std::string(text).find("speed=0.00\n"), 0u);
}

TEST_F(WheelErosion, ResetDropsTheBatchWithoutSendingIt)
{
    float x = 20.0f;
    for (int k = 0; k < 40; k++, x += 0.2f) tic(rolling(x, 20.0f, 25.6f));
    ASSERT_GT(we.point_count, 0);
    wheel_erosion_reset(&we);
    airborne(100);
    EXPECT_EQ(erosion_queue.count, 0);
    EXPECT_EQ(we.point_count, 0);
}

} // namespace

namespace {

struct push_case {
    const char* what;
    float slope;             // the ground rises this much per foot in x
    float force[3];
    int32_t front;
    float lateral_scale, front_scale, project_to_ground;
    float pfx, pfz;          // minus the push's sideways and forward parts
};

// The push that a wheel travelling along +x at 20 ft/s without slip gives,
// read back through the debug text.
TEST(WheelErosionPush, ProjectionLateralAndFrontScales)
{
    const push_case cases[] = {
        {"flat, plain", 0, {100, 300, 50}, 0, 1, 1, 1, -50, -100},
        {"sideways part doubled", 0, {100, 300, 50}, 0, 2, 1, 1, -100, -100},
        {"front wheel halved", 0, {100, 300, 50}, 1, 2, 0.5f, 1, -50, -50},
        {"rear wheel ignores the front scale", 0, {100, 300, 50}, 0, 1, 0.5f, 1, -50, -100},
        {"support on a slope projects downhill", 1, {0, 300, 0}, 0, 1, 1, 1, 0, -150},
        {"without projection the support has no push", 1, {0, 300, 0}, 0, 1, 1, 0, 0, 0},
    };
    for (const push_case& c : cases) {
        test_terrain field(4, 1.0f, [&](int32_t col, int32_t) { return c.slope * col; });
        terrain* t = field.t;
        t->tile_map = (uint8_t*)xmalloc(256);
        memset(t->tile_map, 0, 256);
        t->tile_kind_count = 1;
        erosion_params e = default_erosion_params();
        e.lateral_scale = c.lateral_scale;
        e.front_scale = c.front_scale;
        e.project_to_ground = c.project_to_ground;
        t->tiles.erosion[0] = e;
        wheel_erosion we;
        wheel_erosion_reset(&we);
        wheel_erosion_input in = {};
        in.point[0] = 8.3f, in.point[2] = 8.6f;
        in.depth = 0.1f;
        in.wheel_velocity[0] = 20.0f;
        memcpy(in.force, c.force, sizeof in.force);
        wheel_erosion_sample(t, &we, in, c.front);
        char text[256];
        wheel_erosion_debug_text(text, sizeof text);
        float pfx, pfz;
        ASSERT_EQ(sscanf(strstr(text, "pfx="), "pfx=%f\npfz=%f", &pfx, &pfz), 2) << text;
        EXPECT_NEAR(pfx, c.pfx, 0.01f) << c.what;
        EXPECT_NEAR(pfz, c.pfz, 0.01f) << c.what;
    }
}

} // namespace
