// Gradient profiles: evaluation, creation, copying, Set From Terrain and the
// press, drag and release rules of modes 9 and 10.
#include "editor/gradients.h"

#include <cmath>
#include <cstring>

#include "core/array.h"
#include "editor/brush_stroke.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "terrain/terrain.h"

namespace {

// Evaluates and edits height profiles, each held as two arrays kept in step: entry i of the
// segment types describes the segment leaving point i. A ground point is turned into a distance,
// the segment holding that distance is found, and its line or curve gives the height. Queries and
// commands work on the record chosen by editor.selected_gradient. In the mouse modes a press sets
// editor.drag_target, and the held handlers act only while it names something to drag.
profile_point* points_of(const gradient* g)
{
    return array_items<profile_point>(&g->points);
}

uint8_t* types_of(const gradient* g)
{
    return array_items<uint8_t>(&g->segment_types);
}

// An index outside the array reads as a line, so callers need no range check of their own.
uint8_t type_at(const gradient* g, int32_t i)
{
    return i >= 0 && i < g->segment_types.count ? types_of(g)[i] : segment_line;
}

// The chord slope between two points; 0 where they share a distance, and
// kept finite where they nearly do.
float chord(const profile_point& a, const profile_point& b)
{
    const float dd = b.distance - a.distance;
    if (dd == 0.0f)
        return 0.0f;
    const float slope = (b.height - a.height) / dd;
    // A tiny distance can push the quotient to infinity; 1e30 keeps the sign and is still well
    // inside float's range.
    if (!std::isfinite(slope))
        return slope > 0.0f ? 1.0e30f : -1.0e30f;
    return slope;
}

void remove_element(growable_array* a, int32_t index)
{
    if (index < 0 || index >= a->count)
        return;
    uint8_t* bytes = (uint8_t*)a->items;
    const size_t size = (size_t)a->element_size;
    // Closes the gap by moving the tail down one place: removing index 1 of 4 moves two elements.
    // The storage keeps its size.
    memmove(bytes + index * size, bytes + (index + 1) * size, (size_t)(a->count - index - 1) * size);
    a->count--;
}

int insert_element(growable_array* a, int32_t index, const void* element)
{
    // Appending first makes the room, so a failure leaves the contents as they were. The element
    // must not lie inside this array, because growing may move the items before the copy below.
    if (!array_append(a, element))
        return 0;
    uint8_t* bytes = (uint8_t*)a->items;
    const size_t size = (size_t)a->element_size;
    // The count already includes the new slot, hence the extra 1: inserting at 1 into three
    // elements moves two of them up.
    memmove(bytes + (index + 1) * size, bytes + index * size, (size_t)(a->count - 1 - index) * size);
    memcpy(bytes + index * size, element, size);
    return 1;
}

void remove_point(gradient* g, int32_t index)
{
    // The type that goes is that of the segment leaving the point. The segment arriving there
    // keeps its type and now reaches to the following point.
    remove_element(&g->points, index);
    remove_element(&g->segment_types, index);
}

void mark_changed()
{
    editor.ground->unsaved_changes = 7;
}

float distance_2d(float ax, float az, float bx, float bz)
{
    return std::hypot(ax - bx, az - bz);
}

int profile_edited(const gradient* g)
{
    const int32_t n = g->points.count;
    const profile_point* p = points_of(g);
    // Two points at height 0 count as unedited whatever their distances, which lets a placement
    // drag stretch such a profile freely.
    return n > 2 || (n > 0 && p[0].height != 0.0f) || (n == 2 && p[1].height != 0.0f);
}

} // namespace

gradient* selected_gradient_record()
{
    if (editor.selected_gradient < 0 || editor.selected_gradient >= editor.gradients.count)
        return nullptr;
    // This points into the list's storage, so it must be fetched again after a gradient is
    // appended.
    return array_items<gradient>(&editor.gradients) + editor.selected_gradient;
}

float gradient_length(const gradient* g)
{
    return distance_2d(g->end_x, g->end_z, g->start_x, g->start_z);
}

int gradient_append_point(gradient* g, float distance, float height, uint8_t type)
{
    const profile_point p = {distance, height};
    if (!array_append(&g->points, &p))
        return 0;
    if (!array_append(&g->segment_types, &type)) {
        // Takes the point back so that both arrays keep the same count.
        g->points.count--;
        return 0;
    }
    return 1;
}

