// How a track reset reaches the layers above the race: the race server's
// grid, track and riders, the rider setup and the free camera go through
// hooks that the network client and the front end fill at start-up (an
// unset hook does nothing or answers "none", as in tests that load a track
// without those layers); the track script's load and unload are the script
// host's own functions, declared here for the reset.
#pragma once
#include <cstdint>

struct grid_rider;

// ---- The race server ----
// The network client sits above the race; it puts its answers here at
// start-up. An unset entry answers "none".
struct server_race_hook_table {
    const int32_t* (*grid)();
    const char* (*track_folder)();
    int (*rider_identity)(int32_t slot, grid_rider* rider);
};
extern server_race_hook_table server_race_hooks;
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

// ---- Bike setup and cameras ----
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
