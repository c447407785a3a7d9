// The current decal, the selection, the texture filter and the list level.
#include "editor/decal_selection.h"

#include <cmath>

#include "core/array.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"

namespace {

const double pi = 3.14159265358979323846;

// The values are compared with level_choice.index, so they must follow the order of that choice's
// entries.
enum decal_level : int32_t { level_top = 0, level_under_current = 1, level_over_current = 2, level_bottom = 3 };

int32_t* selection()
{
    return array_items<int32_t>(&editor.decal_selection);
}

int32_t selection_count()
{
    return editor.decal_selection.count;
}

int32_t selection_find(int32_t i)
{
    for (int32_t k = 0; k < selection_count(); k++)
        if (selection()[k] == i)
            return k;
    return -1;
}

// Closes the hole by sliding later entries down, which keeps their order: 5, 9, 2 without entry 0
// becomes 9, 2. k must be a valid position, as returned by selection_find.
void selection_remove_at(int32_t k)
{
    int32_t* s = selection();
    for (int32_t m = k + 1; m < selection_count(); m++) s[m - 1] = s[m];
    editor.decal_selection.count--;
}

// Every selection entry above i down by one.
void selection_close_gap(int32_t i)
{
    for (int32_t k = 0; k < selection_count(); k++)
        if (selection()[k] > i)
            selection()[k]--;
}

float distance(float ax, float az, float bx, float bz)
{
    return std::hypot(ax - bx, az - bz);
}

int same_texture(int32_t a, int32_t b)
{
    return decal_at(editor.ground, a)->colour == decal_at(editor.ground, b)->colour;
}

} // namespace

int current_decal_valid()
{
    return editor.ground && editor.current_decal >= 0 && editor.current_decal < decal_count(editor.ground);
}

// With the filter on, i must name an existing decal, because its texture is read unchecked.
int editor_decal_shown(int32_t i)
{
    if (hide_different_choice.index != 1)
        return 1;
    return current_decal_valid() && same_texture(i, editor.current_decal);
}

// Uses the stored sine and cosine, not the angle, so it is right only while editor_turn_decal
// keeps the three in step. At angle 0 the handle sits at the same x and 4 icon units lower in z.
void editor_decal_handle(const decal& d, float* x, float* z)
{
    const float s = icon_scale();
    *x = d.x - d.sin_angle * 4.0f * s;
    *z = d.z - d.cos_angle * 4.0f * s;
}

void editor_turn_decal(decal* d, float angle)
{
    d->angle = angle;
    d->sin_angle = (float)std::sin((double)angle);
    d->cos_angle = (float)std::cos((double)angle);
}

// Counts whole turns from -pi and keeps the fraction. For 3.5, turns is about 1.057, the fraction
// 0.057 gives 0.358, and taking pi off leaves -2.783, which is 3.5 less one full turn.
float editor_wrapped_angle(float angle)
{
    if (angle >= (float)-pi && angle <= (float)pi)
        return angle;
    const double turns = ((double)angle + pi) / (2 * pi);
    return (float)((turns - std::floor(turns)) * 2 * pi - pi);
}

// A run is a stretch of neighbours with the same texture. In a list with textures A B B B C and i
// = 2, "Under Current" gives 1 and "Over Current" gives 4. With i = -1 both give 0, so an
// insertion without a current decal still gets a valid index.
int32_t decal_insert_index(int32_t i)
{
    const int32_t count = decal_count(editor.ground);
    switch (level_choice.index) {
    case level_top: return count;
    case level_under_current: {
        if (i < 0)
            return 0;
        if (i >= count)
            return i;
        int32_t k = i;
        while (k > 0 && same_texture(k - 1, i)) k--;
        return k;
    }
    case level_over_current: {
        if (i < 0 || i >= count)
            return i + 1;
        int32_t k = i + 1;
        while (k < count && same_texture(k, i)) k++;
        return k;
    }
    default: return 0;
    }
}

