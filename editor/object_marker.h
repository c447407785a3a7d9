// The marker of a turned object in the editor view: a ring at its place, a
// ring at its handle 4 units behind it, and an arrow between them. It is
// drawn in two passes, a wider outline under a narrower fill, so it reads
// on dark and light ground alike; its geometry is in the marker's own units,
// turned and scaled (by the icon scale) onto the object.
#pragma once

// The marker at (x, 0, z) turned by `angle` (radians, about +y: the handle
// lies at (x, z) - (sin, cos) of the angle x 4 s) and scaled by s: the
// outline in `outer`, the fill in `inner` (red, green, blue, alpha).
void draw_object_marker(float x, float z, float angle, float s, const float outer[4], const float inner[4]);
