// Steps of the editor's modes whose work is built after the editor's core:
// the gradients and the "edinfo" file, the height brushes, the timing gates,
// billboards and statues, tile painting and decals, saving the track and the
// scene export. Each is a named call in its place in the core's order and
// does nothing (or answers "none") until its module fills it in.
#pragma once
#include <cstdint>

// ---- Gradients and the edinfo file ----
// Reads the track's "edinfo" into the gradient list.
void read_edinfo();
// Appends a flat gradient from the view centre and selects it.
void new_gradient();
// Appends a copy of the selected gradient (one is selected).
void copy_selected_gradient();
// Sets the selected gradient's profile from the terrain under it.
void set_gradient_from_terrain();
// Makes the selected gradient's profile flat.
void flatten_gradient();
// The slope shown for the selected profile point.
float selected_point_slope();
// Mode 9: a left press picks a gradient end; held, the end follows the
// cursor; the release applies the placement rule.
void gradient_placement_press();
void gradient_placement_held();
void gradient_placement_release();
// Mode 10: a left press picks or inserts a profile point; held, it moves.
void gradient_edit_press();
void gradient_edit_held();

// ---- Height brushes ----
// Mode 3's press: the smudge anchor at the cursor.
void smudge_anchor_press();
// One brush stroke step of modes 0 to 3 and 5 to 8.
void brush_stroke_step();
// Mode 4, held: snaps the grid cell under the cursor every 16th tic.
void snap_held();

// ---- Timing gates, billboards and statues ----
// Mode 11: pick a gate or its aim; held, drag it.
void timing_gate_press();
void timing_gate_held();
// The selected gate's AI switch point, set (1) or cleared (0).
void set_switch_point(int32_t set);
// The label of the selected gate's switch point state.
const char* switch_point_label();
// Mode 12: pick or paint; held, paint copies.
void billboards_press();
void billboards_held();
// Mode 13: pick a statue or its heading; held, drag or turn it.
void statues_press();
void statues_held();
// 'i' in mode 13: statues between two picked ones.
void interpolate_statues();
// Puts the selected statue on the selected gradient.
void snap_statue_to_gradient();

// ---- Tiles and decals ----
// Mode 14, held: paints tiles every 32nd tic.
void tilemap_held();
// Mode 15: pick, or stamp a copy; held, drag, turn or paint copies.
void decals_press();
void decals_held();

// ---- Keys of modes 12, 13 and 15 ----
// 1 when the current mode used the key.
int editor_mode_key(uint32_t code, int32_t pressed);

// ---- Saving and the export ----
// 's' and the Save button: writes the track's files.
void save_track();
// 'p': writes "track.pov".
void export_track_pov();

// ---- The modes' overlays, drawn over the terrain ----
void draw_statue_wireframes();
void draw_collision_spheres();
void draw_snap_cell();
void draw_gradients();
void draw_brush_outline();
void draw_profile_graph();
void draw_gate_markers();
void draw_billboard_markers();
void draw_statue_markers();
void draw_decal_markers();
