// Pose sequences: frame selection and blending, the bounds on their sizes and counts, and statues posed from them.
#include <gtest/gtest.h>

#include <cmath>

#include "bike/race_shared.h"
#include "race/statues.h"
#include "script/pose_sequences.h"

namespace {

// One requested frame and the pair it should resolve to. The weight is the share of the second
// frame, so frame 2.5 means half of frame 2 and half of frame 3.
struct blend_case {
    double frame;
    int32_t first, second;
    float weight;
};

TEST(pose_frames, selection_of_a_four_frame_sequence)
{
    // Whole frames, and requests outside 0 to 3, give the same index twice with weight 0, so the
    // second index stays inside the sequence. NaN and anything below 0 land on frame 0; 3.7 and
    // 1e300 hold the last frame.
    const blend_case cases[] = {{2.5, 2, 3, 0.5f}, {3.7, 3, 3, 0}, {-1, 0, 0, 0},  {2.0, 2, 2, 0},
                                {0, 0, 0, 0},      {0.25, 0, 1, 0.25f}, {3, 3, 3, 0}, {NAN, 0, 0, 0},
                                {1e300, 3, 3, 0},  {-INFINITY, 0, 0, 0}};
    for (const blend_case& c : cases) {
        // No case expects -9, so an output that the call leaves unwritten fails the check.
        int32_t a = -9, b = -9;
        float w = -9;
        pose_frame_blend(c.frame, 4, &a, &b, &w);
        EXPECT_EQ(a, c.first) << c.frame;
        EXPECT_EQ(b, c.second) << c.frame;
        EXPECT_EQ(w, c.weight) << c.frame;
    }
}

struct poses : ::testing::Test {
    void SetUp() override
    {
        reset_race_shared();
        // With the base at 0, the index passed to the posing calls and the one passed to
        // statue_art_at name the same statue.
        statue_marks.script_base = 0;
        create_statue(0, 0, 0, 4, nullptr, nullptr, nullptr);
        create_statue(5, 0, 0, 4, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        pose_sequences_free();
        free_statues();
        reset_race_shared();
    }
};

TEST_F(poses, new_sequence_has_zero_centres_and_identity_rotations)
{
    ASSERT_EQ(create_pose_sequence(2, 3), 0);
    const pose_sequence& s = pose_sequences[0];
    for (int k = 0; k < 3 * 3; k++) EXPECT_EQ(s.rest_centres[k], 0.0f);
    for (int k = 0; k < 2 * 3 * 3; k++) EXPECT_EQ(s.frame_centres[k], 0.0f);
    // Entries 0, 4 and 8 of each 3 by 3 matrix form its diagonal, which k % 4 == 0 picks out.
    for (int p = 0; p < 2 * 3; p++)
        for (int k = 0; k < 9; k++) EXPECT_EQ(s.frame_rotations[p * 9 + k], k % 4 == 0 ? 1.0f : 0.0f);
}

TEST_F(poses, posing_blends_neighbouring_frames_entry_by_entry)
{
    ASSERT_EQ(create_pose_sequence(4, 2), 0);
    const float rest[3] = {1, 2, 3};
    ASSERT_EQ(set_pose_sequence_rest(0, 1, rest), 1);
    for (int f = 0; f < 4; f++)
        for (int b = 0; b < 2; b++) {
            float centre[3] = {10.0f * f, (float)b, -1.0f * f};
            float rotation[9];
            // These are no real rotations. Distinct numbers show that each entry is blended
            // separately and not normalised afterwards.
            for (int k = 0; k < 9; k++) rotation[k] = (float)(f * 100 + k);
            ASSERT_EQ(set_pose_sequence_frame(0, f, b, centre, rotation), 1);
        }
    ASSERT_EQ(pose_statue_from_sequence(1, 0, 2.5), 1);
    const statue_art* art = statue_art_at(1);
    ASSERT_EQ(art->bone_count, 2);
    // Bone 1 starts at entry 3 of the centres and entry 9 of the rotations.
    EXPECT_EQ(art->rest_centres[3], 1.0f);
    EXPECT_EQ(art->bone_centres[3], 25.0f);
    EXPECT_EQ(art->bone_centres[5], -2.5f);
    EXPECT_EQ(art->bone_rotations[9 + 4], 254.0f); // 204 .. 304, half way
    ASSERT_EQ(pose_statue_from_sequence(1, 0, 2.0), 1);
    EXPECT_EQ(art->bone_centres[0], 20.0f);
    // Past the last frame the pose holds at frame 3 and does not blend back towards frame 0.
    ASSERT_EQ(pose_statue_from_sequence(1, 0, 3.7), 1);
    EXPECT_EQ(art->bone_centres[0], 30.0f);
    ASSERT_EQ(pose_statue_from_sequence(1, 0, NAN), 1);
    EXPECT_EQ(art->bone_centres[0], 0.0f);
}

TEST_F(poses, a_posed_statue_keeps_its_bone_count)
{
    float rest[96] = {}, centres[96] = {}, rotations[288] = {};
    centres[0] = 7;
    ASSERT_EQ(pose_statue(0, 12, rest, centres, rotations), 1);
    // The changed centre marks whether a posing was applied: after the refused call with 10 bones
    // it must still read 7, and after the accepted one with 12 it reads 9.
    centres[0] = 9;
    EXPECT_EQ(pose_statue(0, 10, rest, centres, rotations), 0);
    EXPECT_EQ(statue_art_at(0)->bone_count, 12);
    EXPECT_EQ(statue_art_at(0)->bone_centres[0], 7.0f);
    ASSERT_EQ(create_pose_sequence(3, 10), 0);
    EXPECT_EQ(pose_statue_from_sequence(0, 0, 1), 0);
    EXPECT_EQ(pose_statue(0, 12, rest, centres, rotations), 1);
    EXPECT_EQ(statue_art_at(0)->bone_centres[0], 9.0f);
}

TEST_F(poses, ranges_of_sequences_frames_and_bones)
{
    const float v[9] = {};
    ASSERT_EQ(create_pose_sequence(2, 3), 0);
    EXPECT_EQ(set_pose_sequence_rest(0, 3, v), 0);
    EXPECT_EQ(set_pose_sequence_rest(0, -1, v), 0);
    EXPECT_EQ(set_pose_sequence_rest(1, 0, v), 0);
    EXPECT_EQ(set_pose_sequence_frame(0, 2, 0, v, v), 0);
    // Frame 1 and bone 2 are the last ones of a 2 by 3 sequence, so this is the upper edge that
    // must still be accepted.
    EXPECT_EQ(set_pose_sequence_frame(0, 1, 2, v, v), 1);
    EXPECT_EQ(pose_statue_from_sequence(2, 0, 0), 0); // no such statue
    EXPECT_EQ(pose_statue_from_sequence(-1, 0, 0), 0);
    // Creation reports failure as -1 because 0 is a valid sequence index.
    EXPECT_EQ(create_pose_sequence(0, 3), -1);
    EXPECT_EQ(create_pose_sequence(POSE_FRAMES_MAX + 1, 1), -1);
    EXPECT_EQ(create_pose_sequence(1, 0), -1);
}

TEST_F(poses, the_1025th_sequence_and_the_memory_budget_are_refused)
{
    for (int k = 0; k < POSE_SEQUENCE_MAX; k++) ASSERT_EQ(create_pose_sequence(1, 1), k);
    EXPECT_EQ(create_pose_sequence(1, 1), -1);
    pose_sequences_free();
    // 65536 frames of 32 bones take 96 MiB: the third would pass 256 MiB.
    EXPECT_EQ(create_pose_sequence(POSE_FRAMES_MAX, POSE_BONES_MAX), 0);
    EXPECT_EQ(create_pose_sequence(POSE_FRAMES_MAX, POSE_BONES_MAX), 1);
    EXPECT_EQ(create_pose_sequence(POSE_FRAMES_MAX, POSE_BONES_MAX), -1);
    // A refused creation uses up no index, and a small sequence still fits beside the two that
    // take 192 MiB.
    EXPECT_EQ(create_pose_sequence(2, 2), 2);
}

} // namespace
