// The slow-speed riding assists: walking the bike backward, the automatic
// dab, and the dab hold, which keeps a slow bike upright (the upright hold)
// and turns it toward where the race goes next (auto align).
#pragma once

struct rider_slot;

// How far through its stride a walking rider is at this tic (0..1); 0 before
// the gate drops except in the first 128 tics of every 512.
float back_up_stride(int tic, int gate_drop_tic);
void back_up_walk(rider_slot* slot);
void auto_dab(rider_slot* slot);
// Runs while not crashed with the dab channel not 0.
void dab_hold(rider_slot* slot);

// Where auto align steers a bike that has passed a gate: its target (x, z);
// 0 when there is none.
int auto_align_target(const rider_slot* slot, float target[2]);
// The racing-line target auto align takes first, given by the race layer
// (which owns the lines) when it is there: 1 with (x, z) in target, 0 for
// none, when the next gate is the target.
extern int (*auto_align_line_target)(const rider_slot* slot, float target[2]);
// The upright hold's sideways push E at the top of the frame (0 for none),
// from the frame's lean, roll rate and speed.
float upright_hold_force(const rider_slot* slot, float lean, float roll_rate, float speed);
