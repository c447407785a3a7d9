// The state history rings and their ordered insertion.
#include "bike/state_history.h"

#include <cstring>

#include "core/console.h"

static state_history make_empty_history()
{
    state_history h = {};
    for (int32_t& tic : h.tics) tic = -1;
    return h;
}

static state_history empty_history = make_empty_history();

state_history state_histories[RIDER_SLOTS];

static bool histories_cleared = [] {
    clear_state_histories();
    return true;
}();

void clear_state_histories()
{
    (void)histories_cleared;
    for (state_history& h : state_histories) {
        const int32_t last_update = h.last_update, ping = h.ping;
        h = empty_history;
        h.last_update = last_update;
        h.ping = ping;
    }
}

void clear_state_history(int slot)
{
    if (slot < 0 || slot >= RIDER_SLOTS) return;
    state_history& h = state_histories[slot];
    const int32_t last_update = h.last_update, ping = h.ping;
    h = empty_history;
    h.last_update = last_update;
    h.ping = ping;
}

void add_state_to_history(int slot, const uint8_t frame[RIDER_FRAME_BYTES], int32_t tic)
{
    if (slot < 0 || slot >= RIDER_SLOTS) {
        console_print("add_state_to_history: slot out of range");
        return;
    }
    state_history& h = state_histories[slot];
    if (h.newest < 0 || h.newest >= HISTORY_ENTRIES) h.newest = 0;
    // Walk back to the newest entry at or below the tic; an empty entry
    // always qualifies. `steps` entries newer than it move up one place.
    int at = h.newest, steps = 0;
    while (steps < HISTORY_ENTRIES && h.tics[at] != -1 && h.tics[at] > tic) {
        at = (at + HISTORY_ENTRIES - 1) % HISTORY_ENTRIES;
        steps++;
    }
    if (steps == HISTORY_ENTRIES) return; // older than all of a full ring
    if (h.tics[at] == tic) return;
    // Move the newer entries up one place, newest first; the one pushed out
    // past the new newest is the oldest.
    int to = (h.newest + 1) % HISTORY_ENTRIES;
    for (int k = 0; k < steps; k++) {
        int from = (to + HISTORY_ENTRIES - 1) % HISTORY_ENTRIES;
        h.tics[to] = h.tics[from];
        memcpy(h.frames[to], h.frames[from], RIDER_FRAME_BYTES);
        to = from;
    }
    h.tics[to] = tic;
    memcpy(h.frames[to], frame, RIDER_FRAME_BYTES);
    h.newest = (h.newest + 1) % HISTORY_ENTRIES;
    h.pending = h.pending < HISTORY_ENTRIES ? h.pending + 1 : HISTORY_ENTRIES;
}
