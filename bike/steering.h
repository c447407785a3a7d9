// Steering and balance: the torque about the steering axis from the
// steering channel and the balance terms (roll damping, leveling, landing
// damping) within the lock limits, the simpler arcade handling, the front
// wheel's wobble damping, and the helpers the assists and the auto pilot
// share.
#pragma once
#include <ode/ode.h>

struct rider_slot;

// The front wheel's slip angle (radians) against the fork's heading; 0 when
// it barely moves.
float front_wheel_slip_angle(const rider_slot* slot);
// A torque about the steering axis between the front wheel and the frame.
void apply_steering_torque(rider_slot* slot, float torque);
// Pushes the body's horizontal velocity toward the target with up to
// `force`.
void body_pull_toward(dBodyID body, float force, const float target[3]);

// A one-step angular motor between the frame and the world about a world
// axis, in the contact group.
void frame_angular_motor(rider_slot* slot, const float axis[3], float velocity, float max_force);

// The steering lock limit at wheel ground speed s on grip G.
float steering_lock_limit(const rider_slot* slot, float s, float grip);
// How far the front wheel works against its lock (0..1), read by the
// upright hold. N is the lock limit, R the slip angle.
float steering_load_value(float s, float N, float R, float lean, float steering_angle);
// The balance term's cap while the rider recovers from a rider hit.
float rider_hit_cap(float C, float timer);

// The steering step of the dynamics tic: the arcade or the normal branch.
void steering_step(rider_slot* slot);
// Damps the front wheel's rotation about anything but its axle.
void wobble_damping_step(rider_slot* slot);
