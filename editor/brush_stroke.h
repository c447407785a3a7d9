// The height brushes of modes 0 to 8 and the Snap step of mode 4. Every brush
// measures its change against the editor's base heights (the heights at the
// last undo snapshot), so holding the button or painting the same place again
// within a stroke moves each element at most to its target. They write the
// terrain's heights directly and mark the changed height blocks for the
// terrain's own upload and level-of-detail paths.
#pragma once
#include <cstdint>

// The triangle blend of the terrain's height query, on the base heights.
float base_height_at(float x, float z);

// Applies the current mode (0 to 3, 5 to 8) along the segment from (x0, z0)
// to (x1, z1): outer radius R and inner radius r in feet, strength s.
void brush_stroke(float x0, float z0, float x1, float z1, float outer, float inner, float s);

// The brush's radii (feet) and strength from the panel's settings.
float brush_outer_radius();
float brush_inner_radius();
float brush_strength();

// The grid step of Snap (elements) for the strength.
int32_t snap_grid_step(float s, float spacing);
// One Snap step on the grid cell under (x, z).
void snap_cell_at(float x, float z);

// ---- Held actions ----
// Mode 3's press: the smudge anchor at the cursor.
void smudge_anchor_press();
// One stroke step of modes 0 to 3 and 5 to 8, from the last point to the cursor.
void brush_stroke_step();
// Mode 4, held: snaps the grid cell under the cursor on the first held tic
// and every 16th after it.
void snap_held();
