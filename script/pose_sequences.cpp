// Pose sequences of the loaded track script and the posing of boned statues.
#include "script/pose_sequences.h"

#include <cmath>
#include <cstring>

#include "core/alloc.h"
#include "race/statues.h"
#include "script/script_engine.h"
#include "script/script_guard.h"
#include "script/script_host.h"

// Keeps each stored animation in a fixed table slot, its three float arrays on the heap and its
// size counted against two budgets, then copies or blends those arrays into buffers owned by a
// statue's art record. A script creates a sequence, fills in rest centres and frames by index, and
// poses statues from it or directly from its own numbers. Both ways of posing share the statue
// lookup and the buffer preparation, so a statue keeps the bone count it was first posed with.
// Sequence indexes stay valid until the table is reset or freed as a whole.
pose_sequence pose_sequences[POSE_SEQUENCE_MAX];
int32_t pose_sequence_count = 0;
// Bytes held by the sequences, against pose_memory_limit.
static uint64_t pose_memory_used = 0;

void pose_sequences_reset()
{
    // Only the counters are cleared here, so arrays that are still owned must go through
    // pose_sequences_free first.
    pose_sequence_count = 0;
    pose_memory_used = 0;
}

// The loaded script's heap budget, which the sequences share with it; NULL
// outside a script or once it was stopped.
static script_memory* script_budget()
{
    return script_current ? script_current->memory : nullptr;
}

static uint64_t sequence_bytes(int32_t frame_count, int32_t bone_count)
{
    // Each pose takes 12 floats (3 centre, 9 rotation) and each bone 3 more for its rest centre.
    // For 2 frames of 3 bones that is 9 + 6 * 12 = 81 floats, or 324 bytes. Creation and freeing
    // both use this sum, so charges and discharges match.
    const uint64_t poses = (uint64_t)frame_count * (uint64_t)bone_count;
    return ((uint64_t)bone_count * 3 + poses * 12) * sizeof(float);
}

void pose_sequences_free()
{
    for (int32_t i = 0; i < pose_sequence_count; i++) {
        pose_sequence& s = pose_sequences[i];
        // The size is worked out again from the record's counts, so this has to come before the
        // memset that clears them.
        script_memory_discharge(script_budget(), sequence_bytes(s.frame_count, s.bone_count));
        checked_free(s.rest_centres);
        checked_free(s.frame_centres);
        checked_free(s.frame_rotations);
        memset(&s, 0, sizeof s);
    }
    pose_sequence_count = 0;
    pose_memory_used = 0;
}

static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

int32_t create_pose_sequence(int32_t frame_count, int32_t bone_count)
{
    if (pose_sequence_count >= POSE_SEQUENCE_MAX) return -1;
    if (frame_count < 1 || frame_count > POSE_FRAMES_MAX || bone_count < 1 || bone_count > POSE_BONES_MAX)
        return -1;
    const uint64_t poses = (uint64_t)frame_count * (uint64_t)bone_count;
    const uint64_t bytes = sequence_bytes(frame_count, bone_count);
    // The used total never exceeds the limit, so the subtraction can't wrap. The largest sequence,
    // 65536 frames of 32 bones, takes about 96 MiB, so two of them fit and a third is refused.
    if (bytes > pose_memory_limit - pose_memory_used) return -1;
    // The sequences are the script's memory as much as its heap is.
    if (!script_memory_charge(script_budget(), bytes)) return -1;
    auto* rest = (float*)checked_malloc((uint64_t)bone_count * 3 * sizeof(float));
    auto* centres = (float*)checked_malloc(poses * 3 * sizeof(float));
    auto* rotations = (float*)checked_malloc(poses * 9 * sizeof(float));
    bool made = rest && centres && rotations;
    if (made) {
        memset(rest, 0, (size_t)bone_count * 3 * sizeof(float));
        memset(centres, 0, (size_t)poses * 3 * sizeof(float));
        // The fill is the script's work too: a run whose time is spent in
        // it gets no sequence and is stopped once back in the engine.
        for (uint64_t p = 0; p < poses && made; p++) {
            memcpy(rotations + p * 9, identity, sizeof identity);
            // The clock is read once per 65536 poses to keep the fill cheap. A sequence with fewer
            // poses is filled without a check, and one of 65536 frames by 32 bones is checked 32
            // times.
            if ((p & 0xffff) == 0xffff && script_run_overdue()) made = false;
        }
    }
    if (!made) {
        checked_free(rest);
        checked_free(centres);
        checked_free(rotations);
        // The script's budget was charged before the allocations and must be given back.
        // pose_memory_used has not been raised yet, so it needs no undoing.
        script_memory_discharge(script_budget(), bytes);
        return -1;
    }
    pose_sequence& s = pose_sequences[pose_sequence_count];
    s.frame_count = frame_count;
    s.bone_count = bone_count;
    s.rest_centres = rest;
    s.frame_centres = centres;
    s.frame_rotations = rotations;
    pose_memory_used += bytes;
    // The count goes up only after the record is complete, so sequence_at never hands out a
    // half-made sequence.
    return pose_sequence_count++;
}

static pose_sequence* sequence_at(int32_t index)
{
    return index >= 0 && index < pose_sequence_count ? &pose_sequences[index] : nullptr;
}

int32_t set_pose_sequence_rest(int32_t sequence, int32_t bone, const float centre[3])
{
    pose_sequence* s = sequence_at(sequence);
    if (!s || bone < 0 || bone >= s->bone_count) return 0;
    memcpy(s->rest_centres + bone * 3, centre, 3 * sizeof(float));
    return 1;
}

