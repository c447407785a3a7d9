// Routing of input events and tics to the panel, the view and the modes.
#include "editor/editor_input.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "editor/billboard_edit.h"
#include "editor/decal_edit.h"
#include "editor/statue_edit.h"
#include "editor/tile_paint.h"
#include "editor/timing_gate_edit.h"
#include "editor/gradients.h"
#include "editor/brush_stroke.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/pov_export.h"
#include "editor/track_save.h"
#include "frontend/widgets.h"
#include "terrain/terrain.h"

// editor.status is pointed at this buffer, so it must outlive the call that fills it. Each key
// press overwrites the previous text.
char editor_key_status[100];

namespace {

const uint32_t typed_tab = 9;
const uint32_t typed_backspace = 8;
// A bit of the terrain's unsaved_changes; the decal edits set it as part of the value 7.
const int32_t changed_since_snapshot = 4;

// Modes whose stroke continues from the last point ('l' and the release).
int mode_keeps_last_point(int32_t mode)
{
    return (mode >= mode_raise && mode <= mode_smudge) || (mode >= mode_linear_paint && mode <= mode_gradient_edit) ||
           mode == mode_tilemap;
}

// A range test, so it depends on the height modes staying together in the mode enumeration, from
// raise to snap.
int is_height_mode(int32_t mode)
{
    return mode >= mode_raise && mode <= mode_snap;
}

// Runs once per press, before the first held_on_ground of the stroke. The height modes call
// undo_snapshot here, ahead of any change the stroke makes, and again on release.
void left_press_on_ground()
{
    switch (editor.mode) {
    case mode_raise:
    case mode_lower:
    case mode_smooth:
    case mode_snap: undo_snapshot(); break;
    case mode_smudge:
        smudge_anchor_press();
        undo_snapshot();
        break;
    case mode_gradient_placement: gradient_placement_press(); break;
    case mode_gradient_edit: gradient_edit_press(); break;
    case mode_timing_gate: timing_gate_press(); break;
    case mode_billboards: billboards_press(); break;
    case mode_statues: statues_press(); break;
    case mode_decals: decals_press(); break;
    default: break; // the gradient brushes and tiles act only while held
    }
}

void left_release_on_ground()
{
    // Both coordinates at -1 mean "no last point", the same pair toggle_line_start tests for.
    // Clearing it keeps the next stroke from joining on to this one.
    if (mode_keeps_last_point(editor.mode))
        editor.last_point[0] = editor.last_point[1] = -1.0f;
    if (is_height_mode(editor.mode))
        undo_snapshot();
    if (editor.mode == mode_gradient_placement)
        gradient_placement_release();
}

// Called from editor_tic on every tic while a press that began on the ground lasts. Modes without
// a case of their own run the shared brush stroke.
void held_on_ground()
{
    switch (editor.mode) {
    case mode_snap: snap_held(); break;
    case mode_gradient_placement: gradient_placement_held(); break;
    case mode_gradient_edit: gradient_edit_held(); break;
    case mode_timing_gate: timing_gate_held(); break;
    case mode_billboards: billboards_held(); break;
    case mode_statues: statues_held(); break;
    case mode_tilemap: tilemap_held(); break;
    case mode_decals: decals_held(); break;
    default:
        // Counts from the press, where editor_key sets it to 0.
        editor.held_tics++;
        brush_stroke_step();
        break;
    }
}

// Zoom and Strength move in single precision and are stored back.
void step_zoom(float by)
{
    // Only steps down are held to the minimum: from 0.3 above it, a step of -0.5 stops at the
    // minimum.
    float zoom = (float)zoom_slider.value + by;
    if (by < 0.0f && zoom < (float)zoom_slider.min)
        zoom = (float)zoom_slider.min;
    zoom_slider.value = zoom;
}

// Moves by the slider's own step and holds the result within its range, so a step at either end
// leaves the value there.
void step_strength(int32_t direction)
{
    float strength = (float)strength_slider.value + (float)direction * (float)strength_slider.step;
    strength = std::fmax(strength, (float)strength_slider.min);
    strength = std::fmin(strength, (float)strength_slider.max);
    strength_slider.value = strength;
}

// With no point stored, the cursor position becomes the last point without a press; with one
// stored, it is forgotten. In modes that keep no last point the key does nothing.
void toggle_line_start()
{
    if (!mode_keeps_last_point(editor.mode))
        return;
    if (editor.last_point[0] == -1.0f && editor.last_point[1] == -1.0f) {
        cursor_point(&editor.last_point[0], &editor.last_point[1]);
    } else {
        editor.last_point[0] = editor.last_point[1] = -1.0f;
    }
}

// Indexed by the digit less '1', so '1' picks mode_smooth and '9' mode_timing_gate. The table must
// keep nine entries to match the range test in character_key.
const int32_t digit_modes[9] = {mode_smooth,       mode_snap,          mode_linear_paint,
                                mode_linear_add,   mode_radial_paint,  mode_radial_add,
                                mode_gradient_placement, mode_gradient_edit, mode_timing_gate};

// The table of character keys; 1 when the code is one of them.
int character_key(uint32_t code)
{
    switch (code) {
    case typed_backspace: editor_undo(); return 1;
    case '-': step_zoom(-0.5f); return 1;
    case '=': step_zoom(0.5f); return 1;
    case '[': step_strength(-1); return 1;
    case ']': step_strength(1); return 1;
    case 'f': flatten_gradient(); return 1;
    case 'i':
        // The key counts as handled in other modes too, so the mode key handlers never receive it.
        if (editor.mode == mode_statues) interpolate_statues();
        return 1;
    case 'l': toggle_line_start(); return 1;
    case 'p': export_track_pov(); return 1;
    case 's': save_track(); return 1;
    case 'u': undo_snapshot(); return 1;
    default: break;
    }
    if (code >= '1' && code <= '9') {
        editor_set_mode(digit_modes[code - '1']);
        return 1;
    }
    return 0;
}

} // namespace

