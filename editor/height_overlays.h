// The overlays of the height modes, drawn over the terrain in the editor
// view: the brush outline under the cursor (a capsule from the last point
// while a line is being drawn), the snap cell, every gradient, and the
// selected gradient's profile graph laid on the ground.
#pragma once

void draw_brush_outline();
void draw_snap_cell();
void draw_gradients();
void draw_profile_graph();
