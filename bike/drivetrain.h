// Engine, clutch, gearbox and driveline, and the brakes. The driveline is a
// torsion spring and damper between the engine (kept on the rear wheel's
// scale of the reduction) and the rear axle, whose wind-up the clutch
// limits; a brake is a motor that holds its wheel still against its fork or
// swingarm with at most the brake torque.
#pragma once

struct rider_slot;

// Engine torque (ft lbf) at the current engine speed and throttle, cut to at
// most 0 in a wheelie when that assist is on.
float engine_torque(const rider_slot* slot);
float rider_engine_rpm(const rider_slot* slot);

// The reduction from the engine to the rear wheel in the current gear.
float drive_ratio(const rider_slot* slot);

// Every 32nd tic, with the rear suspension loaded and the rear tyre not
// spinning: one gear up or down by the engine speed the rear wheel implies.
void auto_shift_step(rider_slot* slot);
// Engine torque through the clutch into the rear wheel and back into the
// frame; the engine speed and angle move on by one tic.
void driveline_step(rider_slot* slot);
// Both axle motors, with antilock and the stop-wheelies front brake release.
void brakes_step(rider_slot* slot);
// The brake torques the rules above leave for this tic.
float front_brake_torque(const rider_slot* slot);
float rear_brake_torque(const rider_slot* slot);
