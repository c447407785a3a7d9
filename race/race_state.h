// The race state: the race being run, from one track reset to the next. The
// fields the bike simulation reads (the tic clock, the gate drop, the slots
// and their kinds, the viewed slot, the physics world and its contact group)
// sit below in bike/race_shared.h as `race`, since the bike code cannot see
// this layer; this record holds the rest. The track load fills both before
// the first tic; only the race tic advances the clock. Main thread only.
#pragma once
#include <cstdint>

#include "bike/race_shared.h"

enum {
    START_GATES = 160,     // starting positions a track may have
    NO_LOCAL_SLOT = 160,   // `local_slot` when there is no local player online
    WARM_UP_POSITION = 160 // `grid_position` in warm-up
};

// A timed race that has not yet fixed its half-way or finishing lap.
const int32_t LAP_NOT_FIXED = 1000000;

struct race_state {
    int32_t five_seconds;      // 5 s in tics, set at reset; the scene reads it
    int32_t playback_delay;    // tics by which history-driven riders lag
    int32_t race_length;       // tics; 0 for a race over laps
    int32_t laps;
    int32_t half_way_lap;      // LAP_NOT_FIXED until a timed race fixes it
    int32_t finishing_lap;     // laps, or LAP_NOT_FIXED until a timed race fixes it
    int32_t start_gate_count;  // starting positions read from "timing_gates"
    int32_t local_slot;        // NO_LOCAL_SLOT offline
    int32_t grid_position;     // the local player's place on the server's grid
    int32_t race_finished;
    int32_t time_trial;
    int32_t best_time_trial_lap; // tics, 0 = none yet
    int32_t last_own_lap;        // tics, 0 = not timed
    int32_t restart_distance;    // gates before the finish line of the next time-trial restart
    int32_t false_start_hold;    // tics left of a false-start penalty
    float start_position[3];     // the local rider's frame position on its grid place
    int32_t online;              // the network client has an open socket
};

extern race_state race_status;

// The erosion amount of the running race; wheels wear the ground while it is
// above 0. The track load sets it, the server and demos change it.
extern int32_t race_erosion;

// Server settings of the too-slow rule for remote riders.
extern float off_course_scale; // 1.5
extern float off_course_bias;  // seconds, 10

// A starting position with its falling gate.
struct start_gate {
    float position[3];
    float heading;       // radians, -pi..pi
    int32_t statue;      // index of its gate statue, negative for none
    float angle;         // 1 up, 0 fallen flat
    float fall_speed;    // per second
};

extern start_gate start_gates[START_GATES];

// Tic counts and seconds: seconds are tics times the tic length; seconds
// become tics by dividing and truncating.
double tics_to_seconds(int32_t tics);
int32_t seconds_to_tics(double seconds);

// The rider of the viewed slot, or NULL when the slot is out of range or
// empty.
rider_slot* viewed_rider();

// Online and in warm-up (the local player has no place on the grid yet).
int race_in_warm_up();

// The race's own record and its erosion amount as the program starts:
// offline, no local slot, the warm-up place, laps not fixed, no erosion.
void reset_race_status();

// The race state as a track reset leaves it, before the load sets the race
// up: the clock at 0, nothing finished, no penalty, laps not fixed for a
// timed race. The shared fields other than the clock (world, terrain,
// slots) are left as they are.
void reset_race_clock();
