// Debug drawing of the robots' racing lines.
#include "frontend/robot_lines_draw.h"

#include "race/line_library.h"
#include "render/command_queue.h"
#include "render/gl_init.h"
#include "render/vertex_batch.h"

// Falls in a straight line with the squared distance, so no square root is needed: 0 gives 1, 500
// gives 0.5, and from 937.5 on (about 31 units away) it stays at 1/16, so far lines remain faintly
// visible.
float robot_line_alpha(float distance_squared)
{
    const float a = 1 - 0.001f * distance_squared;
    return a < 0.0625f ? 0.0625f : a > 1 ? 1 : a;
}

void draw_robot_lines(const float* camera)
{
    if (!line_library_ready()) return;
    qzglActiveTexture(GL_TEXTURE0);
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The blended strips leave the depth buffer alone, so they can't hide what is drawn later;
    // depth writes come back on after the last strip.
    qzglDepthMask(GL_FALSE);
    float* colour = immediate_batch.current_color;
    float* st = immediate_batch.current_texcoord;
    st[0] = st[1] = st[2] = 0;
    st[3] = 1;
    colour[0] = colour[1] = colour[2] = 1;
    const int32_t segments = line_segment_count();
    for (int32_t segment = 0; segment < segments; segment++)
        for (int32_t slot = 0; slot < LINE_SLOTS; slot++) {
            const robot_line* line = library_line(segment, slot);
            if (line->count <= 0) continue;
            qzglBegin(GL_LINE_STRIP);
            for (int32_t i = 0; i < line->count; i++) {
                const line_point& p = line->points[i];
                const float dx = p.x - camera[0], dy = p.y - camera[1], dz = p.z - camera[2];
                // Set before each vertex, so a single strip fades along its length.
                colour[3] = robot_line_alpha(dx * dx + dy * dy + dz * dz);
                qzglVertex3f(p.x, p.y, p.z);
            }
            qzglEnd();
        }
    qzglDepthMask(GL_TRUE);
    qzglDisable(GL_BLEND);
}
