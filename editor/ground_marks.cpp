// Lines, circles and rings drawn on the ground of the editor view.
#include "editor/ground_marks.h"

#include <cmath>

#include "render/command_queue.h"
#include "render/gl_init.h"
#include "render/vertex_batch.h"

namespace {

// Emits flat marks at height 0 as lines, loops and quad strips. begin_marks sets the white texture
// and alpha blending for them, and end_marks undoes both and returns the colour to white, so
// drawing belongs between the two. A colour set with set_mark_colour stays current until the next
// change.
const int32_t circle_vertices = 64;
const float two_pi = 6.28318530718f;

} // namespace

void set_mark_colour(float r, float g, float b, float a)
{
    float* c = immediate_batch.current_color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

void begin_marks()
{
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void end_marks()
{
    qzglDisable(GL_BLEND);
    qzglBindTexture(GL_TEXTURE_2D, 0);
    set_mark_colour(1, 1, 1, 1);
}

void draw_ground_line(float x0, float z0, float x1, float z1)
{
    qzglBegin(GL_LINES);
    qzglVertex3f(x0, 0.0f, z0);
    qzglVertex3f(x1, 0.0f, z1);
    qzglEnd();
}

void ground_arc_vertices(float x, float z, float radius, float from, float to)
{
    const float step = two_pi / (float)circle_vertices;
    for (float b = from; b < to; b += step) qzglVertex3f(x + radius * std::sin(b), 0.0f, z + radius * std::cos(b));
    // The stepped angle seldom lands on `to`, so the end is emitted exactly.
    qzglVertex3f(x + radius * std::sin(to), 0.0f, z + radius * std::cos(to));
}

void draw_circle(float x, float z, float radius)
{
    qzglBegin(GL_LINE_LOOP);
    // The line loop joins the last vertex to the first, so angle 2 pi is not repeated.
    for (int32_t k = 0; k < circle_vertices; k++) {
        const float b = (float)k * two_pi / (float)circle_vertices;
        qzglVertex3f(x + radius * std::sin(b), 0.0f, z + radius * std::cos(b));
    }
    qzglEnd();
}

void draw_ring(float x, float z, float mid_radius, float width)
{
    const float inner = mid_radius - width / 2.0f, outer = mid_radius + width / 2.0f;
    qzglBegin(GL_QUAD_STRIP);
    // A quad strip does not close itself: k = 64 repeats the first pair to fill the last gap,
    // making 65 pairs.
    for (int32_t k = 0; k <= circle_vertices; k++) {
        const float b = (float)k * two_pi / (float)circle_vertices;
        const float s = std::sin(b), c = std::cos(b);
        qzglVertex3f(x + inner * s, 0.0f, z + inner * c);
        qzglVertex3f(x + outer * s, 0.0f, z + outer * c);
    }
    qzglEnd();
}
