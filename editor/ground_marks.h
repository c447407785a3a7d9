// Drawing on the ground of the editor view: lines, circles and rings in the
// view's ground coordinates (x, z in feet, at height 0), with the white
// texture and alpha blending. Shared by the overlays of the modes.
#pragma once
#include <cstdint>

void set_mark_colour(float r, float g, float b, float a);
void begin_marks();
void end_marks();
void draw_ground_line(float x0, float z0, float x1, float z1);
// The vertices of an arc of radius q around (x, z) inside an open primitive:
// from angle `from` in steps of 2 pi / 64 while below `to`, then the point at
// `to`; angle b at (x + q sin b, z + q cos b).
void ground_arc_vertices(float x, float z, float radius, float from, float to);
// 64 vertices, vertex k at angle k 2 pi / 64: (x + q sin b, z + q cos b).
void draw_circle(float x, float z, float radius);
// A band between mid radius - width / 2 and mid radius + width / 2.
void draw_ring(float x, float z, float mid_radius, float width);
