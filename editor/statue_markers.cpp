// The statues' arrow markers in the editor view.
#include "editor/statue_markers.h"

#include <cmath>

#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/ground_marks.h"
#include "race/statues.h"
#include "render/command_queue.h"
#include "render/vertex_batch.h"

namespace {

// Draws a two-layer arrow for every statue, computing ground positions on the CPU rather than
// through the matrix stack. Each pass builds a frame from place, heading and scale, and every
// vertex goes through that frame. The pass functions use whatever colour is current, so the loop
// over the statues sets it before each.
const float two_pi = 6.28318530718f;
const int32_t ring_steps = 64;

// The sizes of one pass, in marker units.
struct marker_pass {
    // Distances from the ring's centre line at 0.5: the outline's band is 0.375 wide, the fill's
    // 0.25.
    float ring_inner, ring_outer;
    float shaft_half_width;
    // Corners as (x, z), in the order the quads are emitted.
    float head_left[4][2], head_right[4][2];
};

const marker_pass outline_pass = {
    0.3125f, 0.6875f, 0.1875f,
    {{0, -3.234835f}, {0, -3.765165f}, {-1.2651651f, -2.5f}, {-1, -2.234835f}},
    {{0, -3.765165f}, {0, -3.234835f}, {1, -2.234835f}, {1.2651651f, -2.5f}},
};
const marker_pass fill_pass = {
    0.375f, 0.625f, 0.125f,
    {{0, -3.3232234f}, {0, -3.6767766f}, {-1.1767766f, -2.5f}, {-1, -2.3232234f}},
    {{0, -3.6767766f}, {0, -3.3232234f}, {1, -2.3232234f}, {1.1767766f, -2.5f}},
};

// Marker units to the ground: turned about +y by the heading, scaled, moved.
struct marker_frame {
    float x, z, c, s, scale;
    // This turn must agree with the handle the press test computes. At a heading of 90 degrees c
    // is 0 and s is 1, so marker (0, -4) lands 4 scaled units towards -x.
    void vertex(float mx, float mz) const
    {
        qzglVertex3f(x + scale * (mx * c + mz * s), 0.0f, z + scale * (mz * c - mx * s));
    }
};

void ring(const marker_frame& f, float cz, float inner, float outer)
{
    qzglBegin(GL_QUAD_STRIP);
    // Runs one step past the last, giving 65 pairs, so the strip returns to angle 0 and closes.
    for (int32_t k = 0; k <= ring_steps; k++) {
        const float a = (float)k * two_pi / (float)ring_steps;
        const float sa = std::sin(a), ca = std::cos(a);
        f.vertex(inner * sa, cz + inner * ca);
        f.vertex(outer * sa, cz + outer * ca);
    }
    qzglEnd();
}

void draw_pass(const marker_pass& p, float x, float z, float heading, float scale)
{
    const marker_frame f = {x, z, std::cos(heading), std::sin(heading), scale};
    ring(f, 0.0f, p.ring_inner, p.ring_outer);
    ring(f, -4.0f, p.ring_inner, p.ring_outer);
    const float w = p.shaft_half_width;
    qzglBegin(GL_QUADS);
    // The shaft ends at z -0.5 and -3.5, inside both ring bands, so no gap shows where they meet.
    f.vertex(-w, -0.5f);
    f.vertex(w, -0.5f);
    f.vertex(w, -3.5f);
    f.vertex(-w, -3.5f);
    for (const auto& v : p.head_left) f.vertex(v[0], v[1]);
    for (const auto& v : p.head_right) f.vertex(v[0], v[1]);
    qzglEnd();
}

} // namespace

void draw_marker_outline(float x, float z, float heading, float scale)
{
    draw_pass(outline_pass, x, z, heading, scale);
}

void draw_marker_fill(float x, float z, float heading, float scale)
{
    draw_pass(fill_pass, x, z, heading, scale);
}

void draw_statue_markers()
{
    // The same scale sizes the handle's pick position, so using another here would part the drawn
    // ring from the one that answers a press.
    const float s = icon_scale();
    begin_marks();
    // Each statue's outline and fill are drawn together, so where markers overlap a later statue's
    // whole marker follows the earlier one.
    for (int32_t i = 0; i < statue_count(); i++) {
        const int selected = i == editor.selected_statue;
        const float x = statue_at(i)->position[0], z = statue_at(i)->position[2];
        const float heading = statue_art_at(i)->heading;
        const float under = selected ? 0.0f : 0.5f, over = selected ? 1.0f : 0.0f;
        set_mark_colour(under, under, under, 1);
        draw_marker_outline(x, z, heading, s);
        set_mark_colour(over, over, over, 1);
        draw_marker_fill(x, z, heading, s);
    }
    end_marks();
}