// Returns 1 when the editor has used the key. The cursor buttons are tried first, then the panel
// if the cursor is over it, then the arrows, the character keys and last the current mode's own
// keys; the first match ends the search.
int editor_key(uint32_t code, int32_t pressed)
{
    if (code == typed_tab)
        return 0;
    // The limit of 256 also keeps the code within the range isprint accepts.
    if (pressed && code < 256) {
        if (isprint((int)code))
            snprintf(editor_key_status, sizeof editor_key_status, "Pressed 0x%02x ('%c')", code, (int)code);
        else
            snprintf(editor_key_status, sizeof editor_key_status, "Pressed 0x%02x", code);
        editor.status = editor_key_status;
    }
    // The mouse may have moved since the last tic, and the routing below depends on hovered_widget
    // being up to date.
    editor_hover_test();

    // A binding of 0 counts as unset, so a code of 0 cannot match it.
    if (menu_keys.cursor_left && code == menu_keys.cursor_left) {
        if (pressed) {
            editor.held_tics = 0;
            if (hovered_widget != -1) {
                // A press on the panel never reaches the ground or the game.
                editor.press_state = press_widget | hovered_widget;
                editor_panel_key(code);
                return 1;
            }
            editor.press_state = press_ground;
            left_press_on_ground();
            return 1;
        }
        // Decided by where the press began, not by where the cursor is now, so a ground stroke
        // released over the panel is still finished properly.
        if (editor.press_state == press_ground)
            left_release_on_ground();
        editor.press_state = press_none;
        return 1;
    }
    if (menu_keys.cursor_right && code == menu_keys.cursor_right) {
        editor.right_drag = pressed ? 1 : 0;
        if (pressed) {
            editor.right_drag_at[0] = (float)mouse_x;
            editor.right_drag_at[1] = (float)mouse_y;
        }
        return 1;
    }
    // Over the panel both presses and releases stop here, so neither arrows nor mode keys act on
    // the ground beneath it.
    if (hovered_widget != -1) {
        if (pressed)
            editor_panel_key(code);
        return 1;
    }
    const uint32_t arrows[4] = {menu_keys.left, menu_keys.right, menu_keys.up, menu_keys.down};
    for (int k = 0; k < 4; k++) {
        if (arrows[k] == 0 || code != arrows[k])
            continue;
        if (!pressed)
            return 0;
        const float quarter = editor_visible_height() / 4.0f;
        // k / 2 picks the axis and k % 2 the sign. Up is k = 2, so it lowers view_centre[1] by a
        // quarter of the visible height, and z decreases toward the top of the screen.
        editor.view_centre[k / 2] += (k % 2 == 0) ? -quarter : quarter;
        return 1;
    }
    if (character_key(code))
        return 1;
    // The mode handlers see only what character_key did not take, so a letter or digit handled
    // there cannot be given a meaning of its own in a mode.
    if (editor.mode == mode_statues)
        return statue_key(code, pressed);
    if (editor.mode == mode_billboards)
        return billboard_key(code, pressed);
    if (editor.mode == mode_decals)
        return editor_mode_key(code, pressed);
    return 0;
}

void editor_tic()
{
    // editor.changed acts as a latch: the status is replaced only on the first tic that sees the
    // bit, and later messages are not overwritten each tic.
    if ((editor.ground->unsaved_changes & changed_since_snapshot) && !editor.changed) {
        editor.changed = 1;
        editor.status = status_update_needed;
    }
    editor_hover_test();
    // The centre moves against the mouse so that the ground follows it: 10 pixels to the right
    // takes the centre 10 pixel sizes to the left. The anchor is then reset, so each tic adds only
    // the new movement.
    if (editor.right_drag) {
        const float p = editor_pixel_size();
        const float u = (float)mouse_x, v = (float)mouse_y;
        editor.view_centre[0] += (editor.right_drag_at[0] - u) * p;
        editor.view_centre[1] += (editor.right_drag_at[1] - v) * p;
        editor.right_drag_at[0] = u;
        editor.right_drag_at[1] = v;
    }
    if (editor.press_state == press_none)
        return;
    if (editor.press_state & press_widget) {
        // The low 16 bits hold the index of the widget that was pressed. Sliding off it pauses the
        // drag, coming back resumes it, and another widget passed on the way gets nothing.
        if ((editor.press_state & 0xffff) == hovered_widget)
            editor_panel_key(menu_drag_code);
        return;
    }
    held_on_ground();
}
