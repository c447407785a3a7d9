// Stamping, dragging, turning and copying decals, and the keys of mode 15.
#include "editor/decal_edit.h"

#include <cmath>
#include <cstdlib>

#include "core/array.h"
#include "editor/brush_stroke.h"
#include "editor/decal_selection.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "terrain/decals.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"

namespace {

// Stamps, drags, turns and copies decals. A press sets the drag target (1 for a decal's centre, 2
// for its handle, 0 after stamping a copy) and decals_held acts on it while the button is down.
// Copies are inserted within the list, so stored indexes must move with them: insert_decal shifts
// the selection and the buckets, while duplicate_decal looks after the current decal.
enum decal_orientation : int32_t {
    orient_copy = 0,
    orient_random = 1,
    orient_flow = 2,
    orient_flow2 = 3,
    orient_uphill = 4,
};

const float still_distance = 0.001f;

float random_angle()
{
    // The 32768 values are spread evenly from -pi to pi.
    return (float)(std::rand() & 32767) * 0.00019175345f - 3.1415927f;
}

// One Spacing step of a decal, feet.
float step_length(const decal& d)
{
    return d.size * (float)decal_spacing_slider.value;
}

// The middle of a decal's back edge, half a step behind its centre.
void back_point(const decal& d, float q, float* x, float* z)
{
    *x = d.x - d.sin_angle * q / 2.0f;
    *z = d.z - d.cos_angle * q / 2.0f;
}

int32_t* selection()
{
    return array_items<int32_t>(&editor.decal_selection);
}

// Room at index k: the selection entries and the buckets' indexes at or
// above it move up one, then the record goes in.
void insert_decal(const decal& d, int32_t k)
{
    // With the selection 2, 5 and k = 3 the entries become 2, 6.
    for (int32_t m = 0; m < editor.decal_selection.count; m++)
        if (selection()[m] >= k)
            selection()[m]++;
    decal_shift_indices(editor.ground, k, +1);
    decal_insert(editor.ground, d, k);
}

void pick(int32_t i, int32_t target)
{
    // Picking another decal drops the selection; picking the current one again keeps it, so the
    // group can be dragged on.
    if (i != editor.current_decal)
        editor.decal_selection.count = 0;
    editor.current_decal = i;
    editor.drag_target = target;
}

} // namespace

void duplicate_decal(int32_t step)
{
    if (!current_decal_valid())
        return;
    terrain* t = editor.ground;
    // Copied by value, because the insertions below shift the records and the original is still
    // needed for the final move.
    const decal c = *decal_at(t, editor.current_decal);
    float px, pz;
    cursor_point(&px, &pz);
    const float q = step_length(c);
    float tx = px, tz = pz;
    if (step) {
        const float dx = px - c.x, dz = pz - c.z, length = std::hypot(dx, dz);
        // With the cursor on the decal the step goes the way it faces.
        tx = length > 0.0f ? c.x + q * dx / length : c.x + q * c.sin_angle;
        tz = length > 0.0f ? c.z + q * dz / length : c.z + q * c.cos_angle;
    }
    decal n = c;
    float angle = c.angle;
    switch (orientation_choice.index) {
    case orient_random: angle = random_angle(); break;
    // The copy faces from the cursor towards the decal.
    case orient_flow: angle = std::atan2(c.x - px, c.z - pz); break;
    case orient_flow2: {
        float bx, bz;
        back_point(c, q, &bx, &bz);
        angle = std::atan2(bx - px, bz - pz);
        // The copy's front edge meets the decal's back edge.
        const float sx = std::sin(angle) * q / 2.0f, sz = std::cos(angle) * q / 2.0f;
        // A step puts the copy's centre half a step behind the back edge: for a decal at z = 0
        // facing +z with q = 4 and the cursor straight behind, the back edge is at -2 and the copy
        // at -4. Otherwise the copy's own back edge lands on the cursor.
        if (step) {
            tx = bx - sx;
            tz = bz - sz;
        } else {
            tx += sx;
            tz += sz;
        }
        break;
    }
    case orient_uphill: {
        float normal[3];
        terrain_normal_at(t, tx, tz, normal);
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        const float nx = length > 0.0f ? normal[0] / length : 0.0f, nz = length > 0.0f ? normal[2] / length : 0.0f;
        // Where the unit normal leans less than 1/32 sideways, about 1.8 degrees, the slope gives
        // no usable direction and the angle is random.
        angle = nx * nx + nz * nz < 1.0f / 1024.0f ? random_angle() : std::atan2(nx, nz);
        break;
    }
    default: break;
    }
    n.x = tx;
    n.z = tz;
    editor_turn_decal(&n, angle);

    const int32_t k = decal_insert_index(editor.current_decal);
    insert_decal(n, k);
    editor.current_decal = k;
    // Each selected decal is copied in place, at its own level; the copies
    // become the selection and then follow the new current decal.
    for (int32_t m = 0; m < editor.decal_selection.count; m++) {
        const int32_t e = selection()[m];
        if (e < 0 || e >= decal_count(t))
            continue;
        const decal copy = *decal_at(t, e);
        const int32_t k2 = decal_insert_index(e);
        // The current decal has to stay the copy made above, so its index moves up when a record
        // goes in at or below it.
        if (editor.current_decal >= k2)
            editor.current_decal++;
        insert_decal(copy, k2);
        // insert_decal may have raised this entry along with the others; it is now pointed at the
        // copy.
        selection()[m] = k2;
    }
    move_decal_selection(c, n, 1.0f);
}

