// The marker of a placed object in the editor view (statues, decals): a ring
// at its place, a ring at its handle 4 units behind it, and an arrow from
// the handle toward the place. It is drawn in two passes, a wider outline
// under a narrower fill, so it reads on dark and light ground alike. The
// geometry is in the marker's own units on the ground plane; callers turn
// and scale it (by the icon scale) to the object.
#pragma once

// The wider pass and the narrower pass of the marker at the origin, in the
// current colour.
void draw_marker_outline();
void draw_marker_fill();

// The marker at (x, 0, z) turned by `angle` (radians, about +y: the handle
// lies at (x, z) - (sin, cos) of the angle x 4 s) and scaled by s: the
// outline in `outer`, the fill in `inner` (red, green, blue, alpha).
void draw_object_marker(float x, float z, float angle, float s, const float outer[4], const float inner[4]);
