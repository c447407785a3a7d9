// Picking, moving and aiming timing gates, and their switch point marks.
#include "editor/timing_gate_edit.h"

#include <cmath>

#include "bike/race_shared.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "race/timing_gates.h"
#include "terrain/terrain.h"

namespace {

// A press picks a gate in track_course and records in editor.drag_target what was caught: 1 for
// the body, 2 for the handle, 0 for neither. The held handler then moves or aims that gate on each
// tic. The switch point functions rewrite or summarise the lap entries that name the selected
// gate. First and normal lap entries lie back to back in one array, so the sum of both lengths
// covers them; an entry is the gate's index, with UNTIMED_GATE_MARK added when it is not a switch
// point.
int32_t lap_entry_count()
{
    return track_course.laps.first_length + track_course.laps.normal_length;
}

// The selection is -1 when nothing is picked, so it must pass this test before it is used as an
// index.
int selected_gate_valid()
{
    return editor.selected_gate >= 0 && editor.selected_gate < track_course.laps.gate_count;
}

// The direction need not be of unit length, so it is normalised here. A gate at (100, 200) with
// direction (3, 4) and radius 10 has its handle at (106, 208); with a zero direction the handle
// stays on the position.
void handle_of(const timing_gate& g, float* hx, float* hz)
{
    const float length = std::hypot(g.direction[0], g.direction[2]);
    *hx = g.position[0];
    *hz = g.position[2];
    if (length > 0) {
        *hx += g.direction[0] / length * g.radius;
        *hz += g.direction[2] / length * g.radius;
    }
}

void mark_changed()
{
    if (editor.ground) editor.ground->unsaved_changes = 7;
}

} // namespace

void timing_gate_press()
{
    float px, pz;
    cursor_point(&px, &pz);
    const float r = pick_radius();
    // Positions and handles of all gates are tried before any half disc, so a small target inside
    // another gate's disc can still be caught. The lowest index wins.
    for (int32_t i = 0; i < track_course.laps.gate_count; i++) {
        const timing_gate& g = track_course.timing_gates[i];
        float hx, hz;
        handle_of(g, &hx, &hz);
        if (std::hypot(px - g.position[0], pz - g.position[2]) <= r) {
            editor.selected_gate = i;
            editor.drag_target = 1;
            return;
        }
        if (std::hypot(px - hx, pz - hz) <= r) {
            editor.selected_gate = i;
            editor.drag_target = 2;
            return;
        }
    }
    for (int32_t i = 0; i < track_course.laps.gate_count; i++) {
        const timing_gate& g = track_course.timing_gates[i];
        const float dx = px - g.position[0], dz = pz - g.position[2];
        // A positive dot product means the pointer is on the side the gate faces; the straight
        // edge itself does not count.
        if (std::hypot(dx, dz) <= g.radius && dx * g.direction[0] + dz * g.direction[2] > 0) {
            editor.selected_gate = i;
            editor.drag_target = 0;
            return;
        }
    }
    editor.selected_gate = -1;
    editor.drag_target = 0;
}

void timing_gate_held()
{
    if (!editor.ground || editor.ground->edit_lock || !selected_gate_valid()) return;
    float px, pz;
    cursor_point(&px, &pz);
    timing_gate& g = track_course.timing_gates[editor.selected_gate];
    if (editor.drag_target == 1) {
        g.position[0] = px;
        g.position[1] = 0;
        g.position[2] = pz;
        mark_changed();
    } else if (editor.drag_target == 2) {
        const float dx = px - g.position[0], dz = pz - g.position[2];
        const float length = std::hypot(dx, dz);
        // On the gate itself there is no direction to aim at: a zero radius
        // would close the gate and a zero direction has no handle.
        if (!(length > 0)) return;
        // The offset is stored unnormalised and its length becomes the radius, which puts the
        // handle exactly under the pointer.
        g.direction[0] = dx;
        g.direction[1] = 0;
        g.direction[2] = dz;
        g.radius = length;
        mark_changed();
    }
}

void set_switch_point(int32_t set)
{
    const int32_t n = lap_entry_count();
    if (n <= 0 || !selected_gate_valid()) return;
    mark_changed();
    const int32_t plain = editor.selected_gate, marked = plain + UNTIMED_GATE_MARK;
    // Only exact matches are rewritten, so repeating the same setting never adds or removes the
    // mark twice.
    for (int32_t i = 0; i < n; i++) {
        if (set && track_course.laps.entries[i] == marked) track_course.laps.entries[i] = plain;
        if (!set && track_course.laps.entries[i] == plain) track_course.laps.entries[i] = marked;
    }
}

const char* switch_point_label()
{
    const int32_t n = lap_entry_count();
    if (n <= 0) return "Gate not referenced";
    int32_t plain = 0, marked = 0;
    for (int32_t i = 0; i < n; i++) {
        if (track_course.laps.entries[i] == editor.selected_gate) plain++;
        if (track_course.laps.entries[i] == editor.selected_gate + UNTIMED_GATE_MARK) marked++;
    }
    if (plain >= 1 && marked >= 1) return "Switch Point: Mixed";
    if (marked >= 1) return "Switch Point: No";
    if (plain >= 1) return "Switch Point: Yes";
    return "Gate not referenced";
}
