// The overlays of the height modes: the brush outline, the snap cell, every
// gradient and the selected gradient's profile graph.
#include "editor/height_overlays.h"

#include <cmath>

#include "core/array.h"
#include "editor/brush_stroke.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/gradients.h"
#include "editor/ground_marks.h"
#include "render/command_queue.h"
#include "render/vertex_batch.h"
#include "terrain/terrain.h"

namespace {

// Draws flat marks on the ground plane from the shared editor state: cursor, brush, gradient list
// and selection. The public functions each open with begin_marks and close with end_marks, and the
// two local helpers must run inside such a pair. The mark colour is current state that carries
// over from one shape to the next, so it is set before the shape that needs it. Where two shapes
// overlap, the one meant to show on top is drawn later.
const float pi = 3.14159265359f;

// Two half circles make one loop, and the loop itself supplies the straight sides between them.
// With the last point straight along +z from the cursor, a is 0: the cursor's arc runs from 90 to
// 270 degrees, the far side, and the other from -90 to 90. If both points coincide, atan2 gives 0
// and the halves form a plain circle.
void capsule(float lx, float lz, float px, float pz, float radius)
{
    const float a = std::atan2(lx - px, lz - pz);
    qzglBegin(GL_LINE_LOOP);
    ground_arc_vertices(px, pz, radius, a + pi / 2.0f, a + 3.0f * pi / 2.0f);
    ground_arc_vertices(lx, lz, radius, a - pi / 2.0f, a + pi / 2.0f);
    qzglEnd();
}

void draw_one_gradient(const gradient* g, int32_t index)
{
    const float s = icon_scale();
    // Full opacity is kept for the selected gradient in placement mode; in other modes even the
    // selected one is faint.
    const int opaque = editor.mode == mode_gradient_placement && index == editor.selected_gradient;
    const float alpha = opaque ? 1.0f : 0.25f;
    set_mark_colour(1, 1, 1, alpha);
    draw_ground_line(g->start_x, g->start_z, g->end_x, g->end_z);
    draw_ground_line(g->start_x - 2.0f * s, g->start_z, g->start_x + 2.0f * s, g->start_z);
    draw_ground_line(g->start_x, g->start_z - 2.0f * s, g->start_x, g->start_z + 2.0f * s);
    for (int end = 0; end < 2; end++) {
        const float x = end ? g->end_x : g->start_x, z = end ? g->end_z : g->start_z;
        // Black goes first and a narrower white ring over it, leaving a black edge of 0.0625 s on
        // both sides of the white.
        set_mark_colour(0, 0, 0, alpha);
        draw_ring(x, z, 0.5f * s, 0.375f * s);
        set_mark_colour(1, 1, 1, alpha);
        draw_ring(x, z, 0.5f * s, 0.25f * s);
    }
    if (index != editor.selected_gradient)
        return;
    set_mark_colour(1, 1, 1, 0.25f);
    // While a profile point is being edited the circle passes through that point's distance;
    // otherwise it passes through the gradient's end. A point index past the end of the list draws
    // no circle.
    if (editor.mode == mode_gradient_edit && editor.selected_point >= 0) {
        if (editor.selected_point < g->points.count)
            draw_circle(g->start_x, g->start_z,
                        array_items<profile_point>(&g->points)[editor.selected_point].distance);
    } else {
        draw_circle(g->start_x, g->start_z, gradient_length(g));
    }
}

} // namespace

void draw_brush_outline()
{
    float px, pz;
    cursor_point(&px, &pz);
    const float outer = brush_outer_radius(), inner = brush_inner_radius();
    begin_marks();
    set_mark_colour(1, 1, 1, 1);
    // The pair (-1, -1) means there is no last point. A single coordinate of -1 is still a real
    // place, hence the "or".
    const int has_last = editor.last_point[0] != -1.0f || editor.last_point[1] != -1.0f;
    if (has_last) {
        capsule(editor.last_point[0], editor.last_point[1], px, pz, outer);
        if (focus_slider.value > 0)
            capsule(editor.last_point[0], editor.last_point[1], px, pz, inner);
    } else {
        draw_circle(px, pz, outer);
        if (focus_slider.value > 0)
            draw_circle(px, pz, inner);
    }
    end_marks();
}

void draw_snap_cell()
{
    float px, pz;
    cursor_point(&px, &pz);
    const float s = brush_strength(), spacing = editor.ground->spacing;
    // The cell is the smallest doubling of the terrain spacing that is not below the brush
    // strength: spacing 1 and strength 5 give 8. Doubling also stops once d reaches a million.
    float d = spacing;
    while (d < s && d < 1.0e6f) d *= 2.0f;
    // floor keeps the cells on multiples of d on both sides of zero: with d 8, px -3 falls in the
    // cell starting at -8, where truncation would give 0.
    const float x0 = d * std::floor(px / d), z0 = d * std::floor(pz / d);
    begin_marks();
    set_mark_colour(1, 1, 1, 1);
    qzglBegin(GL_LINE_LOOP);
    qzglVertex3f(x0, 0.0f, z0);
    qzglVertex3f(x0 + d, 0.0f, z0);
    qzglVertex3f(x0 + d, 0.0f, z0 + d);
    qzglVertex3f(x0, 0.0f, z0 + d);
    qzglEnd();
    end_marks();
}

