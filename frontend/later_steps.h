// Steps of start-up, the frame, the tic and shutdown whose subsystems are not
// in the program yet: demos, the control table, points series, the network
// client, the editor, input dispatch, the scene, the HUD and the menus. Each
// keeps its place in the fixed order and does nothing until its subsystem
// takes it over.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

// ---- Start-up ----
// No rider slot has an engine voice or a demo rider description.
void clear_rider_slot_descriptions();
// Shows page 0 of the demo list on the Playback Race screen.
void fill_demo_page(int32_t page);
// Reads one points series file into the next series record; 1 when read.
int read_points_series(const char* name);
// With the series read: selects series 0, no series entered, and shows page
// 0 of the Points Series screen.
void fill_series_page(int32_t page);
// Creates the statue grid, camera keyframe, track camera and position log
// arrays, each with room for 16 entries.
void create_object_arrays();
// Opens a demo for playback; 1 when it opened (its track folder is then in
// track_folder).
int open_demo_playback(const char* name);

// ---- The frame ----
// The track script's frame handler, once per drawn view.
void script_frame();
// The robots' racing lines as fading white strips (debug level 2).
void draw_robot_lines(const float* camera);
// The position log's labels, farthest first, on panels pointing down to
// their points.
void draw_position_log_labels(const float* position, const float* orientation);
// The rider instruments of the viewed slot.
void draw_rider_instruments(int32_t slot);
// The race HUD of the viewed slot.
void draw_race_hud(int32_t slot);
// The rider's name label under the trackside cameras.
void draw_rider_caption(int32_t slot);
// The running-order board and the lap box over a track camera.
void draw_running_order();
// The track editor's view.
void editor_draw();
// The open menu screen.
void draw_menus();
// The leader of the running standings: gates passed, or -1 with no leader.
int32_t running_standings_leader_gates();
// The race's officially finished flag.
int race_is_finished();
// Moves the start grid round by one place.
void rotate_start_grid(int32_t* grid);
// The setup-change report to the race server.
void report_setup_changes();

// ---- The tic ----
// The network client's per-tic step.
void net_tic();

// ---- What the input dispatch hands on ----
struct track_camera;
// The open menu screen takes one input code (the menus).
void menu_key(uint32_t code);
// The clickable rectangles of the open screen's items, ended by NULL; NULL
// while no screen has any (the menus).
hit_rect* const* open_screen_item_table();
// 1 while the Customize Controls screen waits for a key or an axis.
int binding_capture_running();
// A pressed key taken by the running capture.
void binding_capture_key(uint32_t code);
// The capture's per-tic axis watch and binding.
void binding_capture_tic();
// The track editor's keys (nonzero when it used the event) and its tic.
int editor_key(uint32_t code, int32_t pressed);
void editor_tic();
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
// The own grid position the server gave (160 in warm-up).
int32_t net_grid_position();
// Sends the disconnect when connected.
void send_disconnect();
// Resets the client's state.
void net_reset();

// ---- Shutdown ----
// Frees the object arrays created at start-up.
void free_object_arrays();

// ---- Values the menus take over ----
// The selected item of the open menu screen.
extern int32_t menu_item;

// ---- Values the race takes over ----
// The race's lap count and the demo-recording choice of a warp restart.
extern int32_t race_laps;
