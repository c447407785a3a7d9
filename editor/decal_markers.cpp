// Markers on the decals around the cursor.
#include "editor/decal_markers.h"

#include <cmath>

#include "core/array.h"
#include "editor/decal_selection.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/ground_marks.h"
#include "editor/object_marker.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"

namespace {

// Decals farther from the cursor than this get no marker.
const float marker_reach = 100.0f;

const float black[4] = {0, 0, 0, 1};
const float white[4] = {1, 1, 1, 1};
const float grey[4] = {0.5f, 0.5f, 0.5f, 1};

// A linear scan of the whole selection, run once for each marker drawn other than the current
// decal's.
int selected(int32_t i)
{
    const int32_t* s = array_items<int32_t>(&editor.decal_selection);
    for (int32_t k = 0; k < editor.decal_selection.count; k++)
        if (s[k] == i)
            return 1;
    return 0;
}

} // namespace

void draw_decal_markers()
{
    terrain* t = editor.ground;
    float px, pz;
    cursor_point(&px, &pz);
    const float s = icon_scale();
    const growable_array* near =
        decals_in_area(t, px - marker_reach, pz - marker_reach, px + marker_reach, pz + marker_reach);
    begin_marks();
    for (int32_t k = 0; k < near->count; k++) {
        const int32_t i = array_items<int32_t>(near)[k];
        // The range test has to come first: the filter and decal_at both read record i without
        // checking it.
        if (i < 0 || i >= decal_count(t) || !editor_decal_shown(i))
            continue;
        const decal& d = *decal_at(t, i);
        // The lookup covers a square and this trims it to a circle: a decal 80 east and 80 north
        // is 113 away and is skipped. The negated test also drops a NaN distance.
        if (!(std::hypot(d.x - px, d.z - pz) <= marker_reach))
            continue;
        // Tested before the selection, so a current decal that is also selected still gets the
        // white marker.
        if (i == editor.current_decal)
            draw_object_marker(d.x, d.z, d.angle, s, black, white);
        else if (selected(i))
            draw_object_marker(d.x, d.z, d.angle, s, black, grey);
        else
            draw_object_marker(d.x, d.z, d.angle, s, grey, black);
    }
    end_marks();
}
