// The editor's side panel: 41 widget records of the widget kit along the left
// edge of the editor view (16 mode buttons, the brush settings every mode
// shares, groups that appear only in their mode, and an undrawn "dummy"
// button whose rectangle covers the whole strip), the list of their hit
// rectangles in widget-index order, the hovered widget and the panel's key
// handling. The records are the settings the other editor modules read; they
// are static and keep their values for the whole run, across track loads.
#pragma once
#include <cstdint>

#include "frontend/widgets.h"

const int32_t panel_widget_count = 41;
const int32_t panel_submode = 16;
const int32_t panel_save = 17;
const int32_t panel_zoom = 18;
const int32_t panel_billboard_height = 23;
const int32_t panel_copy_gradient = 25;
const int32_t panel_segment_type = 26;
const int32_t panel_tile = 32;
const int32_t panel_dummy = 40;

extern menu_button mode_buttons[16];
extern menu_choice submode_choice;
extern menu_button save_button;
extern menu_slider zoom_slider, strength_slider, focus_slider, radius_slider;
extern menu_slider billboard_spacing_slider, billboard_height_slider;
extern menu_button new_gradient_button, copy_gradient_button;
extern menu_choice segment_type_choice;
extern menu_slider granularity_slider;
extern menu_button set_from_terrain_button, flatten_button;
extern menu_button set_switch_point_button, clear_switch_point_button;
extern menu_slider tile_slider;
extern menu_choice show_wireframe_choice, show_collidable_choice;
extern menu_button snap_to_gradient_button;
extern menu_slider decal_spacing_slider;
extern menu_choice orientation_choice, hide_different_choice, level_choice;
extern menu_button dummy_button;

// The hit rectangles by widget index, ended by a null pointer.
extern hit_rect* const editor_panel_rects[panel_widget_count + 1];

extern const char* const status_no_gradient;

// 1 when the widget is drawn (and can be hovered) in the mode.
int widget_shown_in_mode(int32_t index, int32_t mode);
// Clears the rectangles of the widgets the mode does not show.
void hide_widgets_of_other_modes(int32_t mode);

// The hover test: the widget under the mouse (the first rectangle that
// strictly contains it), recomputed when the mouse moved since the last
// test. -1 when none.
extern int32_t hovered_widget;
void editor_hover_test();
// The next hover test runs whatever the mouse did.
void editor_forget_hover();

// Changes the mode, with an undo snapshot first when it differs; the panel's
// widgets and the hovered one follow at once.
void editor_set_mode(int32_t mode);

// Hands a key, a click or the drag code 16 to the hovered widget and does
// the widget's action.
void editor_panel_key(uint32_t code);

// Draws the panel, its readouts and the status line in the editor's
// orthographic view.
void editor_panel_draw();
