// Steps of the race tic, the standings and the track's course whose work
// belongs to parts of the game built after the race core: each is a named
// call in its place in the order, doing nothing (or answering "none") until
// the part that owns it fills it in.
#pragma once
#include <cstdint>

struct rider_slot;

// The track script's tic handler (script/script_host.cpp, which sits above
// the race and fills this step in).
void script_tic();
// Riders driven from the state history set from it at the delayed tic.
void apply_history_riders(int32_t tic);
// A history-driven rider online takes part in collisions with the local
// rider this tic.
int remote_rider_current(int slot);
// Offline: a history-driven (demo) rider has frames around the current tic,
// its newest no more than 10 s old, so it still holds the results back.
int history_rider_counts(int slot);
// Online: a remote rider's last update is less than 1 s old.
int remote_rider_recent(int slot);
// A robot's controls for this tic from its auto pilot.
void auto_pilot_tic(rider_slot* slot);
// The line learning's sampling and stopped-rider bookkeeping before the gate
// test, and its segment bookkeeping when crossing c is made.
void learn_lines_sample(rider_slot* slot);
void learn_lines_crossing(rider_slot* slot, int32_t crossing, int32_t offset);
// The demo being recorded and the demo being played, one tic each.
void write_demo_tic(int flush);
void read_demo_tic();
// The time trial's lap checks, given the laps slots 0 and 1 had completed
// before this tic.
void time_trial_lap_checks(int32_t laps_before_0, int32_t laps_before_1);
// The points series takes the finishing order of the race just closed.
void store_series_race();