int32_t set_pose_sequence_frame(int32_t sequence, int32_t frame, int32_t bone, const float centre[3],
                                const float rotation[9])
{
    pose_sequence* s = sequence_at(sequence);
    if (!s || frame < 0 || frame >= s->frame_count || bone < 0 || bone >= s->bone_count) return 0;
    // Poses are stored frame by frame. With 4 bones, frame 2 and bone 1 give pose 9, whose centre
    // starts at float 27 and whose rotation starts at float 81.
    const int64_t at = (int64_t)frame * s->bone_count + bone;
    memcpy(s->frame_centres + at * 3, centre, 3 * sizeof(float));
    memcpy(s->frame_rotations + at * 9, rotation, 9 * sizeof(float));
    return 1;
}

void pose_frame_blend(double f, int32_t frames, int32_t* first, int32_t* second, float* weight)
{
    *weight = 0;
    if (!(f > 0)) { // at most 0, or NaN
        *first = *second = 0;
    } else if (f >= frames - 1) {
        *first = *second = frames - 1;
    } else {
        // Here f lies below the last frame, so the second frame is still in range. With 5 frames,
        // f = 2.25 gives frames 2 and 3 with weight 0.25, while f = 2 gives frame 2 twice with
        // weight 0.
        const double t = std::floor(f);
        const double w = f - t;
        *first = (int32_t)t;
        *second = w == 0 ? *first : *first + 1;
        *weight = (float)w;
    }
}

// The statue's art record for a script index, or NULL.
static statue_art* statue_for_script(int32_t index)
{
    // The sum is made in 64 bits so that an extreme script index can't overflow before the range
    // check. With a base of 10, index -3 reaches statue 7.
    const int64_t at = (int64_t)statue_marks.script_base + index;
    if (at < 0 || at >= statue_count()) return nullptr;
    return statue_art_at((int32_t)at);
}

// Gives a statue pose buffers for `bones` bones, or keeps the ones it has
// when they are for that many; 0 when it has another count or no memory.
static int prepare_pose(statue_art* art, int32_t bones)
{
    // A bone count of 0 marks a statue without pose buffers, so callers must pass at least 1.
    // pose_statue checks this itself, and a sequence can't be created with fewer.
    if (art->bone_count == bones) return 1;
    if (art->bone_count != 0) return 0;
    auto* rest = (float*)checked_malloc((uint64_t)bones * 3 * sizeof(float));
    auto* centres = (float*)checked_malloc((uint64_t)bones * 3 * sizeof(float));
    auto* rotations = (float*)checked_malloc((uint64_t)bones * 9 * sizeof(float));
    if (!rest || !centres || !rotations) {
        checked_free(rest);
        checked_free(centres);
        checked_free(rotations);
        return 0;
    }
    art->rest_centres = rest;
    art->bone_centres = centres;
    art->bone_rotations = rotations;
    // The count is set last, once all three buffers are in place, because a matching count alone
    // lets later calls write to them.
    art->bone_count = bones;
    return 1;
}

int32_t pose_statue(int32_t statue, int32_t bone_count, const float* rest, const float* centres,
                    const float* rotations)
{
    if (bone_count < 1 || bone_count > POSE_BONES_MAX) return 0;
    statue_art* art = statue_for_script(statue);
    if (!art || !prepare_pose(art, bone_count)) return 0;
    memcpy(art->rest_centres, rest, (size_t)bone_count * 3 * sizeof(float));
    memcpy(art->bone_centres, centres, (size_t)bone_count * 3 * sizeof(float));
    memcpy(art->bone_rotations, rotations, (size_t)bone_count * 9 * sizeof(float));
    return 1;
}

int32_t pose_statue_from_sequence(int32_t statue, int32_t sequence, double f)
{
    pose_sequence* s = sequence_at(sequence);
    statue_art* art = statue_for_script(statue);
    // All checks come before the first copy, so a refused call leaves the statue's existing pose
    // untouched.
    if (!s || !art || !prepare_pose(art, s->bone_count)) return 0;
    int32_t a, b;
    float w;
    pose_frame_blend(f, s->frame_count, &a, &b, &w);
    const int32_t bones = s->bone_count;
    // Rest centres belong to the whole sequence, so they are copied as they are and take no part
    // in the blend.
    memcpy(art->rest_centres, s->rest_centres, (size_t)bones * 3 * sizeof(float));
    const float* centres_a = s->frame_centres + (int64_t)a * bones * 3;
    const float* rotations_a = s->frame_rotations + (int64_t)a * bones * 9;
    // A whole frame, or one clamped to either end, is copied exactly and needs no second frame.
    if (a == b) {
        memcpy(art->bone_centres, centres_a, (size_t)bones * 3 * sizeof(float));
        memcpy(art->bone_rotations, rotations_a, (size_t)bones * 9 * sizeof(float));
        return 1;
    }
    const float* centres_b = s->frame_centres + (int64_t)b * bones * 3;
    const float* rotations_b = s->frame_rotations + (int64_t)b * bones * 9;
    // Each number moves from frame a towards frame b by the weight: 1 and 3 at weight 0.25 give
    // 1.5. The rotation entries are blended one by one in the same way.
    for (int32_t k = 0; k < bones * 3; k++)
        art->bone_centres[k] = centres_a[k] + (centres_b[k] - centres_a[k]) * w;
    for (int32_t k = 0; k < bones * 9; k++)
        art->bone_rotations[k] = rotations_a[k] + (rotations_b[k] - rotations_a[k]) * w;
    return 1;
}
