// Contacts between the parts of a rider (bike parts, wheels and the rider
// body, each with its collision shape) and the shapes of other things:
// another rider's parts, statues and the starting gate. Every contact is a
// pair of spheres; a tyre takes part as a sphere riding on its tyre ring at
// the point nearest the other sphere.
#pragma once
#include <ode/ode.h>

#include "bike/rider_slot.h"

struct rider_slot;
struct shape_set;
struct wheel_contact;
struct rider_bounds;

// Which parts of a rider touched.
enum part_bits {
    PART_FRAME = 1,
    PART_FRONT_WHEEL = 2,
    PART_REAR_WHEEL = 4,
    PART_FORK_UPPER = 8,
    PART_FORK_LOWER = 16,
    PART_SWINGARM = 32,
    PART_RIDER = 64,
    PART_FRONT_END = PART_FRONT_WHEEL | PART_FORK_LOWER,
};

// The mode of every pair is CONTACT_JOINTS, CONTACT_TEST or anything else
// for direct forces (bike/soft_contact.h). A NULL body is a static object.

// 1 when any sphere of a touches any sphere of b.
int shape_pair_contacts(shape_set* a, dBodyID body_a, const float position_a[3], const float rotation_a[9],
                        shape_set* b, dBodyID body_b, const float position_b[3], const float rotation_b[9], int mode);
// The same with a where body a is now.
int body_shape_pair_contacts(shape_set* a, dBodyID body_a, shape_set* b, dBodyID body_b, const float position_b[3],
                             const float rotation_b[9], int mode);
// 1 when the tyre touches the shape. A tyre that is off the ground takes the
// deepest touch as its contact.
int wheel_shape_contacts(shape_set* shape, dBodyID body, const float position[3], const float rotation[9],
                         wheel_contact* wheel, int mode);

// Every part of the rider against one object (a statue, a gate) with joints;
// returns the part bits that touched. A rider body striking the object at
// more than 20 ft/s falls off.
int rider_contacts_vs_shape(rider_slot* slot, shape_set* shape, dBodyID body, const float position[3],
                            const float rotation[9]);
// Every part of rider b against one part of another rider; returns rider
// b's part bits that touched. With `test_front` rider b's front wheel and
// fork only test.
// Given rider b's bounds of this tic, b's bodies are taken where they stood
// then; given `position`, body is taken there.
int rider_contacts_vs_body_shape(rider_slot* b, shape_set* shape, dBodyID body, int mode, int test_front,
                                 const rider_bounds* b_bounds = nullptr, const float position[3] = nullptr);
// A sphere around every part of a rider that takes part in rider-to-rider
// contacts: its bike parts' shapes, its wheels both as shapes and as tyre
// rings, and its body. Made once per tic, while no body moves.
struct rider_bounds {
    float centre[3];
    float radius;
    // Where each body and each wheel's body stood as the sphere was made,
    // when `has_places` is set: the pair tests read them instead of asking
    // every body again for every pair.
    int has_places;
    float body_places[RIDER_BODIES][3];
    float wheel_places[2][3];
};
// All parts of two riders; returns rider b's part bits that touched. Soft is
// 1 for the local rider against a rider driven from history. A rider that
// already touched a rider in this tic pushes with forces, not joints, so one
// tic's rider contacts never weld more than two riders into one joint island.
// Given rider b's sphere of this tic, a part of rider a outside it skips its
// part-by-part tests, which could find no touch.
int rider_vs_rider(rider_slot* a, rider_slot* b, int soft, const rider_bounds* b_bounds = nullptr);
void rider_bounds_of(rider_slot* slot, rider_bounds* out);
// 1 when two riders' spheres are so far apart that rider_vs_rider could not
// find a touch between them: it would return 0 and change nothing.
int rider_bounds_apart(const rider_bounds* a, const rider_bounds* b);
// The same for an object's shape placed at `position`: 1 when
// rider_contacts_vs_shape could find no touch.
int rider_bounds_apart_from_shape(const rider_bounds* a, const shape_set* shape, const float position[3]);

// The rider against every starting-gate statue; a touched statue remembers
// the tic.
void collide_rider_gate_objects(rider_slot* slot);

// An empty hook of the race tic's collision pass.
int return_zero();
