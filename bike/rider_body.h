// What keeps the rider on the bike and what happens when the rider falls
// off: the soft springs that hold the rider body on the seat, the bail tests,
// the crash with its ropes and the re-seating, and the feet, which follow
// targets on the pegs or on the ground and fly free in a crash. The per-tic
// steps run inside the bike dynamics tic; rider_bail is also called by the
// ground and object contacts.
#pragma once
#include <ode/ode.h>

struct rider_slot;

// Position, identity rotation, and no motion, force or torque.
void body_place(dBodyID body, const float position[3]);

// The rider lets go of the bike: a crash starts.
void rider_bail(rider_slot* slot);
// Rider body back on the seat with the frame's rotation, rider joint
// attached again.
void reseat_rider(rider_slot* slot);
// The joint goes back on with the rider body left where it is (a replayed
// frame put it there), for a crash that a frame says is over.
void reseat_rider_in_place(rider_slot* slot);

// Where the feet want to be (world) and how much the ground target weighs in
// each; either weight output may be NULL.
void foot_targets(const rider_slot* slot, float left[3], float* left_weight, float right[3], float* right_weight);

// How hard it is to throw the rider off: 1.5 normally and while airborne,
// down to 1 just after landing from a long fall.
float rider_hardness(const rider_slot* slot);

// Steps of the dynamics tic, in their order there: the bail tests or the
// crash phase; the seat springs; the crash pose; the feet.
void update_crash(rider_slot* slot);
void update_rider_springs(rider_slot* slot);
void raise_crash_pose(rider_slot* slot);
void update_feet(rider_slot* slot);
