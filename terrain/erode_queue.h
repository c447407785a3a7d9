// The erode queue: a ring of decoded erosion points waiting to be dug into
// the ground. Records from this machine's wheels, from the race server and
// from demos all enter it; once per drawn frame the main loop lets it apply a
// budgeted number of points, so a burst of records spreads over frames and
// points near the rider wait a little so the ground does not jump under the
// camera. The ground changes only through decoded records, applied in order.
#pragma once
#include <cstdint>

#include "terrain/erosion_record.h"
#include "terrain/terrain.h"

const int32_t erode_queue_slots = 131072;
const int32_t erode_hold_none = 2147483647;
const int32_t erode_hold_tics = 256;          // longest wait of a point near the viewer
const int32_t erode_busy_entries = 8192;      // beyond this, nothing waits for the viewer
const float erode_viewer_distance_squared = 100.0f;
const float erosion_strength_highest = 100.0f; // the most the command line allows

struct erode_queue {
    erode_entry entries[erode_queue_slots];
    int32_t head;
    int32_t count;
    int32_t hold_deadline;   // a race tic; erode_hold_none for none
    int32_t full_reported;   // "Erode queue full!" is said once per run
};

extern erode_queue erosion_queue;

// Decodes a record into the queue (from the race server, a demo, or this
// machine's own wheels when offline). A record shorter than 17 bytes or of
// another type is ignored; entries that find the queue full are dropped.
void enqueue_erosion_message(const uint8_t* record, int32_t length);

// Empties the queue and clears the hold deadline.
void erosion_queue_reset();

// Applies queued entries to the terrain within this frame's budget: 4, plus
// 1 per 512 queued, plus 1 per 64 queued beyond 8192. `viewer` is the first
// locally simulated rider's position (x, y, z) or NULL; `rate` the race's
// erosion strength (its setting / 1024), limited to 0 .. 100; `tic` the
// race's current tic, in which the hold deadline counts.
void erosion_queue_process(terrain* t, const float* viewer, float rate, int32_t tic);

// Digs one entry into the ground at strength `a` (the rate / 2048) and puts
// the material down again a little way along the push: the queue's work for
// one entry.
void apply_erode_entry(terrain* t, const erode_entry& entry, float a);

// The erosion parameters under (x, z); the defaults when the terrain has no
// tile kinds.
const erosion_params* erosion_params_at(const terrain* t, float x, float z);
