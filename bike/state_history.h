// The per-slot ring of recorded rider frames that riders driven from history
// (remote riders, demo riders) are rebuilt from. The race's history code
// adds the frames; the frame replay reads them.
#pragma once
#include <cstdint>

#include "bike/rider_frame.h"
#include "bike/rider_slot.h"

enum { HISTORY_ENTRIES = 128 };

struct state_history {
    int32_t newest; // ring index of the newest entry
    int32_t tics[HISTORY_ENTRIES]; // -1 = empty; strictly decreasing going back from newest
    uint8_t frames[HISTORY_ENTRIES][RIDER_FRAME_BYTES];
};

extern state_history state_histories[RIDER_SLOTS];

// Every ring of every slot emptied: newest 0, every tic -1, every frame zero.
void clear_state_histories();