int32_t append_gradient(float start_x, float start_z, float end_x, float end_z)
{
    gradient g;
    g.start_x = start_x;
    g.start_z = start_z;
    g.end_x = end_x;
    g.end_z = end_z;
    array_init(&g.points, (int32_t)sizeof(profile_point), 16);
    array_init(&g.segment_types, 1, 16);
    // On success the record in the list carries the two arrays; on failure no record does, so they
    // are freed here.
    if (!array_append(&editor.gradients, &g)) {
        array_free(&g.points);
        array_free(&g.segment_types);
        return -1;
    }
    return editor.gradients.count - 1;
}

float profile_slope_at(int32_t i)
{
    const gradient* g = selected_gradient_record();
    if (!g)
        return 0.0f;
    const int32_t n = g->points.count;
    const profile_point* p = points_of(g);
    // One point (or none) has no slope: flat.
    if (n < 2)
        return 0.0f;
    // Each end has a single chord, which serves as its slope.
    if (i <= 0)
        return chord(p[0], p[1]);
    if (i >= n - 1)
        return chord(p[n - 2], p[n - 1]);
    // A line fixes the slope where it meets a curve, so the curve joins it without a kink. With
    // chords 0.2 and 0.4 the slope is 0.2 after a line, 0.4 between a curve and a line, and 0.3
    // between two curves.
    const float previous = chord(p[i - 1], p[i]), next = chord(p[i], p[i + 1]);
    if (type_at(g, i - 1) != segment_curve)
        return previous;
    // Halved before the sum: two steep chords, each finite, would overflow.
    if (type_at(g, i) == segment_curve)
        return previous * 0.5f + next * 0.5f;
    return next;
}

float profile_hermite(int32_t i, float t)
{
    const gradient* g = selected_gradient_record();
    if (!g || g->points.count == 0)
        return 0.0f;
    const int32_t n = g->points.count;
    const profile_point* p = points_of(g);
    if (i >= n - 1)
        return p[i < 0 ? 0 : n - 1].height;
    if (i < 0)
        i = 0;
    const float h0 = p[i].height, h1 = p[i + 1].height;
    const float span = p[i + 1].distance - p[i].distance;
    // Slopes are per foot while t runs from 0 to 1 over the segment, so they are scaled by its
    // span. With both slopes 0 and heights 0 and 10, t = 0.5 gives 5.
    const float m0 = profile_slope_at(i) * span, m1 = profile_slope_at(i + 1) * span;
    return h0 + t * (m0 + t * (3.0f * (h1 - h0) - 2.0f * m0 - m1 + t * (m0 + m1 + 2.0f * (h0 - h1))));
}

float profile_value(float d)
{
    const gradient* g = selected_gradient_record();
    if (!g || g->points.count == 0)
        return 0.0f;
    const int32_t n = g->points.count;
    const profile_point* p = points_of(g);
    // Written as a negated test so that a NaN distance also takes the first height.
    if (!(d >= p[0].distance))
        return p[0].height;
    for (int32_t i = 0; i + 1 < n; i++) {
        // The interval includes its start but not its end, so points sharing a distance never
        // match and span is above zero. Between (0, 0) and (50, 10), d = 20 gives 4 on a line.
        if (p[i].distance <= d && d < p[i + 1].distance) {
            const float span = p[i + 1].distance - p[i].distance;
            const float f = (d - p[i].distance) / span;
            const float line = p[i].height + f * (p[i + 1].height - p[i].height);
            if (type_at(g, i) == segment_curve) {
                // Slopes of nearly vertical neighbours can overflow the
                // curve; the chord stands in for it then.
                const float curve = profile_hermite(i, f);
                return std::isfinite(curve) ? curve : line;
            }
            return line;
        }
    }
    // From the last point onward its height holds.
    return p[n - 1].height;
}

float gradient_linear_value(float x, float z)
{
    const gradient* g = selected_gradient_record();
    if (!g || g->points.count == 0)
        return 0.0f;
    const float length = gradient_length(g);
    // A gradient without length has no direction: the profile's start holds.
    if (!(length > 0.0f))
        return points_of(g)[0].height;
    const float ux = (g->end_x - g->start_x) / length, uz = (g->end_z - g->start_z) / length;
    // The projection onto the direction ignores any sideways offset. Points behind the start get a
    // negative distance and so the first height.
    return profile_value((x - g->start_x) * ux + (z - g->start_z) * uz);
}

