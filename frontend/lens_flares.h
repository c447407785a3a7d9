// Lens flares: each source of the track's flare list (a point, or a
// direction toward one such as the sun) that is in view and not hidden
// behind something shows its elements along the line through the middle of
// the view, dimmed near the frame's edges, added over the finished scene.
#pragma once
#include <cstdint>

struct lens_flare;

// Projects the flare for the camera (orientation row by row, columns right,
// up and back) onto the plane z = -1 of a view of half-extents hx, hy: 1 with
// its screen point stored and its eye-space z (negative in front) in `eye_z`, 0 when
// it is behind the camera or outside the view.
int project_flare(lens_flare* flare, const float position[3], const float orientation[9], float hx, float hy,
                  float* eye_z);

// A depth-buffer value as a share of the way from the near to the far plane.
double linear_depth(double depth, double near_plane, double far_plane);

// How visible a flare at screen point (sx, sy) is for its place in the
// frame: 1 in the middle, falling linearly to 0 within min(hx, hy) / 32 of
// an edge.
float flare_edge_fade(float sx, float sy, float hx, float hy);

// Every flare's visibility from the drawn frame of width x height pixels
// (its pixel must be near white and no nearer than the flare's threshold),
// then the elements of the visible ones, blended additively at depth -1.
// Expects the modelview to be identity.
void draw_lens_flares(const float position[3], const float orientation[9], int32_t width, int32_t height);
