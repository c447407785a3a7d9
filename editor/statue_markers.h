// The statues drawn over the terrain in mode 13: each as an arrow marker on
// the ground, a ring on the statue, a shaft and an arrowhead running back to
// a ring on its heading handle (the point the press test turns it by). The
// marker is drawn in two passes, a wider outline under a narrower fill; the
// selected statue in black and white, the others in grey and black.
#pragma once

// One pass of the marker at (x, z), turned by the heading (radians, about +y
// as the press test's handle is: marker (0, -4) lands on (x, z) - (sin h,
// cos h) x 4 scale) and scaled, in the current colour.
void draw_marker_outline(float x, float z, float heading, float scale);
void draw_marker_fill(float x, float z, float heading, float scale);

void draw_statue_markers();