float gradient_radial_value(float x, float z)
{
    const gradient* g = selected_gradient_record();
    if (!g || g->points.count == 0)
        return 0.0f;
    float vx = x - g->start_x, vz = z - g->start_z;
    const float dx = g->end_x - g->start_x, dz = g->end_z - g->start_z;
    const float length = gradient_length(g);
    // Behind the start only the sideways part counts, so the rings turn into straight bands there.
    // For a gradient from (0, 0) to (50, 0), the point (-30, 40) is read at distance 40, not 50.
    if (length > 0.0f && vx * dx + vz * dz < 0.0f) {
        const float ux = dx / length, uz = dz / length;
        const float along = vx * ux + vz * uz;
        vx -= ux * along;
        vz -= uz * along;
    }
    return profile_value(std::hypot(vx, vz));
}

// ---- The panel's gradient commands ----

void new_gradient()
{
    const int32_t index = append_gradient(editor.view_centre[0], editor.view_centre[1], editor.view_centre[0] + 50.0f,
                                          editor.view_centre[1]);
    if (index < 0) {
        editor.selected_gradient = -1;
        return;
    }
    editor.selected_gradient = index;
    // The appended record has no points yet. The selection must be set first, because flattening
    // works on the selected gradient.
    flatten_gradient();
}

void flatten_gradient()
{
    gradient* g = selected_gradient_record();
    if (!g)
        return;
    mark_changed();
    g->points.count = 0;
    g->segment_types.count = 0;
    gradient_append_point(g, 0.0f, 0.0f, segment_line);
    gradient_append_point(g, gradient_length(g), 0.0f, segment_line);
    // The old index may no longer exist in the shortened profile.
    editor.selected_point = -1;
}

void copy_selected_gradient()
{
    const gradient* source = selected_gradient_record();
    if (!source)
        return;
    // By index: the list may move when it grows.
    const int32_t from = editor.selected_gradient;
    const float length = gradient_length(source);
    const float dx = source->end_x - source->start_x, dz = source->end_z - source->start_z;
    // Sideways by 10 feet; a gradient without length is copied in place.
    const float ox = length > 0.0f ? dz * 10.0f / length : 0.0f;
    // (dz, -dx) is at right angles to the gradient: one running 50 ft along +x is copied 10 ft
    // toward -z.
    const float oz = length > 0.0f ? -dx * 10.0f / length : 0.0f;
    new_gradient();
    gradient* g = selected_gradient_record();
    // A failed append clears the selection, so there is no record to fill.
    if (!g || editor.selected_gradient == from)
        return;
    const gradient* original = array_items<gradient>(&editor.gradients) + from;
    g->start_x = original->start_x + ox;
    g->start_z = original->start_z + oz;
    g->end_x = original->end_x + ox;
    g->end_z = original->end_z + oz;
    // Drops the two flat points that new_gradient laid down before copying the original's.
    g->points.count = 0;
    g->segment_types.count = 0;
    for (int32_t i = 0; i < original->points.count; i++) {
        const profile_point p = points_of(original)[i];
        gradient_append_point(g, p.distance, p.height, type_at(original, i));
    }
}

float selected_point_slope()
{
    const gradient* g = selected_gradient_record();
    if (!g || editor.selected_point < 0)
        return 0.0f;
    const int32_t i = editor.selected_point;
    // For a line the slope is asked at the next point, where the segment arriving is this very
    // line, so its chord comes back. At the last point the final chord is used.
    return type_at(g, i) == segment_curve ? profile_slope_at(i) : profile_slope_at(i + 1);
}