void decals_press()
{
    terrain* t = editor.ground;
    float px, pz;
    cursor_point(&px, &pz);
    const float r = pick_radius();
    // All centres are tried before any handle, so a centre within reach wins over a handle that is
    // nearer. Among several, the lowest index is taken.
    for (int32_t i = 0; i < decal_count(t); i++) {
        const decal& d = *decal_at(t, i);
        if (editor_decal_shown(i) && std::hypot(d.x - px, d.z - pz) <= r) {
            pick(i, 1);
            return;
        }
    }
    for (int32_t i = 0; i < decal_count(t); i++) {
        float hx, hz;
        editor_decal_handle(*decal_at(t, i), &hx, &hz);
        if (editor_decal_shown(i) && std::hypot(hx - px, hz - pz) <= r) {
            pick(i, 2);
            return;
        }
    }
    // Target 0 sends decals_held to its default branch, which goes on stamping copies.
    editor.drag_target = 0;
    duplicate_decal(0);
}

void decals_held()
{
    if (!current_decal_valid())
        return;
    terrain* t = editor.ground;
    float px, pz;
    cursor_point(&px, &pz);
    const decal old = *decal_at(t, editor.current_decal);
    decal moved = old;
    switch (editor.drag_target) {
    case 1:
        // A pointer that has hardly moved leaves the decal and the selection untouched.
        if (std::fabs(px - old.x) <= still_distance && std::fabs(pz - old.z) <= still_distance)
            return;
        moved.x = px;
        moved.z = pz;
        break;
    case 2: {
        // Dragging the handle turns the decal to face away from the pointer.
        const float angle = std::atan2(old.x - px, old.z - pz);
        if (std::fabs(angle - old.angle) <= still_distance)
            return;
        editor_turn_decal(&moved, angle);
        break;
    }
    default: {
        const float q = step_length(old);
        // Measured from the current decal, which is the last copy stamped, so copies follow the
        // pointer. Size 8 and spacing 0.5 need more than 4 feet; Flow2 needs that distance from
        // the back edge as well.
        float d = std::hypot(px - old.x, pz - old.z);
        if (orientation_choice.index == orient_flow2) {
            float bx, bz;
            back_point(old, q, &bx, &bz);
            d = std::fmin(d, std::hypot(px - bx, pz - bz));
        }
        if (d > q)
            duplicate_decal(0);
        return;
    }
    }
    decal_replace(t, moved, editor.current_decal);
    // The selection follows by the difference between the old and the new record, so the old one
    // was copied before the replacement.
    move_decal_selection(old, moved, 1.0f);
}

int editor_mode_key(uint32_t code, int32_t pressed)
{
    if (editor.mode != mode_decals)
        return 0;
    const float brush = brush_outer_radius();
    // Capitals act within the brush radius, small letters pass a radius of 0. Releases of these
    // keys are used up without acting.
    switch (code) {
    case 'M': if (pressed) select_decals_near(brush, 0); return 1;
    case 'm': if (pressed) select_decals_near(0.0f, 1); return 1;
    case 'X': if (pressed) delete_decals_near(brush); return 1;
    case 'x':
    case 127: if (pressed) delete_decals_near(0.0f); return 1;
    case 'd': if (pressed) duplicate_decal(1); return 1;
    // The two factors are 15/16 and 16/15, so one press of each restores the size, apart from
    // rounding.
    case '{': if (pressed) scale_decal_selection(0.9375f); return 1;
    case '}': if (pressed) scale_decal_selection(1.0666667f); return 1;
    default: return 0;
    }
}
