// The timing gates' half discs, handles and numbers in the editor view.
#include "editor/gate_markers.h"

#include <cmath>
#include <cstdio>

#include "bike/race_shared.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/ground_marks.h"
#include "race/timing_gates.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/vertex_batch.h"

namespace {

// Draws each timing gate as an outlined half disc with two ringed handles, then its index lying on
// the ground. The outlines and rings of all gates go first and the numbers follow in a second
// pass. Everything happens between begin_marks and end_marks, which set up and undo the blending
// and texture.
const float pi = 3.14159265359f;
const float number_scale = 25.0f;

void handle_of(const timing_gate& g, float* hx, float* hz)
{
    const float length = std::hypot(g.direction[0], g.direction[2]);
    *hx = g.position[0];
    *hz = g.position[2];
    // A direction with no horizontal part leaves the handle on the gate's position instead of
    // dividing by zero.
    if (length > 0) {
        *hx += g.direction[0] / length * g.radius;
        *hz += g.direction[2] / length * g.radius;
    }
}

void grey_or(int selected, float level)
{
    const float v = selected ? level : 0.5f;
    set_mark_colour(v, v, v, 1);
}

void draw_gate(const timing_gate& g, int selected)
{
    const float s = icon_scale(), x = g.position[0], z = g.position[2];
    // The arguments are x then z because the arc places angle b at (sin b, cos b). Direction (1,
    // 0, 0) gives pi / 2, so the arc runs from 0 to pi on the +x side.
    const float a = std::atan2(g.direction[0], g.direction[2]);
    const float shade = selected ? 1.0f : 0.0f;
    set_mark_colour(shade, shade, shade, 1);
    qzglBegin(GL_LINE_LOOP);
    ground_arc_vertices(x, z, g.radius, a - pi / 2.0f, a + pi / 2.0f);
    qzglVertex3f(x, 0.0f, z);
    qzglEnd();
    float hx, hz;
    handle_of(g, &hx, &hz);
    for (int handle = 0; handle < 2; handle++) {
        const float cx = handle ? hx : x, cz = handle ? hz : z;
        grey_or(selected, 0.0f);
        // The wider ring goes down first, so the narrower one leaves a rim of s / 16 on both
        // edges: black around white when selected, grey around black otherwise.
        draw_ring(cx, cz, 0.5f * s, 0.375f * s);
        set_mark_colour(shade, shade, shade, 1);
        draw_ring(cx, cz, 0.5f * s, 0.25f * s);
    }
}

} // namespace

void draw_gate_markers()
{
    begin_marks();
    for (int32_t i = 0; i < track_course.laps.gate_count; i++)
        draw_gate(track_course.timing_gates[i], i == editor.selected_gate);
    // The numbers lie on the ground, reading upward on the screen.
    for (int32_t i = 0; i < track_course.laps.gate_count; i++) {
        const timing_gate& g = track_course.timing_gates[i];
        char text[16];
        snprintf(text, sizeof text, "%d", (int)i);
        qzglPushMatrix();
        qzglTranslatef(g.position[0], g.position[1], g.position[2]);
        // Turns the text's up direction from +y to -z, the top of the window.
        qzglRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
        qzglScalef(number_scale, number_scale, number_scale);
        draw_text(1, 1, 1, 1, text);
        qzglPopMatrix();
    }
    end_marks();
}
