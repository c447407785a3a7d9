// The part of the race state that the bike simulation reads: the physics
// world and its one contact joint group, the tic clock and the gate drop, the
// slots and their kinds, the statues riders collide with and the course the
// riding assists steer toward. The race (race/race_state.h) owns the rest of
// the race state and drives these fields: the track load fills them and the
// race tic advances the clock. The bike code only reads them, except the
// statues' last-contact tic.
#pragma once
#include <cstdint>

#include <ode/ode.h>

#include "bike/rider_slot.h"

struct shape_set;
struct terrain;

// How a slot's rider is driven.
enum slot_kind {
    SLOT_SIMULATED = 0, // the local player: simulated here
    SLOT_FROM_HISTORY = 1, // remote or replayed: set from recorded frames
    SLOT_ROBOT = 2, // auto pilot: simulated here
};

// A placed track object, as far as riders collide with it.
struct statue {
    shape_set* shape; // private copy, or NULL for none
    float position[3];
    float orientation[9]; // row-major
    float upright; // not 0: collide with the shape unrotated
    int32_t contact_tic; // tic of the last rider contact
};

// A timing gate, as far as riders steer toward it.
struct timing_gate {
    float position[3];
    float direction[3];
    float radius;
};

// Lap-list entries at or above this mark a crossing that is not timed; the
// gate index is the entry less the mark.
enum { UNTIMED_GATE_MARK = 100000 };

struct race_shared {
    rider_slot* riders[RIDER_SLOTS]; // NULL for an empty slot
    int32_t slot_kinds[RIDER_SLOTS];
    int32_t viewed_slot;
    int32_t current_tic; // 0 when a track is loaded, +1 per race tic
    double tic_length; // 1/128 s
    int32_t gate_drop_tic;
    dWorldID world;
    dJointGroupID contact_group; // emptied after every world step
    terrain* ground; // the one terrain record
    statue* statues;
    int32_t statue_count;
    const int32_t* gate_statues; // indexes into statues: the starting gate
    int32_t gate_statue_count;
    const timing_gate* timing_gates;
    int32_t timing_gate_count;
    const int32_t* lap_gates; // the first-lap list followed by the normal-lap list
    int32_t first_lap_length;
    int32_t normal_lap_length;
};

extern race_shared race;

// Puts the record back as the program starts: no riders, world, terrain or
// track objects, the clock at 0 and tics of 1/128 s. What the fields pointed
// at is the owners' to free first.
void reset_race_shared();

// Nonzero when the slot must be neither drawn nor heard: no rider in it, or
// the race hides the rider in it.
int slot_hidden(int slot_index);
// The race's own reasons to hide a filled slot (warm-up, missing history):
// the race puts its rule here; NULL hides nothing but empty slots.
extern int (*race_hides_rider)(int slot_index);

// The gate of crossing number n (0 = the first crossing), counting over the
// first lap and then the repeating normal lap, or NULL without gates.
const timing_gate* gate_of_crossing(int32_t n);
