// The position log's labels in the scene: white panels on stalks, farthest
// first, each pointing down to its point.
#include <cmath>
#include <cstring>

#include "core/array.h"
#include "frontend/billboard_sort.h"
#include "frontend/position_log.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/vertex_batch.h"

namespace {

// One stable counting pass of log entry indexes keyed by a byte of their
// depth keys.
void radix_pass_log_points(int32_t* destination, const int32_t* source, int32_t count, int32_t shift)
{
    const position_log_entry* entries = array_items<position_log_entry>(&position_log_points);
    // Counts go in one place up, so that after the running sum starts[b] is the number of keys
    // with a smaller byte. Bytes 5, 2, 5 give starts[2] = 0 and starts[5] = 1: the 2 lands at 0
    // and the two 5s at 1 and 2, in their old order.
    int32_t starts[257] = {};
    for (int32_t i = 0; i < count; i++)
        starts[((uint32_t)entries[source[i]].depth_key >> shift & 255) + 1]++;
    for (int32_t b = 0; b < 256; b++)
        starts[b + 1] += starts[b];
    for (int32_t i = 0; i < count; i++)
        destination[starts[(uint32_t)entries[source[i]].depth_key >> shift & 255]++] = source[i];
}

// Text without a newline, even an empty one, counts as one line, and a trailing newline adds
// another.
int32_t line_count(const char* text)
{
    int32_t n = 1;
    for (const char* p = text; *p; p++)
        n += *p == '\n';
    return n;
}

} // namespace

int32_t order_log_labels(const float* position, const float* orientation)
{
    const int32_t count = position_log_points.count;
    if (count <= 0)
        return 0;
    // One element of two ints per point gives both sorting buffers their room. The pointers are
    // taken after this loop because growth may move the storage.
    while (position_log_order.count < count)
        if (!array_append(&position_log_order, nullptr))
            return 0;
    position_log_entry* entries = array_items<position_log_entry>(&position_log_points);
    int32_t* first = array_items<int32_t>(&position_log_order);
    int32_t* second = first + count;
    // The depth of a point is its dot product with this backward axis, so farther ahead means
    // smaller. With the camera at the origin and the axis (0, 0, 1) the limit is -2: a point at z
    // = -10 is kept, one at z = -1 is not.
    const float c3[3] = {orientation[2], orientation[5], orientation[8]};
    const int32_t camera_key =
        billboard_depth_key((double)position[0] * c3[0] + (double)position[1] * c3[1] + (double)position[2] * c3[2] - 2.0);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; i++) {
        position_log_entry& e = entries[i];
        e.depth_key = billboard_depth_key((double)e.x * c3[0] + (double)e.y * c3[1] + (double)e.z * c3[2]);
        if (e.depth_key < camera_key)
            first[kept++] = i;
    }
    // Sorting from the lowest byte up works because each pass keeps the order of equal bytes. The
    // even number of passes leaves the result in the first half, where the drawing reads it.
    radix_pass_log_points(second, first, kept, 0);
    radix_pass_log_points(first, second, kept, 8);
    radix_pass_log_points(second, first, kept, 16);
    radix_pass_log_points(first, second, kept, 24);
    return kept;
}

void draw_position_log_labels(const float* position, const float* orientation)
{
    const int32_t kept = order_log_labels(position, orientation);
    if (kept <= 0)
        return;
    const position_log_entry* entries = array_items<position_log_entry>(&position_log_points);
    const int32_t* first = array_items<int32_t>(&position_log_order);
    const float c3[3] = {orientation[2], orientation[5], orientation[8]};
    // Turns the panel about the vertical axis only, so it stays upright. The axis's vertical part
    // is left out without rescaling, so a camera pitched by 60 degrees sees the panel at half
    // width.
    const float turn[16] = {c3[2], 0, -c3[0], 0, 0, 1, 0, 0, c3[0], 0, c3[2], 0, 0, 0, 0, 1};
    // Without the depth test the drawing order alone decides what covers what, hence the
    // farthest-first sort.
    qzglDisable(GL_DEPTH_TEST);
    for (int32_t k = 0; k < kept; k++) {
        const position_log_entry& e = entries[first[k]];
        qzglPushMatrix();
        qzglTranslatef(e.x, e.y, e.z);
        qzglMultMatrixf(turn);
        qzglScalef(0.5f, 0.5f, 0.5f);
        qzglBindTexture(GL_TEXTURE_2D, white_texture);
        qzglDisable(GL_BLEND);
        float* colour = immediate_batch.current_color;
        colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
        const float w = text_width(e.text);
        const float n = (float)line_count(e.text);
        // The fan starts at the panel's centre and runs round the outline, dipping to the logged
        // point at the origin; the last vertex repeats the first corner to close it.
        qzglBegin(GL_TRIANGLE_FAN);
        qzglVertex3f(0, n / 2 + 1, 0);
        qzglVertex3f(-w / 2, n + 1, 0);
        qzglVertex3f(-w / 2, 1, 0);
        qzglVertex3f(-1, 1, 0);
        qzglVertex3f(0, 0, 0);
        qzglVertex3f(1, 1, 0);
        qzglVertex3f(w / 2, 1, 0);
        qzglVertex3f(w / 2, n + 1, 0);
        qzglVertex3f(-w / 2, n + 1, 0);
        qzglEnd();
        // The first line starts at height n and the rest go down from there: three lines sit at 3,
        // 2 and 1, inside a panel from 1 to 4.
        qzglTranslatef(0, n, 0);
        draw_text_centred(0, 0, 0, 1, -w, w, e.text);
        qzglPopMatrix();
    }
    qzglEnable(GL_DEPTH_TEST);
}
