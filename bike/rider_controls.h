// Every driver of a bike (player input, auto pilot, starting gate, server
// commands, frame replay) acts on a rider only through these setters. Each one
// clamps its input to a fixed range and stores it in the slot, where the
// dynamics read it every tic. Every setter takes the slot first.
#pragma once
#include "bike/rider_slot.h"

// A rider is crashed while its crash tics run.
int rider_is_crashed(const rider_slot* slot);

// Control channels; throttle, dab, back up and lean read 0 while crashed.
void rider_set_throttle(rider_slot* slot, float x);
void rider_set_clutch(rider_slot* slot, float x);
void rider_set_front_brake(rider_slot* slot, float x);
void rider_set_rear_brake(rider_slot* slot, float x);
void rider_set_steering(rider_slot* slot, float x);
void rider_set_dab(rider_slot* slot, float x);
void rider_set_back_up(rider_slot* slot, float x);
void rider_set_lean(rider_slot* slot, float x);

// One gear change per request (-1 down, +1 up); a held button changes one gear
// until a 0 request clears the latch. Only gears the bike has are selected.
void rider_shift(rider_slot* slot, int request);

// Assist flags.
void rider_set_stop_wheelies(rider_slot* slot, int mode); // 0 off, 2 front only, 3 full
void rider_set_front_antilock(rider_slot* slot, int on);
void rider_set_rear_antilock(rider_slot* slot, int on);
void rider_set_auto_shift(rider_slot* slot, int on);
void rider_set_auto_dab(rider_slot* slot, int on);
void rider_set_auto_align(rider_slot* slot, int on);
void rider_set_arcade(rider_slot* slot, int arcade);

// Tunables (angles in radians, speeds in ft/s).
void rider_set_leveling(rider_slot* slot, float x);
void rider_set_roll_damping(rider_slot* slot, float x);
void rider_set_roll_limit_angle(rider_slot* slot, float x);
void rider_set_roll_limit_factor(rider_slot* slot, float x);
void rider_set_steering_damping(rider_slot* slot, float x);
void rider_set_steering_strength(rider_slot* slot, float x);
void rider_set_max_steering_force(rider_slot* slot, float x);
void rider_set_direct_steering(rider_slot* slot, float x);
void rider_set_slow_damping_speed(rider_slot* slot, float x);
void rider_set_slow_damping_factor(rider_slot* slot, float x);
void rider_set_land_damping_rampup(rider_slot* slot, float x);
void rider_set_land_damping_falloff(rider_slot* slot, float x);
void rider_set_land_damping_factor(rider_slot* slot, float x);
void rider_set_full_lock_speed(rider_slot* slot, float x);
void rider_set_restricted_lock_speed(rider_slot* slot, float x);
void rider_set_restricted_lock(rider_slot* slot, float x);
void rider_set_auto_clutch_rpms(rider_slot* slot, float x);
void rider_set_brake_torque(rider_slot* slot, float x);
void rider_set_rear_brake_torque(rider_slot* slot, float x);
void rider_set_max_dab_speed(rider_slot* slot, float x);

// Setup values, turned into physical values with the ranges of the rider's
// bike row. Sprocket adjustments are -2..2 teeth on the stock counts.
void rider_set_sprockets(rider_slot* slot, float front_adjustment, float rear_adjustment);
void rider_set_fork_setup(rider_slot* slot, float compression, float slow_compression, float rebound,
                          float slow_rebound, float spring_rate, float preload, float oil_level);
void rider_set_shock_setup(rider_slot* slot, float compression, float slow_compression, float rebound,
                           float slow_rebound, float spring_rate, float preload);
void rider_set_springs(rider_slot* slot, float vertical, float fore_aft);
void rider_set_dampings(rider_slot* slot, float vertical, float fore_aft);
// Shares the rider's mass between the rider body and the frame (share of it on
// the rider body, 0.33..0.5); the total stays the same.
void rider_set_mass_distribution(rider_slot* slot, float share);

// How the stored values of a bike setup (menu adjustments 0..100, degrees,
// mph, choice indexes) become the setters' arguments.
float setup_damping_factor(double s); // 0.25 at 0, 1 at 50, 4 at 100
float setup_slow_damping(double s); // -1 at 0, 1 at 100
float setup_fraction(double s); // 0 at 0, 1 at 100
float setup_mph_to_feet_per_second(double mph);
float setup_degrees_to_radians(double degrees);
int setup_stop_wheelies_mode(int choice); // "Off", "Full", "Front Only"
