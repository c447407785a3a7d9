// The once-per-tic step that turns a rider's control channels and setup into
// what the physics world integrates in the next step: joint motors, forces
// and torques, one-step angular motors and spring contacts, with the bail
// tests and crashes, the riding assists, the engine and the rider's per-tic
// history. It runs after the world step of the tic, for every rider
// simulated here.
#pragma once

struct rider_slot;

void bike_dynamics_tic(rider_slot* slot);

// Removes the net force and torque that the six joints put into the bike as
// a whole (numerical leftovers of the previous step); nothing while the
// rider joint is detached.
void joint_force_correction(rider_slot* slot);

// The angular velocity (rad/s) that turns orientation a into orientation b
// within one tic; quaternions are (w, x, y, z).
void orientation_step_velocity(float velocity[3], const double a[4], const double b[4]);
