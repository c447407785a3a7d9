// The viewed rider's instruments over the 3D view: the suspension graphs
// (when switched on), the tachometer with its needle and the gear digit at
// the lower right, the timing panel at the lower left with the bar of riders
// about to lap, the name caption of a remote or replayed rider, the lean
// indicator in the middle, the track map at the upper right and the caption
// of the first three seconds of a race. Everything is drawn on the plane
// z = -1 with sizes relative to its half-height, so it keeps its proportion
// to the window. A slot whose bike was not built shows only the map and the
// start caption. Main thread only.
#pragma once
#include <cstdint>

struct rgba;

void draw_rider_instruments(int32_t slot);
// The timing panel of the slot and the lapping-riders bar.
void draw_timing_panel(int32_t slot);
// The track map with a dot per rider and the viewed rider's arrow.
void draw_track_map(int32_t viewed);

// A quad strip over the annulus of radius 0.5 (inner colour) to 1 (outer)
// from angle a to b, angles from +y toward +x.
void draw_arc_band(float a, float b, const rgba* inner, const rgba* outer);
// Lines round the square (-1, -1)-(1, 1) and across its middle.
void draw_graph_frame();

// The rider of a slot whose bike is built, or NULL.
struct rider_slot;
rider_slot* instrumented_rider(int32_t slot);

// Unlit, textured with `texture` (the white texture for 0), at the current
// colour: a quad from (x0, y0) to (x1, y1) showing the texture from (s0, t0)
// to (s1, t1).
void draw_texture_part(uint32_t texture, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1);
void set_draw_colour(float r, float g, float b, float a);
