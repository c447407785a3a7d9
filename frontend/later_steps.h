// Steps of start-up, the frame, the tic and shutdown whose subsystems are not
// in the program yet: time trials, points series, the binding
// capture, the network client and the editor. Each keeps
// its place in the fixed order and does nothing (or answers "not ready")
// until its subsystem takes it over.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

// ---- Start-up ----
// Reads one points series file into the next series record; 1 when read.
int read_points_series(const char* name);
// Creates the statue grid, camera keyframe, track camera and position log
// arrays, each with room for 16 entries.
void create_object_arrays();

// ---- The frame ----
// The track script's frame handler, once per drawn view.
void script_frame();
// The position log's labels, farthest first, on panels pointing down to
// their points.
void draw_position_log_labels(const float* position, const float* orientation);
// The track editor's view.
void editor_draw();
// The name of the points-series event being raced, or NULL.
const char* running_series_event_name();
// The setup-change report to the race server.
void report_setup_changes();

// ---- The tic ----
// The network client's per-tic step.
void net_tic();

// ---- What the input dispatch hands on ----
struct track_camera;
// 1 while the Customize Controls screen waits for a key or an axis.
int binding_capture_running();
// A pressed key taken by the running capture.
void binding_capture_key(uint32_t code);
// The capture's per-tic axis watch and binding.
void binding_capture_tic();
// The track editor's keys (nonzero when it used the event) and its tic.
int editor_key(uint32_t code, int32_t pressed);
void editor_tic();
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

// ---- What the menus start ----
// 1 once time trials run; until then the Time Trial screen says so.
int time_trials_ready();
// 1 once points series races run; until then the series screens say so.
int series_races_ready();
// Builds the grid of the selected series' next event and starts its race;
// 0 when none was started.
int start_next_series_event();
// The terrain was edited since the track was last saved (the editor's).
int terrain_modified_since_save();

// ---- Shutdown ----
// Frees the object arrays created at start-up.
void free_object_arrays();

// ---- Values the race takes over ----
// The race's lap count and the demo-recording choice of a warp restart.
extern int32_t race_laps;