// Each decal's offset from the old position is turned by the change in angle, scaled, and added to
// the new position. If the old record is at (0, 0) with angle 0 and the new one at (10, 0) turned
// a quarter turn, a decal at (0, 2) lands at (12, 0).
void move_decal_selection(const decal& old_record, const decal& new_record, float factor)
{
    terrain* t = editor.ground;
    // The value includes bit 4, which editor_tic tests to notice that something has changed.
    t->unsaved_changes = 7;
    const float a = new_record.angle - old_record.angle;
    const float ca = std::cos(a), sa = std::sin(a);
    for (int32_t k = 0; k < selection_count(); k++) {
        const int32_t i = selection()[k];
        // An entry that no longer names a decal is passed over, not removed.
        if (i < 0 || i >= decal_count(t))
            continue;
        decal d = *decal_at(t, i);
        const float u = d.x - old_record.x, v = d.z - old_record.z;
        d.x = new_record.x + factor * (u * ca + v * sa);
        d.z = new_record.z + factor * (-u * sa + v * ca);
        editor_turn_decal(&d, editor_wrapped_angle(d.angle + a));
        decal_replace(t, d, i);
    }
}

void scale_decal_selection(float factor)
{
    if (!current_decal_valid())
        return;
    // Taken by value, so the pivot stays fixed while records are being replaced in the list.
    const decal current = *decal_at(editor.ground, editor.current_decal);
    // Passing the same record twice makes the turn and the shift zero, so only distances change:
    // with factor 1.5 a decal 10 away ends up 15 away.
    move_decal_selection(current, current, factor);
}

void select_decals_near(float radius, int toggle)
{
    terrain* t = editor.ground;
    float px, pz;
    cursor_point(&px, &pz);
    const float h = std::fmax(pick_radius(), radius);
    // Each decal is visited once, so one with both centre and handle in reach is toggled once, not
    // twice.
    for (int32_t i = 0; i < decal_count(t); i++) {
        if (i == editor.current_decal || !editor_decal_shown(i))
            continue;
        const decal& d = *decal_at(t, i);
        float hx, hz;
        editor_decal_handle(d, &hx, &hz);
        if (!(distance(d.x, d.z, px, pz) <= h || distance(hx, hz, px, pz) <= h))
            continue;
        const int32_t k = selection_find(i);
        if (k >= 0) {
            if (toggle)
                selection_remove_at(k);
        } else {
            array_append(&editor.decal_selection, &i);
        }
    }
}

void delete_decals_near(float radius)
{
    terrain* t = editor.ground;
    float px, pz;
    cursor_point(&px, &pz);
    if (radius == 0.0f)
        radius = pick_radius();
    const int had_current = current_decal_valid();
    // The 0 is never compared with anything: both later uses are reached only when had_current is
    // set.
    const texture_id texture = had_current ? decal_at(t, editor.current_decal)->colour : 0;
    // The filter keeps the texture the current decal had when the key was
    // pressed, also after the current decal itself is gone.
    const int filtered = hide_different_choice.index == 1;
    // The index advances only past decals that are kept. After a deletion the next decal has moved
    // into slot i and must be tested there.
    for (int32_t i = 0; i < decal_count(t);) {
        const decal& d = *decal_at(t, i);
        if ((filtered && (!had_current || d.colour != texture)) || !(distance(d.x, d.z, px, pz) <= radius)) {
            i++;
            continue;
        }
        // Entry i has to leave the selection before the gap is closed, or it would go on to name
        // the decal that slides into its place. Deleting 5 from a selection of 3, 5, 8 leaves 3,
        // 7.
        const int32_t k = selection_find(i);
        if (k >= 0)
            selection_remove_at(k);
        decal_delete(t, i);
        selection_close_gap(i);
        decal_shift_indices(t, i, -1);
        // The current index follows the same renumbering: lost when its own decal goes, one lower
        // when an earlier one does.
        if (editor.current_decal == i)
            editor.current_decal = -1;
        else if (editor.current_decal > i)
            editor.current_decal--;
        t->unsaved_changes = 7;
    }
    // A current decal that survived keeps the rest of the selection; otherwise the selection is
    // emptied, even if there was no current decal to begin with.
    if (current_decal_valid())
        return;
    editor.decal_selection.count = 0;
    editor.current_decal = -1;
    if (!had_current)
        return;
    // Searches from the end because later decals are drawn on top. If none has the texture, the
    // current decal stays -1.
    for (int32_t i = decal_count(t) - 1; i >= 0; i--) {
        if (decal_at(t, i)->colour == texture) {
            editor.current_decal = i;
            break;
        }
    }
}
