// Picking, painting and deleting billboards.
#include "editor/billboard_edit.h"

#include <cmath>

#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "frontend/widgets.h"
#include "race/billboards.h"
#include "terrain/terrain.h"

namespace {

// Turns pointer presses, holds and keys into changes to the track's billboards. A press moves the
// selection to a billboard under the pointer or, on empty ground, paints a copy of the selected
// one; holding then adds further copies as the pointer gets clear of the rest. The selected and
// painted indexes in the editor state carry this from call to call, so they are range-checked
// before use.
int32_t first_track_billboard()
{
    return billboard_marks.script_base < 0 ? 0 : billboard_marks.script_base;
}

int valid(int32_t index)
{
    return index >= first_track_billboard() && index < billboard_list.count;
}

float distance_to(int32_t i, float x, float z)
{
    return std::hypot(x - billboard_at(i)->x, z - billboard_at(i)->z);
}

// The first track billboard within `radius` of (x, z), visited cyclically
// from the one after the selection; -1 when none.
int32_t billboard_near(float x, float z, float radius)
{
    const int32_t base = first_track_billboard(), n = billboard_list.count - base;
    if (n <= 0) return -1;
    // The selected billboard itself is visited last, so a press where only it lies picks it again.
    // With n = 4 and the selection at 3 the walk goes 0, 1, 2, 3; with no selection it begins at 1
    // % n.
    int32_t selected = editor.selected_billboard - base;
    if (selected >= n) selected = n - 1;
    const int32_t start = selected < 0 ? 1 % n : (selected + 1) % n;
    for (int32_t k = 0; k < n; k++) {
        const int32_t i = base + (start + k) % n;
        if (distance_to(i, x, z) <= radius) return i;
    }
    return -1;
}

void mark_changed()
{
    if (editor.ground) editor.ground->unsaved_changes = 7;
}

} // namespace

void paint_billboard_copy(float x, float z)
{
    if (!valid(editor.selected_billboard)) return;
    mark_changed();
    // Taken by value before the list grows, so the colours copied below do not rely on a pointer
    // from before create_billboard.
    const billboard from = *billboard_at(editor.selected_billboard);
    // The name as the selected one was made: a copy of a billboard whose
    // picture did not load keeps it too.
    const char* name = billboard_texture_name(editor.selected_billboard);
    const int32_t made = create_billboard(x, from.height_above_terrain, z, from.size, from.aspect, name);
    if (made < 0) return;
    editor.painted_billboard = made;
    for (int k = 0; k < 3; k++) billboard_at(made)->colour[k] = from.colour[k];
}

void billboards_press()
{
    float px, pz;
    cursor_point(&px, &pz);
    const int32_t hit = billboard_near(px, pz, pick_radius());
    if (hit >= 0) {
        editor.selected_billboard = hit;
        // With -1 here billboards_held does nothing, so dragging after a pick paints no copies.
        editor.painted_billboard = -1;
        billboard_height_slider.value = billboard_at(hit)->height_above_terrain;
        return;
    }
    if (valid(editor.selected_billboard)) paint_billboard_copy(px, pz);
}

void billboards_held()
{
    if (!valid(editor.selected_billboard) || !valid(editor.painted_billboard)) return;
    float px, pz;
    cursor_point(&px, &pz);
    const billboard* painted = billboard_at(editor.painted_billboard);
    // Size 10, aspect 2 and spacing 1.5 give q = 30.
    const float q = painted->size * painted->aspect * (float)billboard_spacing_slider.value;
    if (distance_to(editor.painted_billboard, px, pz) <= q || billboard_near(px, pz, q) >= 0) return;
    paint_billboard_copy(px, pz);
}

int billboard_key(uint32_t code, int32_t pressed)
{
    if (code != 'x' && code != 127) return 0;
    // The release counts as used too, but only the press deletes.
    if (!pressed) return 1;
    float px, pz;
    cursor_point(&px, &pz);
    const int32_t hit = billboard_near(px, pz, pick_radius());
    if (hit >= 0) {
        remove_billboard(hit);
        mark_changed();
    }
    return 1;
}