void set_gradient_from_terrain()
{
    gradient* g = selected_gradient_record();
    if (!g)
        return;
    const terrain* t = editor.ground;
    mark_changed();
    g->points.count = 0;
    g->segment_types.count = 0;
    const float length = gradient_length(g);
    const float ux = length > 0.0f ? (g->end_x - g->start_x) / length : 0.0f;
    const float uz = length > 0.0f ? (g->end_z - g->start_z) / length : 0.0f;
    const float spacing = t->spacing;
    for (int32_t k = 0;; k++) {
        // Multiplying, not summing, keeps rounding from building up; the loop relies on a positive
        // spacing. A length of 10 with spacing 4 samples 0, 4 and 8, and the end is added after
        // the loop.
        const float s = (float)k * spacing;
        if (!(s < length))
            break;
        gradient_append_point(g, s, base_height_at(g->start_x + ux * s, g->start_z + uz * s), segment_line);
    }
    gradient_append_point(g, length, base_height_at(g->end_x, g->end_z), segment_line);
    // All segments start as curves; the steps below turn straight runs into lines and thin only
    // what remains curved.
    for (int32_t i = 0; i < g->segment_types.count; i++) types_of(g)[i] = segment_curve;

    // Straight runs become one Line segment.
    const float run_tolerance = 0.00012207031f;
    // A run must cover at least two cell diagonals to become a line.
    const float run_length = 2.0f * std::sqrt(2.0f) * spacing;
    int32_t w = g->points.count - 1;
    while (w > 1) {
        const profile_point* p = points_of(g);
        // Walks back from w while the chord over the run so far matches the one before it. Heights
        // 0, 1, 2, 3, 7 at 1 ft spacing become a line over the first 3 ft and a curve after it.
        int32_t j = w - 1;
        while (j - 1 >= 0 && std::fabs(chord(p[j], p[w]) - chord(p[j - 1], p[j])) < run_tolerance) j--;
        const int32_t a = j;
        if (a < w - 1 && p[w].distance - p[a].distance >= run_length) {
            // Going downward keeps the indices still to be removed valid.
            for (int32_t k = w - 1; k > a; k--) remove_point(g, k);
            types_of(g)[a] = segment_line;
            // The run's first point may also end another run, so the search goes on from it.
            w = a;
        } else {
            w = w - 1;
        }
    }

    // Curve points that hardly bend the curve go.
    float tolerance = 1.0f / 128.0f;
    // The tolerance doubles from 1/128 to 1/4 over six passes, so the points that matter least go
    // first.
    for (int pass = 0; pass < 6; pass++, tolerance *= 2.0f) {
        if (g->points.count < 3)
            continue;
        for (int32_t v = g->points.count - 2; v >= 1; v--) {
            const profile_point* p = points_of(g);
            // A point touching a line segment stays, which keeps the straight runs found above.
            if (type_at(g, v - 1) != segment_curve || type_at(g, v) != segment_curve)
                continue;
            const float across = p[v + 1].distance - p[v - 1].distance;
            if (across == 0.0f)
                continue;
            // The height above the chord joining the two neighbours. Heights 0, 0.51, 1 at even
            // distances give 0.01, so the middle point survives the first pass and goes in the
            // second, at 1/64.
            const float off = p[v].height - p[v - 1].height -
                              (p[v].distance - p[v - 1].distance) / across * (p[v + 1].height - p[v - 1].height);
            if (std::fabs(off) < tolerance)
                remove_point(g, v);
        }
    }
    editor.selected_point = -1;
}

// ---- Mode 9: placing gradients ----

void gradient_placement_press()
{
    const gradient* g = selected_gradient_record();
    if (!g)
        return;
    const float r = pick_radius();
    float px, pz;
    cursor_point(&px, &pz);
    // The selected gradient's own ends are tried before all others, the start first, so
    // overlapping markers do not steal the drag.
    if (distance_2d(px, pz, g->start_x, g->start_z) < r) {
        editor.drag_target = 1;
        return;
    }
    if (distance_2d(px, pz, g->end_x, g->end_z) < r) {
        editor.drag_target = 2;
        return;
    }
    // Pressing on another gradient only selects it; dragging takes a further press. Where several
    // overlap, the last in the list wins.
    editor.drag_target = 0;
    int32_t candidate = -1;
    const gradient* all = array_items<gradient>(&editor.gradients);
    for (int32_t k = 0; k < editor.gradients.count; k++)
        if (distance_2d(px, pz, all[k].start_x, all[k].start_z) < r || distance_2d(px, pz, all[k].end_x, all[k].end_z) < r)
            candidate = k;
    if (candidate >= 0) {
        editor.selected_gradient = candidate;
        editor.selected_point = -1;
    }
}

