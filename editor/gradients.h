// Gradients: height profiles laid on the ground from a start to an end
// point, a list of (distance, height) points joined by straight (Line) or
// Hermite (Curve) segments. The gradient brushes pull the ground toward a
// profile measured along the gradient (linear) or from its start (radial);
// mode 9 places and moves gradients, mode 10 edits the selected one's
// profile drawn as a graph on the ground. They live in `editor.gradients`.
#pragma once
#include <cstdint>

struct gradient;

const uint8_t segment_line = 0;
const uint8_t segment_curve = 1;

// The selected gradient, or NULL.
gradient* selected_gradient_record();
float gradient_length(const gradient* g);

// Profile queries on the selected gradient (0 when none is selected).
float profile_slope_at(int32_t i);
float profile_hermite(int32_t i, float t);
float profile_value(float d);
// The profile value at a ground point's distance along the gradient, or
// from its start; 0 with no selection or no points.
float gradient_linear_value(float x, float z);
float gradient_radial_value(float x, float z);

// Appends a point with its segment type to a gradient; 0 when either array
// could not grow (then neither changed).
int gradient_append_point(gradient* g, float distance, float height, uint8_t type);
// Appends a gradient with empty profile arrays; its index, or -1.
int32_t append_gradient(float start_x, float start_z, float end_x, float end_z);

// ---- The panel's commands and the modes' mouse rules ----
// Appends a flat gradient from the view centre (50 ft along +x) and selects it.
void new_gradient();
// Appends a copy of the selected gradient 10 ft to its side and selects it.
void copy_selected_gradient();
// Sets the selected gradient's profile from the base heights under it.
void set_gradient_from_terrain();
// Makes the selected gradient's profile flat: (0, 0) and (length, 0).
void flatten_gradient();
// The slope shown for the selected profile point.
float selected_point_slope();
// Mode 9: a left press picks a gradient end; held, the end follows the
// cursor; the release re-flattens an unedited gradient.
void gradient_placement_press();
void gradient_placement_held();
void gradient_placement_release();
// Mode 10: a left press picks or inserts a profile point; held, it moves.
void gradient_edit_press();
void gradient_edit_held();
