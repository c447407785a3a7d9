// Picking, moving, turning, copying, deleting and spacing statues.
#include "editor/statue_edit.h"

#include <cmath>

#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "race/statues.h"
#include "terrain/terrain.h"

namespace {

// A press picks a statue and records in drag_target whether its body (1) or its handle (2) was
// hit; the held function then acts on that pair until the next press. Changes go through one
// pattern: test the edit lock, alter the statue, put it back on the terrain and mark the ground as
// unsaved. A heading also carries a flag in its range: -2 pi or less means not tilted to the
// ground.
const double pi = 3.14159265358979323846;
const float not_tilted = (float)(-2 * pi);

int editable()
{
    return editor.ground && !editor.ground->edit_lock;
}

int selected_valid()
{
    return editor.selected_statue >= 0 && editor.selected_statue < statue_count();
}

// Four marker units behind the statue, scaled by the icon scale so that the spot picked is the
// spot drawn at any zoom.
void handle_of(int32_t i, float* hx, float* hz)
{
    const float h = statue_art_at(i)->heading, s = icon_scale();
    *hx = statue_at(i)->position[0] - std::sin(h) * 4 * s;
    *hz = statue_at(i)->position[2] - std::cos(h) * 4 * s;
}

// Needs editor.ground set; callers test editable() first.
void mark_changed()
{
    editor.ground->unsaved_changes = 7;
}

// Leaves the statue grid stale, so callers rebuild it after their last move.
void move_statue(int32_t i, float x, float z)
{
    statue_at(i)->position[0] = x;
    statue_at(i)->position[1] = 0;
    statue_at(i)->position[2] = z;
    place_statue_on_terrain(i);
}

// The first statue from `from` on whose place lies within the pick radius.
int32_t statue_under_pointer(int32_t from)
{
    float px, pz;
    cursor_point(&px, &pz);
    const float r = pick_radius();
    for (int32_t i = from < 0 ? 0 : from; i < statue_count(); i++)
        if (std::hypot(px - statue_at(i)->position[0], pz - statue_at(i)->position[2]) <= r) return i;
    return -1;
}

} // namespace

// Wraps by keeping the fraction of a turn: an angle of 1.5 pi gives 1.25 turns, so 0.25, so -pi /
// 2. A marked heading is then lowered by 4 pi into [-5 pi, -3 pi), all below the mark; lowering by
// 2 pi would leave part of the range above it. Whole turns do not change the direction.
float statue_turned_heading(float old_heading, double angle)
{
    double turns = (angle + pi) / (2 * pi);
    float h = (float)((turns - std::floor(turns)) * 2 * pi - pi);
    if (old_heading <= not_tilted) h -= (float)(4 * pi);
    return h;
}

void statues_press()
{
    editor.drag_target = 0;
    editor.selected_statue = statue_under_pointer(0);
    if (editor.selected_statue >= 0) {
        editor.drag_target = 1;
        return;
    }
    // Handles are tried only after every body has missed, so a body covering another statue's
    // handle takes the press.
    float px, pz;
    cursor_point(&px, &pz);
    const float r = pick_radius();
    for (int32_t i = 0; i < statue_count(); i++) {
        float hx, hz;
        handle_of(i, &hx, &hz);
        if (std::hypot(px - hx, pz - hz) <= r) {
            editor.selected_statue = i;
            editor.drag_target = 2;
            return;
        }
    }
}

void statues_held()
{
    if (!editable() || !selected_valid()) return;
    const int32_t i = editor.selected_statue;
    // A start gate's statue stands where its gate's record says, which is
    // what the track saves: moved alone, the move would be lost.
    if (i < statue_marks.script_base) return;
    float px, pz;
    cursor_point(&px, &pz);
    if (editor.drag_target == 1) {
        move_statue(i, px, pz);
        mark_changed();
        build_statue_grid();
    } else if (editor.drag_target == 2) {
        statue_art* art = statue_art_at(i);
        if (art->heading >= facing_heading) return; // upright statues never turn
        // Measured from the pointer to the statue, because the handle lies behind: a pointer 4
        // units towards -z gives heading 0.
        const float dx = statue_at(i)->position[0] - px, dz = statue_at(i)->position[2] - pz;
        if (dx == 0 && dz == 0) return;
        art->heading = statue_turned_heading(art->heading, std::atan2(dx, dz));
        place_statue_on_terrain(i);
        mark_changed();
    }
}

void interpolate_statues()
{
    if (!editable()) return;
    const int32_t k = editor.selected_statue, count = statue_count();
    // There must be at least one statue between the selected one and the last.
    if (k < 0 || k > count - 3) return;
    const statue_art* first = statue_art_at(k);
    // The whole run is checked, the last statue included, before anything moves, so a mismatch
    // leaves all places as they were.
    for (int32_t q = k + 1; q < count; q++)
        if (statue_art_at(q)->shown != first->shown || statue_art_at(q)->diffuse != first->diffuse) {
            editor.status = "Bad match for interpolate!";
            return;
        }
    const float x0 = statue_at(k)->position[0], z0 = statue_at(k)->position[2];
    const float x1 = statue_at(count - 1)->position[0], z1 = statue_at(count - 1)->position[2];
    for (int32_t q = k + 1; q <= count - 2; q++) {
        // With 10 statues and k = 4, statues 5 to 8 get t = 0.2, 0.4, 0.6 and 0.8; both ends stay
        // put.
        const float t = (float)(q - k) / (float)(count - 1 - k);
        move_statue(q, x0 + (x1 - x0) * t, z0 + (z1 - z0) * t);
        mark_changed();
    }
    build_statue_grid();
}

int statue_key(uint32_t code, int32_t pressed)
{
    if (code != 'd' && code != 'x' && code != 127) return 0;
    // The key counts as used on release and under the lock too, though nothing happens.
    if (!pressed || !editable()) return 1;
    float px, pz;
    cursor_point(&px, &pz);
    if (code == 'd') {
        if (!selected_valid()) return 1;
        const statue_art* art = statue_art_at(editor.selected_statue);
        // Copy the names first: the list may move when it grows.
        const float offset = art->height_offset, heading = art->heading;
        char* names[3] = {art->names[0], art->names[1], art->names[2]};
        // The copy lands at the pointer, keeping the source's height offset and heading. A
        // negative result means none was made, so nothing is marked changed.
        if (create_statue(px, offset, pz, heading, names[0], names[1], names[2]) >= 0) {
            build_statue_grid();
            mark_changed();
        }
        return 1;
    }
    // The start-gate statues lie below the file's first statue: never deleted.
    const int32_t hit = statue_under_pointer(statue_marks.script_base);
    if (hit >= 0) {
        remove_statue(hit);
        mark_changed();
    }
    return 1;
}
