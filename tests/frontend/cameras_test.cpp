// The trackside cameras: the yaw/pitch orientation, aiming by hand and by
// tracking with its zoom, handing over at the gates and which camera shows.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/race_shared.h"
#include "core/array.h"
#include "frontend/camera_keyframes.h"
#include "frontend/cameras.h"

namespace {

const float pi = 3.14159265358979323846f;

struct orientation_case {
    float yaw, pitch;
};

class YawPitchOrientation : public testing::TestWithParam<orientation_case> {};

TEST_P(YawPitchOrientation, MatchesTheTableAndTheQuaternionOfAddkey)
{
    const float y = GetParam().yaw, p = GetParam().pitch;
    float m[9];
    yaw_pitch_orientation(y, p, m);
    const float table[9] = {-std::cos(y), -std::sin(y) * std::sin(p), -std::sin(y) * std::cos(p),
                            0,            std::cos(p),                -std::sin(p),
                            std::sin(y),  -std::cos(y) * std::sin(p), -std::cos(y) * std::cos(p)};
    for (int i = 0; i < 9; i++) EXPECT_NEAR(m[i], table[i], 1e-6f) << i;
    // The camera looks along minus its third column.
    EXPECT_NEAR(-m[2], std::sin(y) * std::cos(p), 1e-6f);
    EXPECT_NEAR(-m[5], std::sin(p), 1e-6f);
    EXPECT_NEAR(-m[8], std::cos(y) * std::cos(p), 1e-6f);
    // A right-handed frame: right x up = back.
    EXPECT_NEAR(m[3] * m[7] - m[6] * m[4], m[2], 1e-5f);
    EXPECT_NEAR(m[6] * m[1] - m[0] * m[7], m[5], 1e-5f);
    EXPECT_NEAR(m[0] * m[4] - m[3] * m[1], m[8], 1e-5f);

    float k[4], q[9];
    yaw_pitch_quaternion(y, p, k);
    quaternion_orientation(k[0], k[1], k[2], k[3], q);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(q[i], m[i], 1e-5f) << i;
}

INSTANTIATE_TEST_SUITE_P(Angles, YawPitchOrientation,
                         testing::Values(orientation_case{0, 0}, orientation_case{pi / 2, 0},
                                         orientation_case{-2.5f, 0.3f}, orientation_case{1.0f, -1.2f},
                                         orientation_case{pi, pi / 2}));

const float still[9] = {};

class CameraAim : public testing::Test {
protected:
    void SetUp() override
    {
        camera_tracking = 1;
        camera = track_camera{{0, 10, 0}, 0, 0, 0, 0, 60, 0};
    }
    void TearDown() override { camera_tracking = 0; }
    track_camera camera;
};

TEST_F(CameraAim, ManualPanningRampsTheRateToItsLimit)
{
    camera_tracking = 0;
    float inputs[9] = {1, 0, 0, 0, -1};
    const float zero[3] = {};
    update_camera_aim(&camera, inputs, zero, zero, 0);
    EXPECT_NEAR(camera.yaw_rate, pi / 128, 1e-6f);
    EXPECT_NEAR(camera.pitch_rate, -pi / 128, 1e-6f);
    for (int tic = 0; tic < 400; tic++) update_camera_aim(&camera, inputs, zero, zero, 0);
    EXPECT_NEAR(camera.yaw_rate, 3 * pi / 8, 1e-5f);
    EXPECT_NEAR(camera.pitch_rate, -pi / 4, 1e-5f);
    EXPECT_EQ(camera.pitch, -pi / 2); // held at straight down
    EXPECT_GE(camera.yaw, -pi);
    EXPECT_LE(camera.yaw, pi);
    EXPECT_EQ(camera.fov, 60); // no zoom by hand
}

TEST_F(CameraAim, SnapPointsAtTheTargetAndZoomsAtOnce)
{
    camera.auto_fov_size = 10;
    const float target[3] = {30, 10, -30};
    update_camera_aim(&camera, still, target, still, 1);
    // One tic of the (zero) rate after pointing straight at it.
    EXPECT_NEAR(camera.yaw, std::atan2(30.0f, -30.0f), 1e-5f);
    EXPECT_NEAR(camera.pitch, 0, 1e-6f);
    EXPECT_NEAR(camera.fov, 2 * std::atan2(10.0f, std::sqrt(1800.0f)) * 180 / pi, 1e-4f);
}

TEST_F(CameraAim, TrackingConvergesOnAStillTargetAndZoomsToItsSize)
{
    camera.auto_fov_size = 8;
    const float target[3] = {-40, 0, -20};
    for (int tic = 0; tic < 128 * 20; tic++) update_camera_aim(&camera, still, target, still, 0);
    const float dx = -40, dy = -10, dz = -20, ground = std::sqrt(dx * dx + dz * dz);
    EXPECT_NEAR(camera.yaw, std::atan2(dx, dz), 1e-3f);
    EXPECT_NEAR(camera.pitch, std::atan2(dy, ground), 1e-3f);
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(camera.fov, 2 * std::atan(8 / distance) * 180 / pi, 1e-3f);

    // Without a size the field of view stays as loaded.
    track_camera fixed = {{0, 10, 0}, 0, 0, 0, 0, 60, 0};
    for (int tic = 0; tic < 500; tic++) update_camera_aim(&fixed, still, target, still, 0);
    EXPECT_EQ(fixed.fov, 60);
}

TEST_F(CameraAim, ARiderStraightOverheadKeepsPitchAndYawInRange)
{
    // The rider flies over the camera along x, 5 ft above it and 1 ft to
    // the side, at 60 ft/s, and on for a few seconds.
    float target[3] = {-60, 15, 1};
    const float velocity[3] = {60, 0, 0};
    update_camera_aim(&camera, still, target, velocity, 1);
    float highest = -10;
    for (int tic = 0; tic < 128 * 6; tic++) {
        target[0] += velocity[0] / 128;
        update_camera_aim(&camera, still, target, velocity, 0);
        ASSERT_GE(camera.pitch, -pi / 2);
        ASSERT_LE(camera.pitch, pi / 2);
        ASSERT_GE(camera.yaw, -pi);
        ASSERT_LE(camera.yaw, pi);
        highest = std::fmax(highest, camera.pitch);
    }
    EXPECT_GT(highest, 0.8f); // it did look up at the pass
    // It has swung round to follow the rider away along +x.
    EXPECT_NEAR(camera.yaw, pi / 2, 0.2f);
}

class CameraChoice : public testing::Test {
protected:
    void SetUp() override
    {
        if (!track_cameras.items)
            array_init(&track_cameras, (int32_t)sizeof(track_camera), 16);
        track_cameras.count = 0;
        for (int i = 0; i < 3; i++) {
            track_camera c = {{(float)i * 100, 5, 0}, 0, 0, 0, 0, 40.0f + (float)i, 0};
            array_append(&track_cameras, &c);
        }
        for (int32_t& g : gate_camera_map) g = -1;
        gate_camera_map[1] = 2;
        gate_camera_map[2] = 1;
        gate_camera_map[4] = 0;
        saved = race;
        race.lap_gates = lap_gates;
        race.first_lap_length = 3;
        race.normal_lap_length = 3;
        camera_tracking = 1;
        camera_number = 0;
        keycam_mode = 0;
    }
    void TearDown() override
    {
        race = saved;
        track_cameras.count = 0;
        camera_tracking = 0;
        camera_number = -1;
    }
    // First lap gates 0, 1, 2; the normal lap 3, 4 and gate 2 untimed.
    const int32_t lap_gates[6] = {0, 1, 2, 3, 4, UNTIMED_GATE_MARK + 2};
    race_shared saved;
};

TEST_F(CameraChoice, TheNextGatesCameraTakesOverWhileTracking)
{
    EXPECT_EQ(gate_camera_for_rider(-5), -1); // gate 0 has no camera
    EXPECT_EQ(gate_camera_for_rider(1), 2);
    EXPECT_EQ(gate_camera_for_rider(4), 0);  // normal lap: gate 4
    EXPECT_EQ(gate_camera_for_rider(8), 1);  // 3 + 5 mod 3: the untimed gate 2
    EXPECT_EQ(gate_camera_for_rider(6), -1); // gate 3

    EXPECT_EQ(switch_gate_camera(1), 1);
    EXPECT_EQ(camera_number, 2);
    EXPECT_EQ(switch_gate_camera(1), 0); // already there
    EXPECT_EQ(switch_gate_camera(6), 0); // no camera on gate 3: keep it
    EXPECT_EQ(camera_number, 2);

    camera_tracking = 0;
    EXPECT_EQ(switch_gate_camera(4), 0);
    camera_tracking = 1;
    camera_number = -1; // the free camera stays put
    EXPECT_EQ(switch_gate_camera(4), 0);
    EXPECT_EQ(camera_number, -1);

    race.normal_lap_length = 0;
    camera_number = 0;
    EXPECT_EQ(gate_camera_for_rider(1), -1);
    EXPECT_EQ(switch_gate_camera(1), 0);
}

TEST_F(CameraChoice, ANumberOutsideTheCamerasShowsTheFreeCamera)
{
    free_camera = track_camera{{1, 2, 3}, 0.5f, 0.25f, 0, 0, 90, 0};
    for (int32_t number : {-1, 3, 7, -4}) {
        camera_number = number;
        EXPECT_EQ(shown_trackside_camera(), &free_camera) << number;
        camera_view view;
        EXPECT_EQ(trackside_view(0, &view), 1);
        EXPECT_EQ(view.position[2], 3);
        EXPECT_EQ(view.fov, 90);
        float m[9];
        yaw_pitch_orientation(0.5f, 0.25f, m);
        for (int i = 0; i < 9; i++) EXPECT_EQ(view.orientation[i], m[i]);
    }
    camera_number = 3;
    EXPECT_EQ(aimed_trackside_camera(), nullptr); // no camera 3 to aim
    camera_number = -1;
    EXPECT_EQ(aimed_trackside_camera(), &free_camera);
    camera_number = 2;
    EXPECT_EQ(shown_trackside_camera(), track_camera_at(2));
    camera_view view;
    trackside_view(0, &view);
    EXPECT_EQ(view.position[0], 200);
    EXPECT_EQ(view.fov, 42);

    // Digits: "0" the free camera, past the last camera the last one.
    select_camera_by_digit(0);
    EXPECT_EQ(camera_number, -1);
    select_camera_by_digit(2);
    EXPECT_EQ(camera_number, 1);
    select_camera_by_digit(9);
    EXPECT_EQ(camera_number, 2);
}

TEST(FreeCamera, FliesAlongItsHeadingAndSlowsDown)
{
    const track_camera saved = free_camera;
    free_camera = track_camera{{0, 50, 0}, pi / 2, 0, 0, 0, 90, 0};
    free_camera_speed = 0;
    for (int tic = 0; tic < 256; tic++) fly_free_camera(1, 0);
    EXPECT_NEAR(free_camera_speed, 40, 0.01f); // +80 -60 per second
    EXPECT_GT(free_camera.position[0], 30);
    EXPECT_NEAR(free_camera.position[2], 0, 1e-3f);
    EXPECT_NEAR(free_camera.position[1], 50, 1e-4f);
    for (int tic = 0; tic < 128; tic++) fly_free_camera(0, 0);
    EXPECT_EQ(free_camera_speed, 0);
    free_camera = saved;
}

} // namespace
