// The track editor's module state: one record (there is one editor) that
// lives from editor_init at a track load to editor_free when the track is
// freed, the undo ring of the height map, and the status line. The editor
// runs on the main thread only; the front end enters it through the hooks
// of editor_hooks.h (draw, keys, tic) and the track loader through
// race/track_editor.h (start and free).
//
// The undo ring keeps up to 8 whole copies of the heights: the state as of
// the last snapshot and up to 7 earlier ones. A snapshot is stored only when
// the heights changed since the previous one (`changed`), so pressing and
// releasing without an edit costs nothing.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"

struct display;
struct terrain;

// One point of a gradient's height profile: feet from its start, height.
struct profile_point {
    float distance, height;
};

// A height profile laid on the ground from its start to its end point.
struct gradient {
    float start_x, start_z, end_x, end_z;
    growable_array points;        // of profile_point, increasing distance
    growable_array segment_types; // of uint8_t: 1 Curve, anything else Line
};
static_assert(sizeof(gradient) == 64);

enum editor_mode : int32_t {
    mode_raise = 0,
    mode_lower = 1,
    mode_smooth = 2,
    mode_smudge = 3,
    mode_snap = 4,
    mode_linear_paint = 5,
    mode_linear_add = 6,
    mode_radial_paint = 7,
    mode_radial_add = 8,
    mode_gradient_placement = 9,
    mode_gradient_edit = 10,
    mode_timing_gate = 11,
    mode_billboards = 12,
    mode_statues = 13,
    mode_tilemap = 14,
    mode_decals = 15,
};
const int32_t editor_mode_count = 16;
extern const char* const editor_mode_labels[editor_mode_count];

const int32_t undo_slots = 8;
// What the left button is held on.
const int32_t press_none = 0;
const int32_t press_ground = 1;
const int32_t press_widget = 0x10000; // plus the widget index

struct editor_state {
    display* window;         // kept, not used otherwise
    terrain* ground;         // the track's terrain
    float* base_heights;     // N x N: the heights as of the last snapshot
    int32_t changed;         // 1 when the heights changed since the last snapshot
    float view_centre[2];    // ground x, z at the centre of the view
    int32_t press_state;     // press_none, press_ground or press_widget | index
    int32_t right_drag;      // 1 while the second button is held
    float right_drag_at[2];  // mouse pixels at the last drag step
    int32_t held_tics;       // tics since the left button went down on the ground
    float last_point[2];     // end of the previous stroke step, (-1, -1) none
    int32_t mode;            // editor_mode
    int32_t selected_gate;   // -1 none
    int32_t drag_target;     // 0 nothing, 1 the body, 2 the handle
    float smudge_anchor[2];
    growable_array gradients; // of gradient
    int32_t selected_point;   // profile point of the selected gradient, -1 none
    int32_t selected_gradient;
    int32_t selected_billboard;
    int32_t painted_billboard;
    int32_t selected_statue;
    int32_t current_decal;
    growable_array decal_selection; // of int32_t
    float* undo_ring[undo_slots];
    int32_t undo_head;       // next slot to write
    int32_t undo_depth;      // valid snapshots, 0..8
    const char* status;      // the status line's text
};
extern editor_state editor;

// The status texts.
extern const char* const status_ok;
extern const char* const status_update_needed;
extern const char* const status_undo;
extern const char* const status_no_more_undo;

// Starts the editor on the loaded terrain (after its statues, billboards and
// timing gates): a fresh state, the undo ring with the loaded heights as its
// one snapshot, the Tile slider's range and the track's editor data. Clears
// the terrain's unsaved-change mask. Returns the status text "OK".
const char* editor_init(display* window, terrain* ground);
// Frees the state's arrays; the editor is then off until the next init.
void editor_free();
// 1 between editor_init and editor_free.
int editor_running();

// Stores the current heights as the newest snapshot when they changed since
// the last one; returns the new depth, or 0 when nothing was stored.
int32_t undo_snapshot();
// Backspace: back to the snapshot before the newest; nothing while the
// terrain's edit lock is set.
void editor_undo();

// Nonzero when the track changed since it was last saved.
int editor_modified_since_save();
