// Camera keyframes: playback at, between and outside the keys, and the
// keyframe list's editing rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/array.h"
#include "core/console.h"
#include "core/search_roots.h"
#include "frontend/camera_keyframes.h"
#include "frontend/cameras.h"
#include "tests/support/subprocess.h"

namespace {

const float pi = 3.14159265358979323846f;

camera_keyframe key(float x, float yaw, float fov, int32_t tic)
{
    camera_keyframe k = {{x, 2 * x, -x}, {}, fov, tic};
    yaw_pitch_quaternion(yaw, 0, k.k);
    return k;
}

class Keyframes : public testing::Test {
protected:
    void SetUp() override
    {
        if (!camera_keyframes.items)
            array_init(&camera_keyframes, (int32_t)sizeof(camera_keyframe), 16);
        camera_keyframes.count = 0;
    }
    void TearDown() override { camera_keyframes.count = 0; }
    void add(const camera_keyframe& k) { array_append(&camera_keyframes, &k); }
    camera_view at(int32_t tic)
    {
        camera_view v = {};
        EXPECT_EQ(keyframe_view_at(tic, &v), 1);
        return v;
    }
    // The view's yaw from its forward direction (minus the third column).
    static float yaw_of(const camera_view& v) { return std::atan2(-v.orientation[2], -v.orientation[8]); }
};

TEST_F(Keyframes, NoKeyframesGiveNoView)
{
    camera_view v;
    EXPECT_EQ(keyframe_view_at(0, &v), 0);
}

TEST_F(Keyframes, TwoKeysHoldOutsideAndEaseInAndOutBetween)
{
    add(key(0, 0, 60, 100));
    add(key(10, pi / 2, 100, 200));
    // Before the first and after the last: held.
    EXPECT_EQ(at(0).position[0], 0);
    EXPECT_EQ(at(0).fov, 60);
    EXPECT_EQ(at(1000).position[0], 10);
    EXPECT_NEAR(yaw_of(at(1000)), pi / 2, 1e-5f);
    // At a key: that key.
    EXPECT_NEAR(at(100).position[0], 0, 1e-6f);
    EXPECT_NEAR(at(200).position[0], 10, 1e-6f);
    EXPECT_NEAR(at(200).position[1], 20, 1e-6f);
    // Zero end tangents: 3f^2 - 2f^3 of the way, and the fov linear.
    EXPECT_NEAR(at(125).position[0], 10 * (3 * 0.0625f - 2 * 0.015625f), 1e-5f);
    EXPECT_NEAR(at(150).position[0], 5, 1e-5f);
    EXPECT_NEAR(at(150).position[2], -5, 1e-5f);
    EXPECT_NEAR(at(125).fov, 70, 1e-4f);
    // Half way between yaw 0 and 90 degrees looks at 45.
    EXPECT_NEAR(yaw_of(at(150)), pi / 4, 1e-5f);
}

// Keys far apart: the tics since the first key do not fit 32 bits, and the
// view is still the eased one three quarters of the way.
TEST_F(Keyframes, FarApartKeysStillEase)
{
    add(key(0, 0, 60, -2000000000));
    add(key(10, 0, 60, 2000000000));
    EXPECT_NEAR(at(1000000000).position[0], 10 * (3 * 0.5625f - 2 * 0.421875f), 1e-3f);
}

TEST_F(Keyframes, TheNeighboursGiveTheTangents)
{
    add(key(0, 0, 60, 0));
    add(key(10, 0, 60, 100));
    add(key(40, 0, 60, 200));
    add(key(40, 0, 60, 400));
    // Segment 0..100: flat start, end tangent ((40 - 10) / 1 + 10) / 2 = 20.
    EXPECT_NEAR(at(50).position[0], (30 - 20) * 0.25f + (-20 + 20) * 0.125f, 1e-4f);
    // Segment 100..200: e = 1, g = 2: m1 = (10 + 30) / 2, m2 = (0 / 2 + 30) / 2.
    const float m1 = 20, m2 = 15, f = 0.5f;
    EXPECT_NEAR(at(150).position[0], 10 + m1 * f + (90 - 2 * m1 - m2) * f * f + (-60 + m1 + m2) * f * f * f, 1e-4f);
    // The curve passes through the middle keys.
    EXPECT_NEAR(at(200).position[0], 40, 1e-5f);
}

TEST_F(Keyframes, KeysAtTheSameTicHandOverAtThatTic)
{
    add(key(0, 0, 60, 100));
    add(key(5, 0, 70, 200));
    add(key(9, 0, 80, 200));
    add(key(20, 0, 90, 300));
    const camera_view v = at(200);
    EXPECT_EQ(v.position[0], 9); // the last of the keys at 200 ...
    const camera_view w = at(199);
    EXPECT_NEAR(w.position[0], 5, 0.01f); // ... and just before it the first
}

TEST_F(Keyframes, AQuaternionOfTheOtherSignTurnsTheShortWay)
{
    camera_keyframe a = key(0, 0.2f, 60, 0), b = key(0, 0.6f, 60, 100);
    for (float& k : b.k) k = -k;
    add(a);
    add(b);
    EXPECT_NEAR(yaw_of(at(50)), 0.4f, 1e-4f);
}

// Playback hands the scene a unit quaternion: at a key its own, between two
// keys one on the short way from the first to the second.
TEST_F(Keyframes, ThePoseIsAUnitQuaternionOnTheShortWay)
{
    const camera_keyframe a = key(0, 0.2f, 60, 0), b = key(4, 1.0f, 80, 100), c = key(8, 1.4f, 70, 200);
    add(a);
    add(b);
    add(c);
    keyframe_pose pose;
    ASSERT_EQ(keyframe_pose_at(100, &pose), 1);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(pose.k[k], b.k[k], 1e-6f) << k;
    EXPECT_FLOAT_EQ(pose.fov, 80);
    for (int32_t tic : {-5, 30, 150, 250}) {
        ASSERT_EQ(keyframe_pose_at(tic, &pose), 1);
        double length = 0;
        for (float v : pose.k) length += (double)v * v;
        EXPECT_NEAR(length, 1.0, 1e-5) << tic;
        // A yaw-only turn: the pose's yaw lies between its keys'.
        const float yaw = 2 * std::atan2(pose.k[1], pose.k[3]);
        const float low = tic <= 0 ? 0.2f : tic <= 100 ? 0.2f : tic < 200 ? 1.0f : 1.4f;
        const float high = tic <= 0 ? 0.2f : tic <= 100 ? 1.0f : 1.4f;
        EXPECT_GE(yaw, low - 1e-4f) << tic;
        EXPECT_LE(yaw, high + 1e-4f) << tic;
    }
}

TEST_F(Keyframes, AddkeyKeepsTicOrderAndDeletekeyFollowsItsRules)
{
    free_camera = track_camera{{7, 8, 9}, 0.3f, -0.1f, 0, 0, 90, 0};
    add_camera_keyframe(200);
    add_camera_keyframe(100);
    add_camera_keyframe(200); // after the earlier key at 200
    add_camera_keyframe(50);
    ASSERT_EQ(camera_keyframe_count(), 4);
    const int32_t tics[4] = {50, 100, 200, 200};
    for (int i = 0; i < 4; i++) EXPECT_EQ(camera_keyframe_at(i)->tic, tics[i]);
    EXPECT_EQ(camera_keyframe_at(0)->position[1], 8);
    float m[9], q[9];
    yaw_pitch_orientation(0.3f, -0.1f, m);
    const float* k = camera_keyframe_at(0)->k;
    quaternion_orientation(k[0], k[1], k[2], k[3], q);
    for (int i = 0; i < 9; i++) EXPECT_NEAR(q[i], m[i], 1e-5f);

    camera_keyframe_at(2)->position[0] = 1; // mark the first key at 200
    delete_camera_keyframe(150);           // next key later: it goes
    ASSERT_EQ(camera_keyframe_count(), 3);
    EXPECT_EQ(camera_keyframe_at(2)->tic, 200);
    EXPECT_EQ(camera_keyframe_at(2)->position[0], 7);
    delete_camera_keyframe(10); // before every key: the first goes
    EXPECT_EQ(camera_keyframe_at(0)->tic, 100);
    delete_camera_keyframe(500); // past every key: the last goes
    ASSERT_EQ(camera_keyframe_count(), 1);
    EXPECT_EQ(camera_keyframe_at(0)->tic, 100);
    delete_camera_keyframe(100); // one key: the list empties
    EXPECT_EQ(camera_keyframe_count(), 0);

    add(key(1, 0, 60, 10));
    add(key(2, 0, 60, 20));
    remove_camera_keyframe(2); // past the list: nothing
    EXPECT_EQ(camera_keyframe_count(), 2);
    remove_camera_keyframe(0);
    EXPECT_EQ(camera_keyframe_at(0)->tic, 20);
}

TEST_F(Keyframes, PlaybackTakesOverTheTracksideViewOnlyWhileOn)
{
    camera_number = -1;
    free_camera = track_camera{{7, 8, 9}, 0, 0, 0, 0, 90, 0};
    add(key(3, 0, 45, 0));
    camera_view v;
    EXPECT_EQ(trackside_view(10, &v), 1);
    EXPECT_EQ(v.position[0], 7);
    keycam_mode = 1;
    EXPECT_EQ(trackside_view(10, &v), 0);
    EXPECT_EQ(v.position[0], 3);
    EXPECT_EQ(v.fov, 45);
    keycam_mode = 0;
}

} // namespace

