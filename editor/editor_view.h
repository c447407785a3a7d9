// The mapping between the editor's window and the ground: the view is a
// top-down orthographic picture centred on `editor.view_centre`, the window's
// height spanning extent / 2^Zoom feet, the top of the window toward -z and
// its right toward +x. The values are recomputed wherever they are used, from
// the Zoom slider, the window's client size and the terrain's extent.
#pragma once
#include <cstdint>

// Z = 2^Zoom, computed as exp(Zoom ln 2) and rounded to float.
float editor_zoom_factor();
// Feet shown from the top to the bottom of the window.
float editor_visible_height();
// Feet per window pixel.
float editor_pixel_size();
// The size of the markers drawn on the ground and the radius within which a
// click picks one, both in feet.
float icon_scale();
float pick_radius();

// The ground point (x, z) under window pixel (px, py), origin top-left.
void screen_to_ground(int32_t px, int32_t py, float* x, float* z);
// The ground point under the mouse.
void cursor_point(float* x, float* z);
