// The drawn rider's pose: the two-bone limb solve at, beyond and inside its
// reach, the torso tilt about the hip, the head look, and the bones of a
// rider seated on its bike.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/bike_info.h"
#include "bike/rider_body.h"
#include "bike/rider_pose.h"
#include "tests/bike/race_world.h"

namespace {

float distance(const float a[3], const float b[3])
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool finite3(const float v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

TEST(TwoBone, JointSitsWhereBothBonesMeet)
{
    const float S[3] = {0, 0, 0}, P[3] = {0, 5, -3};
    struct {
        float target[3];
        float l1, l2;
        bool reaches; // the end bone's tip is on the target
    } cases[] = {
        {{0, 0, -2}, 1.5f, 1.2f, true},
        {{1, 1, -1}, 1.5f, 1.2f, true},
        {{0, 0, -2.565f}, 1.5f, 1.2f, true}, // exactly 95 % of the length
        {{0, 0, -10}, 1.5f, 1.2f, false},    // far beyond reach
        {{0, 0, -0.1f}, 1.5f, 1.2f, false},  // nearer than the bones fold
        {{0, 0, 0}, 1.5f, 1.2f, false},      // on the shoulder itself
        {{0, 0, -1}, 1.0f, 1.0f, true},
    };
    for (const auto& c : cases) {
        float joint[3];
        two_bone(S, c.l1, c.target, c.l2, P, joint);
        ASSERT_TRUE(finite3(joint)) << c.target[2];
        EXPECT_NEAR(distance(S, joint), c.l1, 1e-4f) << c.target[2];
        if (c.reaches) {
            EXPECT_NEAR(distance(joint, c.target), c.l2, 1e-4f) << c.target[2];
        }
        // Bent toward the pole: above the line, which runs along -Z.
        if (distance(S, c.target) > 0) {
            EXPECT_GT(joint[1], 0) << c.target[2];
        }
    }
    // Out of reach the limb points at the target, bent at 95 % of its length.
    float far[3] = {0, 0, -10}, joint[3];
    two_bone(S, 1.5f, far, 1.2f, P, joint);
    const float hand[3] = {0, 0, -0.95f * 2.7f};
    EXPECT_NEAR(distance(joint, hand), 1.2f, 1e-4f);
}

TEST(TwoBone, APoleOnTheLineStillBends)
{
    const float S[3] = {0, 0, 0}, E[3] = {0, 0, -2}, P[3] = {0, 0, -5};
    float joint[3];
    two_bone(S, 1.5f, E, 1.2f, P, joint);
    ASSERT_TRUE(finite3(joint));
    EXPECT_NEAR(distance(S, joint), 1.5f, 1e-4f);
    EXPECT_NEAR(distance(joint, E), 1.2f, 1e-4f);
}

drawn_pose upright_at(float x, float y, float z)
{
    drawn_pose p = {{x, y, z}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
    return p;
}

TEST(TorsoTilt, ARiderCrowdingTheBarsSitsUpAboutTheHip)
{
    const bike_info* row = &bike_table[0];
    drawn_pose rider = upright_at(0, 3, 0), out;
    // The grips far ahead: no tilt.
    drawn_pose fork = upright_at(0, 0, -20);
    tilted_torso(row, &rider, &fork, &out);
    EXPECT_EQ(memcmp(&rider, &out, sizeof rider), 0);
    // The left grip moved onto the left shoulder: the full tilt.
    float shoulder[3], grip_local[3] = {0, row->grip_points[0][1], row->grip_points[0][2]};
    const float shoulder_local[3] = {0, row->shoulder_points[0][1], row->shoulder_points[0][2]};
    pose_point(&rider, shoulder_local, shoulder);
    fork = upright_at(shoulder[0] - grip_local[0], shoulder[1] - grip_local[1], shoulder[2] - grip_local[2]);
    tilted_torso(row, &rider, &fork, &out);
    float Y[3];
    pose_axis(&out, 1, Y);
    // Y leans back toward +Z by atan(0.375).
    EXPECT_NEAR(std::atan2(Y[2], Y[1]), std::atan(0.375f), 1e-5f);
    float hip_before[3], hip_after[3];
    pose_point(&rider, row->hip_points[0], hip_before);
    pose_point(&out, row->hip_points[0], hip_after);
    EXPECT_LT(distance(hip_before, hip_after), 1e-5f);
}

TEST(HeadLook, AtRestTheHeadLooksUpTheBackAndStaysFinite)
{
    const float still[3] = {0, 0, 0};
    struct {
        float angle; // the rider body turned about X
    } cases[] = {{0}, {1.5707963f}, {-1.5707963f}, {3.14159265f}};
    for (const auto& c : cases) {
        drawn_pose rider = upright_at(0, 0, 0);
        float s = std::sin(c.angle), co = std::cos(c.angle);
        const float R[9] = {1, 0, 0, 0, co, -s, 0, s, co};
        memcpy(rider.rotation, R, sizeof R);
        float head[9];
        head_look_rotation(&rider, still, head);
        for (int i = 0; i < 9; i++) ASSERT_TRUE(std::isfinite(head[i])) << c.angle;
        // The axes stay a rotation.
        for (int a = 0; a < 3; a++) {
            float len = 0;
            for (int i = 0; i < 3; i++) len += head[3 * i + a] * head[3 * i + a];
            EXPECT_NEAR(len, 1, 1e-4f) << c.angle;
        }
    }
    // Sitting upright and still, the head is level across and faces ahead.
    drawn_pose rider = upright_at(0, 0, 0);
    float head[9];
    head_look_rotation(&rider, still, head);
    EXPECT_NEAR(head[3], 0, 1e-5f) << "its X axis stays horizontal";
    EXPECT_GT(head[8], 0.5f) << "its Z axis stays backward";
}

TEST(RiderSkeleton, ASeatedRiderHoldsTheGripsAndStandsOnThePegs)
{
    race_world world;
    rider_slot* slot = world.build_rider(0);
    const bike_info* row = rider_get_bike_info(slot);
    drawn_pose rider, fork;
    read_drawn_pose(slot->bodies[BODY_RIDER], &rider);
    read_drawn_pose(slot->bodies[BODY_FORK_UPPER], &fork);
    float left[3], right[3], lw, rw;
    foot_targets(slot, left, &lw, right, &rw);
    rider_skeleton s;
    pose_rider_skeleton(row, &rider, &fork, left, lw, right, rw, 0, &s);
    float grip[2][3];
    pose_point(&fork, row->grip_points[0], grip[0]);
    pose_point(&fork, row->grip_points[1], grip[1]);
    for (int side = 0; side < 2; side++) {
        // The forearm's tip: from the elbow along -X (left) or +X (right).
        float sign = side ? 1.0f : -1.0f;
        float hand[3];
        for (int i = 0; i < 3; i++) hand[i] = s.pivot[side][i] + sign * row->forearm_length * s.axes[side][i];
        float reach = distance(s.pivot[2 + side], grip[side]);
        // The stock rider sits within reach of its grips and pegs.
        ASSERT_LT(reach, 0.95f * (row->upper_arm_length + row->forearm_length));
        EXPECT_LT(distance(hand, grip[side]), 1e-3f) << "side " << side;
        const float* foot = side ? right : left;
        float shin_end[3];
        for (int i = 0; i < 3; i++) shin_end[i] = s.pivot[4 + side][i] - row->shin_length * s.axes[4 + side][3 + i];
        float leg = distance(s.pivot[6 + side], foot);
        ASSERT_LT(leg, 0.95f * (row->thigh_length + row->shin_length));
        EXPECT_LT(distance(shin_end, foot), 1e-3f) << "side " << side;
    }
    for (int b = 0; b < RIDER_BONES; b++) {
        ASSERT_TRUE(finite3(s.pivot[b])) << b;
        // Every bone's axes are orthonormal.
        const float* R = s.axes[b];
        for (int a = 0; a < 3; a++)
            for (int c = 0; c < 3; c++) {
                float dot = R[3 * a] * R[3 * c] + R[3 * a + 1] * R[3 * c + 1] + R[3 * a + 2] * R[3 * c + 2];
                EXPECT_NEAR(dot, a == c ? 1.0f : 0.0f, 1e-4f) << "bone " << b;
            }
    }
}

} // namespace