void gradient_placement_held()
{
    gradient* g = selected_gradient_record();
    if (!g || editor.drag_target == 0)
        return;
    float px, pz;
    cursor_point(&px, &pz);
    mark_changed();
    // An unedited gradient lets either end move alone. An edited one moves as a whole by its start
    // and only turns by its end, so its profile keeps its length.
    const int edited = profile_edited(g);
    if (editor.drag_target == 1) {
        if (edited) {
            // The end must move first, since the shift is measured from the old start.
            g->end_x += px - g->start_x;
            g->end_z += pz - g->start_z;
        }
        g->start_x = px;
        g->start_z = pz;
        return;
    }
    if (edited && g->points.count > 0) {
        const float reach = distance_2d(px, pz, g->start_x, g->start_z);
        // On the start itself the gradient keeps its direction.
        if (!(reach > 0.0f))
            return;
        const float last = points_of(g)[g->points.count - 1].distance;
        // Puts the end at the profile's last distance in the cursor's direction. From (0, 0) with
        // last distance 50, a cursor at (60, 80) gives (30, 40).
        g->end_x = g->start_x + (px - g->start_x) / reach * last;
        g->end_z = g->start_z + (pz - g->start_z) / reach * last;
        return;
    }
    g->end_x = px;
    g->end_z = pz;
}

void gradient_placement_release()
{
    const gradient* g = selected_gradient_record();
    if (!g || editor.drag_target == 0)
        return;
    // The drag may have changed the length, so the flat profile is laid out again to match it.
    if (g->points.count <= 2 && !profile_edited(g))
        flatten_gradient();
}

// ---- Mode 10: editing the profile ----

void gradient_edit_press()
{
    gradient* g = selected_gradient_record();
    if (!g || g->points.count < 1)
        return;
    const float r = pick_radius();
    float px, pz;
    cursor_point(&px, &pz);
    const profile_point* p = points_of(g);
    for (int32_t k = 0; k < g->points.count; k++) {
        // The graph runs along +x from the start with height toward -z, whatever way the gradient
        // points: distance 20, height 5 lies at (start_x + 20, start_z - 5).
        if (distance_2d(px, pz, g->start_x + p[k].distance, g->start_z - p[k].height) < r) {
            editor.selected_point = k;
            editor.drag_target = 1;
            // Makes the panel's choice show the type of the segment leaving the picked point.
            segment_type_choice.index = type_at(g, k) == segment_curve ? 1 : 0;
            return;
        }
    }
    editor.drag_target = 0;
    if (g->points.count < 2)
        return;
    for (int32_t k = 1; k < g->points.count; k++) {
        // Only a cursor strictly between two points' distances inserts one, so the profile's ends
        // stay its ends.
        if (g->start_x + p[k - 1].distance < px && px < g->start_x + p[k].distance) {
            const profile_point fresh = {px - g->start_x, g->start_z - pz};
            // Both halves of the split segment keep its type.
            const uint8_t type = type_at(g, k - 1);
            if (!insert_element(&g->points, k, &fresh))
                return;
            if (!insert_element(&g->segment_types, k, &type)) {
                remove_element(&g->points, k);
                return;
            }
            editor.selected_point = k;
            editor.drag_target = 1;
            segment_type_choice.index = type == segment_curve ? 1 : 0;
            return;
        }
    }
}

void gradient_edit_held()
{
    gradient* g = selected_gradient_record();
    const int32_t i = editor.selected_point;
    if (!g || editor.drag_target != 1 || i < 0 || i >= g->points.count)
        return;
    mark_changed();
    float px, pz;
    cursor_point(&px, &pz);
    float a = px - g->start_x, b = g->start_z - pz;
    const float grain = (float)granularity_slider.value;
    // A grain of 0 turns snapping off. With grain 5, 12.6 becomes 15.
    if (grain != 0.0f) {
        a = std::floor(a / grain + 0.5f) * grain;
        b = std::floor(b / grain + 0.5f) * grain;
    }
    profile_point* p = points_of(g);
    // The end points move only in height, so the profile keeps its start and length.
    if (i == 0 || i == g->points.count - 1) {
        p[i].height = b;
        return;
    }
    // Strict bounds keep the distances increasing.
    if (p[i - 1].distance < a && a < p[i + 1].distance) {
        p[i].distance = a;
        p[i].height = b;
        return;
    }
    // Dragging a point onto or past a neighbour removes it. Ending the drag keeps the rest of the
    // hold from moving the point that takes over its index.
    remove_point(g, i);
    editor.drag_target = 0;
    editor.selected_point = -1;
}
