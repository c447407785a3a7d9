// Pose sequences: animations a track script stores once (per frame, every
// bone's centre and 3 x 3 rotation, with a rest centre per bone) and then
// poses boned statues from at any fractional frame, blending the two frames
// around it. They belong to the loaded script: at most 1024, numbered in
// creation order, all freed when the script is unloaded. Statues are named
// by script index (the "statues" file's first statue is 0; negative
// indexes reach the track's own statues before it).
#pragma once
#include <cstdint>

enum {
    POSE_SEQUENCE_MAX = 1024,
    POSE_BONES_MAX = 32,
    // A sequence's frames are bounded so that a script cannot ask for more
    // memory than any animation needs.
    POSE_FRAMES_MAX = 65536,
};
// All sequences of a script together hold at most this many bytes.
const uint64_t pose_memory_limit = 256u << 20;

struct pose_sequence {
    int32_t frame_count;
    int32_t bone_count;
    float* rest_centres; // bones x 3
    float* frame_centres; // frames x bones x 3, frame-major
    float* frame_rotations; // frames x bones x 9
};

extern pose_sequence pose_sequences[POSE_SEQUENCE_MAX];
extern int32_t pose_sequence_count;

// No sequences (at a script load; nothing is freed).
void pose_sequences_reset();
// Frees every sequence's arrays; the count becomes 0.
void pose_sequences_free();

// The new sequence's index, or -1: 1024 exist, a count out of range
// (frames 1..65536, bones 1..32), the sequences' memory budget is spent (or
// the loaded script's heap budget, which the sequences count in), the
// script's run time is spent while the sequence is filled, or no memory.
// Centres start at 0, every rotation as the identity.
int32_t create_pose_sequence(int32_t frame_count, int32_t bone_count);
// 1, or 0 when the sequence or the bone is out of range.
int32_t set_pose_sequence_rest(int32_t sequence, int32_t bone, const float centre[3]);
int32_t set_pose_sequence_frame(int32_t sequence, int32_t frame, int32_t bone, const float centre[3],
                                const float rotation[9]);

// The frame pair and weight that frame f of a sequence of `frames` frames
// uses: *first and *second (equal when one frame is used exactly) and the
// weight of the second. A NaN frame uses frame 0.
void pose_frame_blend(double f, int32_t frames, int32_t* first, int32_t* second, float* weight);

// Poses statue script index `statue` directly from 3 x bones rest numbers,
// 3 x bones centre numbers and 9 x bones rotation numbers; 1, or 0 for a
// bone count outside 1..32, a statue out of range, a statue posed before
// with another bone count, or no memory for its pose.
int32_t pose_statue(int32_t statue, int32_t bone_count, const float* rest, const float* centres,
                    const float* rotations);
// Poses the statue from the sequence at frame f; 1, or 0 as above.
int32_t pose_statue_from_sequence(int32_t statue, int32_t sequence, double f);
