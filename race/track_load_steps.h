// Steps of a track reset whose work belongs to parts of the game built after
// the track loader: demo recording and
// playback, the state histories, the race server, time trials, the bike
// setup and the free camera. Each is a named
// call in its place in the reset's order and does nothing (or answers
// "none") until its part fills it in.
#pragma once
#include <cstdint>

// ---- Demos ----
// Closes the demo being played, if any.
void close_demo_playback();
// Finishes the demo being recorded, if any.
void finish_demo_recording();
// Forgets the playback stream; no demo riders.
void forget_demo_playback();
struct grid_rider;
// The riders of the demo being played: their count, and rider i's identity
// (0 when there is no such rider).
int32_t demo_rider_count();
int demo_rider_identity(int32_t index, grid_rider* rider);
// Demo rider i is replayed in the slot.
void map_demo_rider(int32_t index, int32_t slot);
// Opens the demo chosen for playback; its track folder, or NULL when it
// does not open.
const char* open_chosen_demo();
// Starts recording the race to the default demo file.
void start_demo_recording();

// ---- State histories ----
// Clears the replication state of every slot.
void reset_slot_histories();
// Empties every slot's history ring: newest index 0, nothing unwritten,
// every tic -1, every packed state zero.
void clear_state_histories();

// ---- The race server ----
// The network client's grid (161 entries, the last the gate-drop tic), or
// NULL while it has none.
const int32_t* server_grid();
// The track folder of the server's track info, or NULL.
const char* server_track_folder();
// The identity the server gave the slot's rider; 0 when it gave none.
int server_rider_identity(int32_t slot, grid_rider* rider);

// ---- The track script (script/script_host.cpp) ----
// Unloads the track script.
void script_unload();
// Loads the track script by its '@' name; it may add statues and billboards.
// 1 when it was started, 0 when it could not be read or started.
int script_load(const char* name);

// ---- Time trials, bike setup and cameras ----
// Sets the restart distance to 2 gates, puts the bike on the course, then
// raises the restart distance by 1.
void restart_time_trial_at_load();
struct rider_slot;
// With the viewed rider when it is simulated here (else NULL): applies the
// rider setup when its bike stands still (else refuses, with the mechanic's
// message when refused twice within 10 s); then resets the setup change
// table.
void apply_setup_after_reset(rider_slot* viewed);
// The rider setup lives in the front end, which puts its application here at
// start-up; NULL applies nothing.
extern void (*rider_setup_applier)(rider_slot* viewed);
// Places the free camera at `position` (5 ft above the viewed rider's bike)
// through free_camera_placer (race/track_cameras.h).
void place_free_camera_over(const float position[3]);