namespace {

// The keyframe files in a fresh home folder: a round trip keeps every field,
// a bad line stops the read with what came before it kept, and the errors
// are reported, not taken for success.
TEST(KeyframeFiles, WriteReadAndTheirErrors)
{
    const std::string home = make_temp_folder();
    const subprocess_result result = run_in_subprocess([&] {
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        free_search_roots();
        array_init(&camera_keyframes, (int32_t)sizeof(camera_keyframe), 16);
        const camera_keyframe a = {{1.5f, 2, 3}, {0.1f, 0.2f, 0.3f, 0.9f}, 75.5f, 128};
        const camera_keyframe b = {{-4, 5, 6.25f}, {0, 0, 0, 1}, 90, 300};
        array_append(&camera_keyframes, &a);
        array_append(&camera_keyframes, &b);
        auto said = [](const char* message) { return strcmp(console_line_back(1), message) == 0; };
        if (!write_camera_keyframes("  lap one  ") || !said("Camera keys saved"))
            return 1;
        if (write_camera_keyframes("   ") || !said("Error saving camera keys"))
            return 1;
        const std::string text = read_whole_file(home + "/Velmoor/keycam/lap one");
        if (text != "1.5000 2.0000 3.0000 0.1000 0.2000 0.3000 0.9000 75.50 128\n"
                    "-4.0000 5.0000 6.2500 0.0000 0.0000 0.0000 1.0000 90.00 300\n")
            return 2;
        camera_keyframes.count = 0;
        if (!read_camera_keyframes("lap one") || camera_keyframe_count() != 2 || !said("Camera keys updated"))
            return 3;
        const camera_keyframe& r = *camera_keyframe_at(1);
        if (r.position[2] != 6.25f || r.k[3] != 1 || r.fov != 90 || r.tic != 300)
            return 4;
        if (camera_keyframe_at(0)->fov != 75.5f)
            return 5;
        // A missing file leaves the list as it was.
        if (read_camera_keyframes("none such") || camera_keyframe_count() != 2 ||
            !said("Error reading camera keys: keycam/none such"))
            return 6;
        std::ofstream(home + "/Velmoor/keycam/broken") << "1 2 3 0 0 0 1 90 5\n1 2 3\n4 5 6 0 0 0 1 90 9\n";
        if (read_camera_keyframes("broken") || camera_keyframe_count() != 1 || camera_keyframe_at(0)->tic != 5)
            return 7;
        return 0;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

} // namespace
