// Flaggers: billboards that wave flags. The start flagger walks across the
// start with five poses, the finish flagger shows the lap state with four,
// and each track flagger shows its second pose while the rider-down flag of
// one of its gates is set. All come from the track's "flaggers" file; the
// scene drawing animates them.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"
#include "render/gl_init.h"

enum { FLAGGER_GATES = 4 };

struct flagger {
    int32_t billboard;
    texture_id pose_1, pose_2;
    int32_t gates[FLAGGER_GATES]; // timing-gate indexes, -1 = none
};
static_assert(sizeof(flagger) == 28);

struct start_flagger_record {
    int32_t billboard; // -1 = none
    texture_id poses[5];
    float from[3]; // x, height above terrain, z
    float to[3];
    float walk_duration; // seconds
};

struct finish_flagger_record {
    int32_t billboard; // -1 = none
    texture_id poses[4]; // normal, half-way lap, last lap, finished
};

extern growable_array flagger_list;
extern start_flagger_record start_flagger;
extern finish_flagger_record finish_flagger;

// Both headers back to none (as at every load).
void reset_header_flaggers();
// Reads "@" + folder + "/flaggers", creating the flaggers' billboards; the
// flaggers read before a field that does not read stay. Gate indexes are
// clamped to the timing gates read before. 0 when the file does not open.
int read_flaggers(const char* folder);
// Frees the flagger list and resets the headers.
void free_flaggers();
