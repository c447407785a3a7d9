// The per-slot ring of recorded rider frames that riders driven from history
// (remote riders, demo riders, ghosts) are rebuilt from. The network client
// and the demo reader add the frames of those riders; the demo writer adds
// the frames of the riders simulated here, so that it can write them out in
// blocks. The frame replay reads them.
#pragma once
#include <cstdint>

#include "bike/rider_frame.h"
#include "bike/rider_slot.h"

enum { HISTORY_ENTRIES = 128 };

struct state_history {
    int32_t newest; // ring index of the newest entry
    int32_t pending; // entries added since the demo writer last wrote the slot, 0..128
    int32_t tics[HISTORY_ENTRIES]; // -1 = empty; strictly decreasing going back from newest
    uint8_t frames[HISTORY_ENTRIES][RIDER_FRAME_BYTES];
    int32_t last_update; // tic of the newest state the network client received
    int32_t ping; // as the server reports it
};

extern state_history state_histories[RIDER_SLOTS];

// Every ring of every slot emptied: newest 0, nothing pending, every tic -1,
// every frame zero. The last update and ping stay.
void clear_state_histories();
// The same for one slot (nothing for a slot outside 0..159).
void clear_state_history(int slot);

// Inserts one frame at its place in tic order. A tic already stored is
// ignored; a frame older than every entry of a full ring is dropped; the
// oldest entry makes room otherwise. A slot outside 0..159 prints
// "add_state_to_history: slot out of range" on the console and stores
// nothing.
void add_state_to_history(int slot, const uint8_t frame[RIDER_FRAME_BYTES], int32_t tic);