void draw_gradients()
{
    begin_marks();
    const gradient* all = array_items<gradient>(&editor.gradients);
    // The index goes along with the record because selection is held as an index into this list.
    for (int32_t k = 0; k < editor.gradients.count; k++) draw_one_gradient(&all[k], k);
    end_marks();
}

void draw_profile_graph()
{
    const gradient* g = selected_gradient_record();
    if (!g || g->points.count < 1)
        return;
    const profile_point* p = array_items<profile_point>(&g->points);
    const int32_t n = g->points.count;
    float low = p[0].height, high = p[0].height;
    // The height range needs a full scan, since the extremes can lie at any point.
    for (int32_t k = 1; k < n; k++) {
        low = std::fmin(low, p[k].height);
        high = std::fmax(high, p[k].height);
    }
    // Rounds outward to whole tens and keeps height 0 in the frame: a low of -3 gives -10, a low
    // of 4 gives 0. The top is at least 100, so a high of 37 still gives 100, while 123 gives 130.
    const float bottom = 10.0f * std::fmin(0.0f, std::floor(low / 10.0f));
    const float top = 10.0f * std::fmax(10.0f, std::ceil(high / 10.0f));
    // Takes the first and last points as the graph's ends, which relies on the points being in
    // order of distance.
    const float d0 = p[0].distance, d1 = p[n - 1].distance;
    // The graph's frame: distance along +x from the start, height along -z.
    auto at = [&](float d, float h) { qzglVertex3f(g->start_x + d, 0.0f, g->start_z - h); };

    begin_marks();
    set_mark_colour(1, 1, 1, 0.25f);
    qzglBegin(GL_QUADS);
    at(d0, bottom);
    at(d1, bottom);
    at(d1, top);
    at(d0, top);
    qzglEnd();
    // The coarse pass rules every 10 units and the fine pass every 2.5. The fine lines fall on the
    // coarse ones too, darkening them further. Positions are multiplied out from k so that
    // rounding does not build up along the graph.
    for (int fine = 0; fine < 2; fine++) {
        const float step = fine ? 2.5f : 10.0f;
        set_mark_colour(0, 0, 0, fine ? 0.0625f : 0.25f);
        qzglBegin(GL_LINES);
        for (int32_t k = 0; bottom + (float)k * step <= top && k < 100000; k++) {
            at(d0, bottom + (float)k * step);
            at(d1, bottom + (float)k * step);
        }
        for (int32_t k = 0; d0 + (float)k * step <= d1 && k < 100000; k++) {
            at(d0 + (float)k * step, bottom);
            at(d0 + (float)k * step, top);
        }
        qzglEnd();
    }
    set_mark_colour(0, 0, 0, 1);
    // The outline starts and ends at height 0, so closing the loop draws the baseline.
    qzglBegin(GL_LINE_LOOP);
    at(d0, 0.0f);
    for (int32_t k = 0; k < n; k++) {
        at(p[k].distance, p[k].height);
        // Entry k describes the segment from point k to k + 1. A list shorter than the points
        // counts as type 0 for the rest.
        const uint8_t type = k < g->segment_types.count ? array_items<uint8_t>(&g->segment_types)[k] : 0;
        if (k + 1 < n && type == segment_curve) {
            const float span = p[k + 1].distance - p[k].distance;
            // Samples strictly inside the span, as both end points come from the outer loop: a
            // span of 1 adds points at 0.25, 0.5 and 0.75. Other segment types stay straight.
            for (float d = 0.25f; d < span && d < 100000.0f; d += 0.25f) at(p[k].distance + d, profile_hermite(k, d / span));
        }
    }
    at(d1, 0.0f);
    qzglEnd();
    const float s = icon_scale();
    for (int32_t k = 0; k < n; k++) {
        const int selected = k == editor.selected_point;
        const float x = g->start_x + p[k].distance, z = g->start_z - p[k].height;
        if (selected)
            set_mark_colour(0, 0, 0, 1);
        else
            set_mark_colour(0.5f, 0.5f, 0.5f, 1);
        draw_ring(x, z, 0.5f * s, 0.375f * s);
        set_mark_colour(selected ? 1.0f : 0.0f, selected ? 1.0f : 0.0f, selected ? 1.0f : 0.0f, 1);
        draw_ring(x, z, 0.5f * s, 0.25f * s);
    }
    end_marks();
}
