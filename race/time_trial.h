// Time trials: a race started without a grid, the player alone in slot 0
// against ghosts of its own fastest lap. Every lap is recorded to the track
// folder's "lastlap.qzdemo"; a lap that beats the ghost (or the first lap
// when there is no ghost file yet) is copied to "fastlap.qzdemo", and at the
// end of every own lap the ghosts are rebuilt from that file into slots 1
// and up as hidden riders driven from history. The lap that counts is the
// flying lap from the finish line back to it: crossings F - 1 to F + N - 1.
// The player can restart a few gates before the finish line at any time; a
// restart drops the ghosts and the recording until the next lap end. Both
// files stay on disk from run to run; the best lap starts at 0 at each load
// and is set from the ghost's first timed lap. Missing or unreadable files
// mean no ghost or no promotion, nothing more. Main thread only.
#pragma once
#include <cstdint>

struct rider_slot;

// The race tic's lap checks in a time trial, after the tic's demo read,
// given the laps slots 0 and 1 had completed when the tic began.
void time_trial_lap_checks(int32_t laps_before_0, int32_t laps_before_1);

// Puts the player back on the course `restart_distance` gates before the
// finish line (r - 1 gates before the finish gate for r from 1 to N, the
// first normal-lap gate beyond that), set down clear of the ground and
// facing along the gate; its next crossing is the finish line. Ghosts and
// recording stop first. Nothing more without a player or without timing.
void restart_time_trial(int32_t restart_distance);

// The load's restart: the restart distance becomes 2, the player is put on
// the course, and the distance becomes 3 for the next restart.
void restart_time_trial_at_load();

// Ends demo playback and recording and removes every rider but slot 0.
void stop_demos();

// The rider's flying lap in tics: the tic of crossing F + N - 1 less that of
// crossing F - 1 when every crossing from one to the other is recorded;
// otherwise 0.
int32_t time_trial_lap_tics(const rider_slot* slot);

// The crossing whose gate a restart at distance r puts the player on:
// F + (max(N - r, 0) mod N).
int32_t time_trial_restart_crossing(int32_t restart_distance);
