/*
 * Stores events in three parallel arrays used as a circle, with press or release kept as the top
 * bit of the code. Only head and count describe what is held: a push writes behind the newest
 * event, a pop moves head forward. The limited pop just checks the oldest stamp and leaves the
 * rest to the plain one.
 */
#include "platform/event_ring.h"

// Position 0 is the oldest event. With head 250, position 10 is slot 260 % 256 = 4.
static int32_t slot_of(const event_ring* ring, int32_t position)
{
    return (ring->head + position) % event_ring_capacity;
}

static void store(event_ring* ring, int32_t slot, uint32_t code, int32_t pressed, int32_t seconds,
                  int32_t microseconds)
{
    // The top bit comes from pressed alone, whatever the caller's code had there.
    ring->codes[slot] = pressed ? (code & ~event_release_bit) : (code | event_release_bit);
    ring->seconds[slot] = seconds;
    ring->microseconds[slot] = microseconds;
}

int push_input_event(event_ring* ring, uint32_t code, int32_t pressed, int32_t seconds,
                     int32_t microseconds)
{
    if (ring->count < event_ring_capacity) {
        store(ring, slot_of(ring, ring->count), code, pressed, seconds, microseconds);
        ring->count++;
        return 1;
    }
    if (pressed)
        return 0;
    // Full, and this is a release: a lost release would leave its control held
    // until pressed again, a lost press costs one action. The newest press
    // makes room (its own release, if it comes, is then a harmless extra).
    for (int32_t position = ring->count - 1; position >= 0; position--) {
        int32_t slot = slot_of(ring, position);
        if (ring->codes[slot] & event_release_bit)
            continue;
        // Closes the gap so that arrival order survives, and the count stays the same. If the
        // newest press is at position 253 of 256, events 254 and 255 move down one and the release
        // goes in at 255.
        for (int32_t later = position; later < ring->count - 1; later++) {
            int32_t to = slot_of(ring, later);
            int32_t from = slot_of(ring, later + 1);
            ring->codes[to] = ring->codes[from];
            ring->seconds[to] = ring->seconds[from];
            ring->microseconds[to] = ring->microseconds[from];
        }
        store(ring, slot_of(ring, ring->count - 1), code, pressed, seconds, microseconds);
        return 1;
    }
    return 0; // a ring of nothing but releases
}

int pop_input_event(event_ring* ring, uint32_t* code, int32_t* pressed, int32_t* seconds,
                    int32_t* microseconds)
{
    if (ring->count == 0)
        return 0;
    int32_t slot = ring->head;
    uint32_t stored = ring->codes[slot];
    if (code)
        *code = stored & ~event_release_bit;
    if (pressed)
        *pressed = (stored & event_release_bit) ? 0 : 1;
    if (seconds)
        *seconds = ring->seconds[slot];
    if (microseconds)
        *microseconds = ring->microseconds[slot];
    ring->head = (ring->head + 1) % event_ring_capacity;
    ring->count--;
    return 1;
}

int pop_input_event_before(event_ring* ring, uint32_t* code, int32_t* pressed,
                           int32_t limit_seconds, int32_t limit_microseconds)
{
    if (ring->count == 0)
        return 0;
    int32_t slot = ring->head;
    // Subtracts with a borrow, in 64 bits so that extreme stamps cannot overflow. Against a limit
    // of 10 s 200 us, an event at 9 s 900 us gives 1 - 1 = 0 and is taken; one at 10 s 300 us
    // gives -1 and stays. This relies on microseconds below one million.
    int64_t whole_seconds = (int64_t)limit_seconds - ring->seconds[slot];
    if ((int64_t)limit_microseconds - ring->microseconds[slot] < 0)
        whole_seconds -= 1;
    if (whole_seconds < 0)
        return 0;
    return pop_input_event(ring, code, pressed, nullptr, nullptr);
}
