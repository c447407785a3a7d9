// The fork and the rear shock: spring, damping and the fork's air spring,
// applied every tic as forces through the fork slider's and the swingarm
// hinge's motors, and the read-outs of both for the suspension graphs.
#pragma once

struct rider_slot;

// The damper's force for a joint moving at rate v (negative: compressing):
// c |v| plus the slow value s, kept within c |v| / 8 .. 8 c |v|, pushing
// toward extension while compressing and toward compression while
// extending. The compression values apply while compressing, the rebound
// values otherwise.
float damping_force(float v, float compression, float slow_compression, float rebound, float slow_rebound);

// The rear linkage curve and its slope at travel fraction x (0 extended,
// 1 fully compressed): two cubic Hermite pieces meeting at the breakpoint.
void linkage_curve(const rider_slot* slot, float x, float* value, float* slope);

// The fork's force at slider position x (0 extended, -travel compressed)
// and rate v, with its air spring and the fade near full extension.
float fork_force(const rider_slot* slot, float x, float v);
// The shock's torque on the swingarm at hinge angle a and rate w.
float shock_torque(const rider_slot* slot, float a, float w);

// Sets the fork slider's and the swingarm hinge's motors for the next step.
void update_suspension_motors(rider_slot* slot);

// Travel fraction, rate and the slow damping's share of the damping, from
// the bike row's base damping values; each returns the damping sum.
float fork_readout(const rider_slot* slot, float* travel, float* speed, float* slow_share);
float shock_readout(const rider_slot* slot, float* travel, float* speed, float* slow_share);

