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
// Sets every control row's value to 0 and clears the cursor-left held flag.
void release_held_controls();
// Opens a demo for playback; 1 when it opened (its track folder is then in
// track_folder).
int open_demo_playback(const char* name);

// ---- The frame ----
// The first-person view from the viewed rider.
void render_first_person_view(int32_t slot);
// One 3D view of the track from the camera (orientation row by row).
void render_scene(const float* position, const float* orientation, float fov, int32_t first_person_slot);
// The rider instruments of the viewed slot.
void draw_rider_instruments(int32_t slot);
// The race HUD of the viewed slot.
void draw_race_hud(int32_t slot);
// The rider's name label under the trackside cameras.
void draw_rider_caption(int32_t slot);
// The track editor's view.
void editor_draw();
// The open menu screen.
void draw_menus();
// Hover and drag over the menus with the mouse.
void menu_mouse_motion(int32_t x, int32_t y, int32_t previous_x, int32_t previous_y);
// The leader of the running standings: gates passed, or -1 with no leader.
int32_t running_standings_leader_gates();
// The race's officially finished flag.
int race_is_finished();
// Moves the start grid round by one place.
void rotate_start_grid(int32_t* grid);
// The setup-change report to the race server.
void report_setup_changes();

// ---- The tic ----
// Clears the nine control inputs.
void clear_control_inputs();
// Dispatches one input event to the binding capture, the menus, the editor
// and the game keys.
void dispatch_input_event(uint32_t code, int32_t pressed);
// The tic's input work: binding capture, axes, control sums, then the rider
// controls, the editor tic or the camera. 1 when the tic ends here.
int per_tic_input_work();
// The network client's per-tic step.
void net_tic();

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
// Releases the socket layer.
void net_cleanup();

// ---- Shutdown ----
// Frees the object arrays created at start-up.
void free_object_arrays();

// ---- Values the race takes over ----
// The race's lap count and the demo-recording choice of a warp restart.
extern int32_t race_laps;
