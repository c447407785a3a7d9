// Steps of start-up, the frame, the tic and shutdown whose subsystems are not
// in the program yet: time trials, points series and the network client.
// Each keeps
// its place in the fixed order and does nothing (or answers "not ready")
// until its subsystem takes it over.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

// ---- Start-up ----
// Creates the statue grid, camera keyframe, track camera and position log
// arrays, each with room for 16 entries.
void create_object_arrays();

// ---- The frame ----
// The track script's frame handler, once per drawn view (script/script_host.cpp).
void script_frame();
// The setup-change report to the race server.
void report_setup_changes();

// ---- The tic ----
// The network client's per-tic step.
void net_tic();

// ---- What the input dispatch hands on ----
struct track_camera;
// Puts the time-trial rider back on the course `restart_distance` gates
// before the finish line.
void restart_time_trial(int32_t restart_distance);

// ---- The network client ----
// 1 while connected to a race server.
int net_connected();
// The client's estimated server tic.
int32_t net_estimated_server_tic();
// A rider's ping as the server reported it, in tics.
int32_t net_rider_ping_tics(int32_t slot);
// The own grid position the server gave (160 in warm-up).
int32_t net_grid_position();
// Sends the disconnect when connected.
void send_disconnect();
// Resets the client's state.
void net_reset();
// The connection states the Multiplayer screen tells apart.
enum net_state_value {
    net_contacting = 0,
    net_accepted = 3,
    net_track_known = 5,
    net_riders_arriving = 7,
    net_loaded = 9,
    net_racing = 11,
    net_new_race = 14,
    net_closing = 15,
};
// 1 once the client can contact a race server; until then the Multiplayer
// screen's Connect says so.
int net_client_ready();
// The connection state while the socket is open.
int32_t net_connection_state();
// The polite disconnect: the client enters net_closing and asks the server
// to let it go until it does.
void net_request_close();
// Asks the server to restart its race.
void send_restart_request();
// The server the next network step contacts.
void net_set_connect_target(const char* server);
// A slot's start code on the server's grid (1 the local player, 5 a remote
// rider, 0 nobody) and the number, bike and name of its rider ("" unknown).
int32_t net_server_grid_code(int32_t slot);
void net_slot_description(int32_t slot, const char** number, const char** bike, const char** name);

// ---- What the console hands on ----
// Marks the setup as changed, for the next report to the race server.
void net_mark_setup_changed();
// Starts sending a file from the outgoing folder to the race server; until
// the client uploads, says that it cannot.
void start_file_upload(const char* name);

// ---- What the menus start ----
// 1 once time trials run; until then the Time Trial screen says so.
int time_trials_ready();

// ---- Shutdown ----
// Frees the object arrays created at start-up.
void free_object_arrays();

// ---- Values the race takes over ----
// The race's lap count and the demo-recording choice of a warp restart.
extern int32_t race_laps;
