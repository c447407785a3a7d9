// Building a rider into one of the 160 slots from a bike table row: seven
// bodies with their masses and six joints in the race's physics world,
// collision shape copies, the part assets and the setup defaults; putting a
// rider back into its start pose, moving and turning it, and freeing it.
// The physics assembly stands apart from the asset loading, so a bike can be
// simulated without anything to draw it with.
#pragma once
#include <ode/ode.h>

struct bike_info;
struct rider_slot;

// Builds the rider; NULL (and nothing built) for a slot outside 0..159. An
// unknown bike name falls back to its class with a console line. Texture
// names may be NULL for the row's own.
rider_slot* create_rider(const char* bike_name, int slot_index, int contacts_flag, const char* number,
                         const char* rider_texture, const char* head_texture, const char* bike_texture,
                         const char* wheel_texture);

// Back to the row's start pose with every piece of riding state cleared;
// setups, tunables, assists and assets stay.
void reset_rider(rider_slot* slot);
// Moves all seven bodies by the offset.
void translate_rider(rider_slot* slot, float dx, float dy, float dz);
// Sets every body's orientation to the rotation of `angle` about the axis
// through the world origin and turns its position by it; meant for a rider
// in its start pose.
void rotate_rider(rider_slot* slot, float ax, float ay, float az, float angle);
// Destroys the joints and bodies and frees what the slot owns; models and
// part textures stay in their caches.
void free_rider(rider_slot* slot);

// The physics half of the build: bodies placed and given their masses,
// wheel contacts, joints with feedback; returns the sum of the masses.
float assemble_rider_bodies(rider_slot* slot, const bike_info* row, dWorldID world);

// The masses of the parts, each centred on its body.
void frame_mass(const bike_info* row, dMass* mass);
void rider_body_mass(const bike_info* row, dMass* mass);
void wheel_mass(const bike_info* row, int rear, dMass* mass);
void fork_mass(const bike_info* row, dMass* mass);
void swingarm_mass(const bike_info* row, dMass* mass);
