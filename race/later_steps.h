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
// A message for the track script's message handler, from the server or a
// demo being played (script/script_host.cpp fills this step in too).
void script_message(const char* text);
// The time trial's lap checks, given the laps slots 0 and 1 had completed
// before this tic.
void time_trial_lap_checks(int32_t laps_before_0, int32_t laps_before_1);
