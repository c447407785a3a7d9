// The side panel's widget records, the hover test and the widgets' actions.
#include "editor/editor_panel.h"

#include <climits>

#include "core/array.h"
#include "editor/timing_gate_edit.h"
#include "editor/gradients.h"
#include "editor/editor_state.h"
#include "editor/statue_snap.h"
#include "editor/track_save.h"
#include "race/billboards.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"

namespace {

// Holds the panel's widget records with their starting values and turns input on the hovered
// widget into a setting change or an editor action. Drawing places the widgets, editor_hover_test
// looks the mouse up in editor_panel_rects and keeps the index in hovered_widget, and
// editor_panel_key acts on that index. A widget has the same number in the rectangle table, in
// widget_shown_in_mode and in the key switch, so the three have to change together. Settings stay
// in their records; the billboard height and the segment type are also written to the selected
// object.
const char* const submode_options[] = {"Assign", "Raise Only", "Lower Only"};
// The order is part of the track data: segment_type_changed stores the index itself, so Line is 0
// and Curve is 1.
const char* const segment_options[] = {"Line", "Curve"};
const char* const no_yes_options[] = {"No", "Yes"};
const char* const orientation_options[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
const char* const level_options[] = {"Top", "Under Current", "Over Current", "Bottom"};

// Stands for a widget that is not on screen: with equal edges it strictly contains no point, so
// the hover test cannot pick it.
const hit_rect no_rect = {-1, -1, -1, -1};

// The count is not taken from the list, so the number passed has to match its length, as the 3 for
// submode_options does.
menu_choice choice_of(const char* label, const char* const* options, int32_t count, int32_t index)
{
    return menu_choice{label, options, count, index, no_rect};
}

// The numbers come as value, step, min, max: Zoom starts at 1, moves by 0.125 and runs from -3 to
// 8.
menu_slider slider_of(const char* label, double value, double step, double min, double max)
{
    return menu_slider{label, value, step, min, max, no_rect, 0, 0};
}

// Mouse position of the last hover test. INT_MIN is no real mouse position, so it makes the next
// test run.
int32_t hover_x = INT_MIN, hover_y = INT_MIN;

} // namespace

const char* const status_no_gradient = "No gradient selected";

// The position in this array is both the widget index and the editor_mode value. The labels come
// from another source file, but that table holds only literals and is therefore filled before any
// run-time initialiser reads it.
menu_button mode_buttons[16] = {
    {editor_mode_labels[0], no_rect},  {editor_mode_labels[1], no_rect},  {editor_mode_labels[2], no_rect},
    {editor_mode_labels[3], no_rect},  {editor_mode_labels[4], no_rect},  {editor_mode_labels[5], no_rect},
    {editor_mode_labels[6], no_rect},  {editor_mode_labels[7], no_rect},  {editor_mode_labels[8], no_rect},
    {editor_mode_labels[9], no_rect},  {editor_mode_labels[10], no_rect}, {editor_mode_labels[11], no_rect},
    {editor_mode_labels[12], no_rect}, {editor_mode_labels[13], no_rect}, {editor_mode_labels[14], no_rect},
    {editor_mode_labels[15], no_rect},
};
menu_choice submode_choice = choice_of("SubMode", submode_options, 3, 0);
menu_button save_button = {"Save", no_rect};
menu_slider zoom_slider = slider_of("Zoom", 1, 0.125, -3, 8);
menu_slider strength_slider = slider_of("Strength", 3, 0.25, -5, 5);
menu_slider focus_slider = slider_of("Focus", 0.5, 0.03125, 0, 1);
menu_slider radius_slider = slider_of("Radius", 64, 1, 1, 128);
menu_slider billboard_spacing_slider = slider_of("Spacing", 1, 0.25, 0.25, 1000);
menu_slider billboard_height_slider = slider_of("Height", 0, 0.25, -50, 50);
menu_button new_gradient_button = {"New Gradient", no_rect};
menu_button copy_gradient_button = {"Copy Gradient", no_rect};
menu_choice segment_type_choice = choice_of("Segment Type", segment_options, 2, 0);
menu_slider granularity_slider = slider_of("Granularity", 0, 0.0625, 0, 1);
menu_button set_from_terrain_button = {"Set From Terrain", no_rect};
menu_button flatten_button = {"Flatten", no_rect};
menu_button set_switch_point_button = {"Set AI Switch Point", no_rect};
menu_button clear_switch_point_button = {"Clear AI Switch Point", no_rect};
// The maximum of 255 is only a starting value: editor_init replaces it with the track's last tile
// kind.
menu_slider tile_slider = slider_of("Tile", 0, 1, 0, 255);
menu_choice show_wireframe_choice = choice_of("Show Wireframe", no_yes_options, 2, 0);
menu_choice show_collidable_choice = choice_of("Show Collidable", no_yes_options, 2, 0);
menu_button snap_to_gradient_button = {"Snap to Gradient", no_rect};
menu_slider decal_spacing_slider = slider_of("Spacing", 0.75, 0.0625, 0.25, 4);
menu_choice orientation_choice = choice_of("Orientation", orientation_options, 5, 2);
menu_choice hide_different_choice = choice_of("Hide different", no_yes_options, 2, 0);
menu_choice level_choice = choice_of("Level", level_options, 4, 2);
menu_button dummy_button = {"dummy", no_rect};

// The position is the widget index. The dummy has to stay last: its rectangle lies under the other
// widgets, and since the first match wins, it is found only where no other widget is hit. The null
// pointer after it ends the search.
hit_rect* const editor_panel_rects[panel_widget_count + 1] = {
    &mode_buttons[0].rect,  &mode_buttons[1].rect,  &mode_buttons[2].rect,  &mode_buttons[3].rect,
    &mode_buttons[4].rect,  &mode_buttons[5].rect,  &mode_buttons[6].rect,  &mode_buttons[7].rect,
    &mode_buttons[8].rect,  &mode_buttons[9].rect,  &mode_buttons[10].rect, &mode_buttons[11].rect,
    &mode_buttons[12].rect, &mode_buttons[13].rect, &mode_buttons[14].rect, &mode_buttons[15].rect,
    &submode_choice.rect,           // 16
    &save_button.rect,              // 17
    &zoom_slider.rect,              // 18
    &strength_slider.rect,          // 19
    &focus_slider.rect,             // 20
    &radius_slider.rect,            // 21
    &billboard_spacing_slider.rect, // 22
    &billboard_height_slider.rect,  // 23
    &new_gradient_button.rect,      // 24
    &copy_gradient_button.rect,     // 25
    &segment_type_choice.rect,      // 26
    &granularity_slider.rect,       // 27
    &set_from_terrain_button.rect,  // 28
    &flatten_button.rect,           // 29
    &set_switch_point_button.rect,  // 30
    &clear_switch_point_button.rect, // 31
    &tile_slider.rect,              // 32
    &show_wireframe_choice.rect,    // 33
    &show_collidable_choice.rect,   // 34
    &snap_to_gradient_button.rect,  // 35
    &decal_spacing_slider.rect,     // 36
    &orientation_choice.rect,       // 37
    &hide_different_choice.rect,    // 38
    &level_choice.rect,             // 39
    &dummy_button.rect,             // 40
    nullptr,
};

// The tests run upward, so each needs only its upper bound. Index 28 fails the tests for 21, 23
// and 25, passes the one for 29 and is therefore shown in mode_gradient_edit alone. The dummy
// gives 0 because it is never drawn, though it can still be hovered.
int widget_shown_in_mode(int32_t index, int32_t mode)
{
    if (index < 0 || index >= panel_widget_count || index == panel_dummy)
        return 0;
    if (index <= 21)
        return 1;
    if (index <= 23)
        return mode == mode_billboards;
    if (index <= 25)
        return mode == mode_gradient_placement;
    if (index <= 29)
        return mode == mode_gradient_edit;
    if (index <= 31)
        return mode == mode_timing_gate;
    if (index == 32)
        return mode == mode_tilemap;
    if (index <= 35)
        return mode == mode_statues;
    return mode == mode_decals;
}

void hide_widgets_of_other_modes(int32_t mode)
{
    // Widgets 0 to 21 are shown in every mode, so the loop starts at 22. It stops before the
    // dummy, whose rectangle must survive to catch the rest of the strip.
    for (int32_t i = 22; i < panel_dummy; i++)
        if (!widget_shown_in_mode(i, mode))
            clear_hit_rect(editor_panel_rects[i]);
}

int32_t hovered_widget = -1;

void editor_hover_test()
{
    // With the mouse at rest the old answer stands, even if rectangles have changed since. Code
    // that changes them calls editor_forget_hover first.
    if (mouse_x == hover_x && mouse_y == hover_y)
        return;
    hover_x = mouse_x;
    hover_y = mouse_y;
    hovered_widget = find_rect_under_mouse(editor_panel_rects);
}

void editor_forget_hover()
{
    hover_x = hover_y = INT_MIN;
}

void editor_set_mode(int32_t mode)
{
    // The snapshot closes the old mode's edits as an undo step of their own. Choosing the current
    // mode again stores nothing.
    if (mode != editor.mode)
        undo_snapshot();
    editor.mode = mode;
    // A widget of the old mode may have been under the mouse: it is gone now.
    hide_widgets_of_other_modes(mode);
    // The mouse has not moved, so without this the test below would return early and
    // hovered_widget could still name a widget just hidden. The new mode's own widgets can be hit
    // only after the next draw has placed them.
    editor_forget_hover();
    editor_hover_test();
}

namespace {

// The selection may be -1 or, after a change of the list, past its end, so callers check it before
// indexing.
int selected_gradient_valid()
{
    return editor.selected_gradient >= 0 && editor.selected_gradient < editor.gradients.count;
}

void billboard_height_changed()
{
    const int32_t index = editor.selected_billboard;
    if (index < 0 || index >= billboard_list.count)
        return;
    billboard* b = billboard_at(index);
    b->height_above_terrain = (float)billboard_height_slider.value;
    // The slider gives a height above the ground, while y is absolute: 2.5 over ground at 10 gives
    // 12.5. Both are stored, so the offset is not lost when the ground moves.
    b->y = (float)billboard_height_slider.value + terrain_height(editor.ground, b->x, b->z);
    // 7 sets the bits 1, 2 and 4 together, among them the one editor_modified_since_save tests.
    // editor.changed is left alone because the height map, which is all the undo ring holds, did
    // not change.
    editor.ground->unsaved_changes = 7;
}

void segment_type_changed()
{
    if (editor.selected_point < 0 || !selected_gradient_valid())
        return;
    gradient* g = array_items<gradient>(&editor.gradients) + editor.selected_gradient;
    // The limit is the number of segments, not of points: a selected point with no segment entry
    // of its own is left alone.
    if (editor.selected_point >= g->segment_types.count)
        return;
    array_items<uint8_t>(&g->segment_types)[editor.selected_point] = (uint8_t)segment_type_choice.index;
    editor.ground->unsaved_changes = 7;
}

} // namespace

void editor_panel_key(uint32_t code)
{
    // hovered_widget is not recomputed here, so the key goes to the widget found by the last hover
    // test.
    const int32_t index = hovered_widget;
    if (index >= 0 && index < editor_mode_count) {
        if (menu_key_activates(&mode_buttons[index], code))
            editor_set_mode(index);
        // Mode buttons end here whether or not the code activated them; the switch has no cases
        // below 16.
        return;
    }
    switch (index) {
    case 16: handle_choice_key(&submode_choice, code); break;
    case 17:
        if (menu_key_activates(&save_button, code)) save_track();
        break;
    case 18: handle_slider_key(&zoom_slider, code); break;
    case 19: handle_slider_key(&strength_slider, code); break;
    case 20: handle_slider_key(&focus_slider, code); break;
    case 21: handle_slider_key(&radius_slider, code); break;
    case 22: handle_slider_key(&billboard_spacing_slider, code); break;
    case 23:
        handle_slider_key(&billboard_height_slider, code);
        // Follows the slider call so that it reads the new value. It runs for each code this
        // widget receives, so a drag moves the billboard along with the slider.
        billboard_height_changed();
        break;
    case 24:
        if (menu_key_activates(&new_gradient_button, code)) new_gradient();
        break;
    case 25:
        // Leaves before the selection check, so a key that does not activate the button cannot put
        // the "no gradient" text in the status line.
        if (!menu_key_activates(&copy_gradient_button, code))
            break;
        if (selected_gradient_valid())
            copy_selected_gradient();
        else
            editor.status = status_no_gradient;
        break;
    case 26:
        handle_choice_key(&segment_type_choice, code);
        // Has to come after the choice has taken the key, since it copies the choice's index into
        // the selected segment.
        segment_type_changed();
        break;
    case 27: handle_slider_key(&granularity_slider, code); break;
    case 28:
        if (menu_key_activates(&set_from_terrain_button, code)) set_gradient_from_terrain();
        break;
    case 29:
        if (menu_key_activates(&flatten_button, code)) flatten_gradient();
        break;
    case 30:
        // The same function serves both buttons: 1 sets the switch point, 0 clears it.
        if (menu_key_activates(&set_switch_point_button, code)) set_switch_point(1);
        break;
    case 31:
        if (menu_key_activates(&clear_switch_point_button, code)) set_switch_point(0);
        break;
    case 32: handle_slider_key(&tile_slider, code); break;
    case 33: handle_choice_key(&show_wireframe_choice, code); break;
    case 34: handle_choice_key(&show_collidable_choice, code); break;
    case 35:
        if (menu_key_activates(&snap_to_gradient_button, code)) snap_statue_to_gradient();
        break;
    case 36: handle_slider_key(&decal_spacing_slider, code); break;
    case 37: handle_choice_key(&orientation_choice, code); break;
    case 38: handle_choice_key(&hide_different_choice, code); break;
    case 39: handle_choice_key(&level_choice, code); break;
    default: break; // the dummy, or nothing hovered
    }
}
