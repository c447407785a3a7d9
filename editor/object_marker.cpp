// The two passes of the object marker: rings, shaft and arrow head.
#include "editor/object_marker.h"

#include "editor/ground_marks.h"
#include "render/command_queue.h"
#include "render/vertex_batch.h"

namespace {

// Draws one fixed shape twice through the matrix stack, first with the outline sizes and then with
// the fill sizes, so the order of the passes decides what shows. The tables hold the shape
// unturned in marker units, with the handle on -z, and the matrix set up by the public function
// places it.
const float handle_z = -4.0f;
const float degrees_per_radian = 57.29577951308232f;

struct marker_pass {
    float ring_width;        // about a mid radius of 0.5
    float shaft_half_width;  // the shaft runs from z -0.5 to -3.5
    // The quads follow the same winding as the shaft, so a change to one should keep the corner
    // order.
    float head[2][4][2];     // the arrow head's left and right quads, (x, z)
};

// The head's arms are 45 degree strokes as wide as the ring band. Their cut at x = 0 is therefore
// 0.375 x sqrt 2 = 0.53033 long, from -3.234835 to -3.765165.
const marker_pass outline_pass = {
    0.375f,
    0.1875f,
    {{{0.0f, -3.234835f}, {0.0f, -3.765165f}, {-1.2651651f, -2.5f}, {-1.0f, -2.234835f}},
     {{0.0f, -3.765165f}, {0.0f, -3.234835f}, {1.0f, -2.234835f}, {1.2651651f, -2.5f}}},
};

// Each stroke is 0.125 narrower than in the outline, which leaves a 0.0625 border on either side
// and at the arms' ends.
const marker_pass fill_pass = {
    0.25f,
    0.125f,
    {{{0.0f, -3.3232234f}, {0.0f, -3.6767766f}, {-1.1767766f, -2.5f}, {-1.0f, -2.3232234f}},
     {{0.0f, -3.6767766f}, {0.0f, -3.3232234f}, {1.0f, -2.3232234f}, {1.1767766f, -2.5f}}},
};

void draw_pass(const marker_pass& p)
{
    draw_ring(0.0f, 0.0f, 0.5f, p.ring_width);
    draw_ring(0.0f, handle_z, 0.5f, p.ring_width);
    qzglBegin(GL_QUADS);
    const float w = p.shaft_half_width;
    qzglVertex3f(-w, 0.0f, -0.5f);
    qzglVertex3f(w, 0.0f, -0.5f);
    qzglVertex3f(w, 0.0f, -3.5f);
    qzglVertex3f(-w, 0.0f, -3.5f);
    for (const auto& quad : p.head)
        for (const auto& v : quad) qzglVertex3f(v[0], 0.0f, v[1]);
    qzglEnd();
}

} // namespace

void draw_object_marker(float x, float z, float angle, float s, const float outer[4], const float inner[4])
{
    qzglPushMatrix();
    // Calls apply to a vertex in reverse: scaled, turned, then moved. Translating last in the code
    // would swing the marker around the origin.
    qzglTranslatef(x, 0.0f, z);
    qzglRotatef(angle * degrees_per_radian, 0.0f, 1.0f, 0.0f);
    qzglScalef(s, s, s);
    set_mark_colour(outer[0], outer[1], outer[2], outer[3]);
    draw_pass(outline_pass);
    set_mark_colour(inner[0], inner[1], inner[2], inner[3]);
    draw_pass(fill_pass);
    qzglPopMatrix();
}
