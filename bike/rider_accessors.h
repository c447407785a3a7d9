// How other subsystems read a rider: a few accessors on its slot, and the
// wheel contact queries behind the track script's contact functions. The
// queries refresh the contacts of a rider driven from history on demand, at
// most once per tic; a rider simulated here keeps the contacts its dynamics
// made.
#pragma once
#include <ode/ode.h>

struct rider_slot;

// Shown, on the ground since placement and not finished.
int rider_is_down(const rider_slot* slot);
float rider_get_clutch(const rider_slot* slot);
float rider_get_throttle(const rider_slot* slot);
dBodyID rider_get_rider_body(const rider_slot* slot);
dBodyID rider_get_bike_body(const rider_slot* slot); // the frame
int rider_get_gear(const rider_slot* slot); // 0 = first
const char* rider_get_number(const rider_slot* slot);
// Names of the part textures in use; NULL when the texture is not one the
// registry loaded (or the rider has none).
const char* rider_get_rider_texture(const rider_slot* slot);
const char* rider_get_head_texture(const rider_slot* slot);
const char* rider_get_bike_texture(const rider_slot* slot);
const char* rider_get_wheel_texture(const rider_slot* slot);

// Penetration depth, 0 in the air.
float rider_front_contact_depth(rider_slot* slot);
float rider_rear_contact_depth(rider_slot* slot);
// Each: 0 in the air (the output untouched), else 1 and the contact point,
// the slip velocity of the tyre's material there, or the velocity of the
// point carried by the wheel without its spin.
int rider_front_contact_position(rider_slot* slot, float out[3]);
int rider_rear_contact_position(rider_slot* slot, float out[3]);
int rider_front_contact_slip(rider_slot* slot, float out[3]);
int rider_rear_contact_slip(rider_slot* slot, float out[3]);
int rider_front_contact_velocity(rider_slot* slot, float out[3]);
int rider_rear_contact_velocity(rider_slot* slot, float out[3]);
