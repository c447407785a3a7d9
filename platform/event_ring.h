// The display's input event ring: 256 time-stamped key and button events,
// first in first out in the order they arrived. The caller holds the event
// mutex around every operation.
#pragma once
#include <cstdint>

const int32_t event_ring_capacity = 256;
// Set in a stored code for a release.
const uint32_t event_release_bit = 0x80000000u;

struct event_ring {
    int32_t head;  // slot of the oldest event
    int32_t count;
    uint32_t codes[event_ring_capacity];
    int32_t seconds[event_ring_capacity];
    int32_t microseconds[event_ring_capacity];
};

// Appends an event. A full ring keeps what it holds and drops a new press;
// a new release instead takes the place of the newest press, so that no
// control is left held for good. Returns 1 when the event was stored.
int push_input_event(event_ring* ring, uint32_t code, int32_t pressed, int32_t seconds,
                     int32_t microseconds);

// Takes the oldest event. Returns 0 when the ring is empty. Any out pointer
// may be NULL.
int pop_input_event(event_ring* ring, uint32_t* code, int32_t* pressed, int32_t* seconds,
                    int32_t* microseconds);

// Takes the oldest event only when it is stamped no later than the limit;
// a later head blocks everything behind it. Returns 1 when an event was taken.
int pop_input_event_before(event_ring* ring, uint32_t* code, int32_t* pressed,
                           int32_t limit_seconds, int32_t limit_microseconds);
