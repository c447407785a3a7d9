// Steps of start-up, the frame, the tic and shutdown whose subsystems are not
// in the program yet: demos, time trials, points series, the network
// client and the console commands. Each keeps
// its place in the fixed order and does nothing (or answers "not ready")
// until its subsystem takes it over.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

// ---- Start-up ----
// No rider slot has an engine voice or a demo rider description.
void clear_rider_slot_descriptions();
// Reads one points series file into the next series record; 1 when read.
int read_points_series(const char* name);
// Creates the statue grid, camera keyframe, track camera and position log
// arrays, each with room for 16 entries.
void create_object_arrays();
// Opens a demo for playback; 1 when it opened (its track folder is then in
// track_folder).
int open_demo_playback(const char* name);

// ---- The frame ----
// The track script's frame handler, once per drawn view (script/script_host.cpp).
void script_frame();
// The position log's labels, farthest first, on panels pointing down to
// their points.
void draw_position_log_labels(const float* position, const float* orientation);
// The name of the points-series event being raced, or NULL.
const char* running_series_event_name();
// The setup-change report to the race server.
void report_setup_changes();

// ---- The tic ----
// The network client's per-tic step.
void net_tic();

// ---- What the input dispatch hands on ----
struct track_camera;
// Seeks the demo being played by whole seconds (-1 back, +1 forward).
void seek_demo_playback(int32_t seconds);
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

// ---- The console ----
// Runs a command or sends a chat line typed on the console screen; nonzero
// when the line was taken (it then goes into the console's history).
int console_line_handler(const char* line);

// ---- What the menus start ----
// 1 once demos play back; until then the Playback Race screen says so.
int demo_playback_ready();
// 1 once time trials run; until then the Time Trial screen says so.
int time_trials_ready();
// 1 once points series races run; until then the series screens say so.
int series_races_ready();
// Builds the grid of the selected series' next event and starts its race;
// 0 when none was started.
int start_next_series_event();

// ---- Shutdown ----
// Frees the object arrays created at start-up.
void free_object_arrays();

// ---- Values the race takes over ----
// The race's lap count and the demo-recording choice of a warp restart.
extern int32_t race_laps;
