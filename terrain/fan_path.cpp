/*
 * Turns the visible nodes of the terrain's level-of-detail tree into triangles around each node's
 * centre and draws them in batches, one set of textures to a batch. draw_fan_node walks down the
 * tree and, for the parts of a node whose children are not split, calls emit_node_fan, which
 * starts a batch and appends triangles to the store in fans. flush_fan_batches uploads, draws and
 * empties the store; it runs when the store fills up, and the caller has to run it again after the
 * last node. It uploads into the bound array buffer, so the buffer and vertex array of fans must
 * be bound beforehand.
 */
#include "terrain/fan_path.h"

#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "terrain/lod_nodes.h"
#include "terrain/lod_select.h"
#include "terrain/terrain_draw.h"

fan_state fans;

void create_fan_buffer()
{
    qzglGenVertexArrays(1, &fans.vertex_array);
    qzglBindVertexArray(fans.vertex_array);
    qzglGenBuffers(1, &fans.buffer);
    qzglBindBuffer(GL_ARRAY_BUFFER, fans.buffer);
    qzglBufferData(GL_ARRAY_BUFFER, fan_buffer_bytes, nullptr, GL_DYNAMIC_DRAW);
    qzglEnableVertexAttribArray(0);
    // This call ties the currently bound buffer to the vertex array, so the buffer has to be bound
    // before it. A vertex is two floats, x and z.
    qzglVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    qzglBindVertexArray(0);
    qzglBindBuffer(GL_ARRAY_BUFFER, 0);
    fans.vertex_count = 0;
    fans.batch_count = 0;
}

void free_fan_buffer()
{
    if (fans.vertex_array) qzglDeleteVertexArrays(1, &fans.vertex_array);
    if (fans.buffer) qzglDeleteBuffers(1, &fans.buffer);
    fans.vertex_array = 0;
    fans.buffer = 0;
    fans.vertex_count = 0;
    fans.batch_count = 0;
}

void flush_fan_batches()
{
    if (fans.vertex_count > 0) {
        qzglBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)fans.vertex_count * 8, fans.vertices);
        const float no_offset[2] = {0.0f, 0.0f};
        for (int32_t b = 0; b < fans.batch_count; b++) {
            const fan_batch& batch = fans.batches[b];
            int32_t end = b + 1 < fans.batch_count ? fans.batches[b + 1].first : fans.vertex_count;
            if (end <= batch.first) continue;
            qzglActiveTexture(GL_TEXTURE0);
            qzglBindTexture(GL_TEXTURE_2D, batch.colour);
            qzglActiveTexture(GL_TEXTURE1);
            qzglBindTexture(GL_TEXTURE_2D, batch.normal);
            qzglActiveTexture(GL_TEXTURE2);
            qzglBindTexture(GL_TEXTURE_2D, batch.specular);
            qzglActiveTexture(GL_TEXTURE0);
            qzglSetTexTransform(batch.texture_offset, batch.texture_scale);
            qzglSetMeshTransform(no_offset, 1.0f);
            qzglDrawArrays(terrain_wireframe_pass ? GL_LINES : GL_TRIANGLES, batch.first, end - batch.first);
        }
    }
    // Passing no data gives the buffer fresh storage, so the next upload need not wait for draws
    // still reading the old contents.
    qzglBufferData(GL_ARRAY_BUFFER, fan_buffer_bytes, nullptr, GL_DYNAMIC_DRAW);
    fans.vertex_count = 0;
    if (fans.batch_count > 0) {
        // A flush can fall in the middle of a fan. The last batch stays open from vertex 0, so the
        // remaining triangles keep their textures.
        fans.batches[0] = fans.batches[fans.batch_count - 1];
        fans.batches[0].first = 0;
        fans.batch_count = 1;
    }
}

static void append_vertex(float x, float z)
{
    fans.vertices[fans.vertex_count][0] = x;
    fans.vertices[fans.vertex_count][1] = z;
    fans.vertex_count++;
}

void emit_fan_triangle(float cx, float cz, float ax, float az, float bx, float bz)
{
    if (!terrain_wireframe_pass) {
        // Room is made before the first vertex, so a triangle is not split between two flushes;
        // append_vertex itself checks nothing.
        if (fans.vertex_count > fan_store_vertices - 4) flush_fan_batches();
        append_vertex(cx, cz);
        append_vertex(ax, az);
        append_vertex(bx, bz);
        return;
    }
    const float pairs[3][4] = {{cx, cz, ax, az}, {ax, az, bx, bz}, {bx, bz, cx, cz}};
    for (const auto& p : pairs) {
        if (fans.vertex_count > fan_store_vertices - 3) flush_fan_batches();
        append_vertex(p[0], p[1]);
        append_vertex(p[2], p[3]);
    }
}

void begin_fan_batch(terrain* t, int32_t l, int32_t j, int32_t i)
{
    const pyramid_level& p = t->pyramid[node_pyramid_level(t, l, j, i)];
    fan_batch batch;
    batch.first = fans.vertex_count;
    // A position plus this offset, times the scale, runs 0 .. 1 across the level: with x0 = 8,
    // side = 16 and spacing 2, x = 48 gives (48 - 16) / 32 = 1.
    batch.texture_offset[0] = -(float)p.x0 * t->spacing;
    batch.texture_offset[1] = -(float)p.z0 * t->spacing;
    batch.texture_scale = 1.0f / ((float)p.side * t->spacing);
    batch.colour = terrain_wireframe_pass ? black_texture : p.colour;
    batch.normal = p.normal;
    batch.specular = p.specular;
    // The last batch has no vertices yet, so it is replaced instead of using up another slot.
    if (fans.batch_count > 0 && fans.batches[fans.batch_count - 1].first == fans.vertex_count) {
        fans.batches[fans.batch_count - 1] = batch;
        return;
    }
    // Every node starts a batch; a frame with more than the store holds
    // draws what it has first.
    if (fans.batch_count == fan_max_batches) flush_fan_batches();
    fans.batches[fans.batch_count++] = batch;
}

// Offsets of the eight directions in half node sides.
static const int8_t fan_directions[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};

void emit_node_fan(terrain* t, int32_t l, int32_t j, int32_t i, int32_t first, int32_t count)
{
    // Needed on every call: children drawn between two fans of one node leave their own textures
    // in the last batch.
    begin_fan_batch(t, l, j, i);
    const int32_t half = lod_node_cells(t, l) / 2;
    const float cx = (float)((2 * j + 1) * half), cz = (float)((2 * i + 1) * half);
    const int32_t last = (1 << l) - 1;
    fans.centre[0] = cx * t->spacing;
    fans.centre[1] = cz * t->spacing;
    fans.fan_count = 0;
    for (int32_t k = 0; k < count; k++) {
        // Directions wrap around, so first 1 with count 9 visits 1 to 7, then 0 and 1 again, which
        // closes the ring.
        const int32_t d = (first + k) & 7;
        const int dx = fan_directions[d][0], dz = fan_directions[d][1];
        // Odd directions are corners and are kept. An edge midpoint is kept only where the
        // neighbour beyond it is split or lies outside the grid: a split neighbour has a vertex
        // there, and without a matching one the two surfaces could part along the edge.
        int keep = d & 1;
        if (!keep) {
            const int32_t ni = i + dz, nj = j + dx;
            keep = ni < 0 || nj < 0 || ni > last || nj > last || lod_split(t, lod_node_index(l, ni, nj));
        }
        if (!keep) continue;
        fans.fan[fans.fan_count][0] = (cx + (float)(dx * half)) * t->spacing;
        fans.fan[fans.fan_count][1] = (cz + (float)(dz * half)) * t->spacing;
        fans.fan_count++;
        if (!terrain_wireframe_pass) t->ground_polygons++;
    }
    for (int32_t k = 0; k + 1 < fans.fan_count; k++)
        emit_fan_triangle(fans.centre[0], fans.centre[1], fans.fan[k][0], fans.fan[k][1], fans.fan[k + 1][0],
                          fans.fan[k + 1][1]);
}

void emit_fan_quadrant(terrain* t, int32_t l, int32_t j, int32_t i, int32_t first)
{
    emit_node_fan(t, l, j, i, first, 3);
}

namespace {

// Child order by the viewer's quadrant: nearest, the two beside it, farthest.
const int8_t child_order[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {2, 0, 3, 1}, {3, 2, 1, 0}};
// Turns fan_table's directions, written for viewer quadrant 0, to quadrant q, two directions per
// quarter turn. For q = 1 corner 1 becomes (1 + 6) & 7 = 7, the outer corner of child 1, which is
// then the nearest.
const int8_t quadrant_rotation[4] = {0, 6, 2, 4};

// One drawing step of a node whose children are partly split.
enum fan_step_kind : int8_t { step_end, step_fan, step_quad, step_near, step_m1, step_m2, step_far };
struct fan_step {
    fan_step_kind kind;
    int8_t first, count;
};
// The row is the sum of the split children: 1 for the nearest, 2 and 4 for the two beside it, 8
// for the farthest. Fans and quadrants fill what the split children leave uncovered. A split
// farthest child comes first in its row and a split nearest child last, so keep that order when
// editing.
const fan_step fan_table[16][5] = {
    {{step_end, 0, 0}},
    {{step_fan, 2, 7}, {step_near, 0, 0}, {step_end, 0, 0}},
    {{step_fan, 3, 4}, {step_m1, 0, 0}, {step_fan, 0, 4}, {step_end, 0, 0}},
    {{step_fan, 2, 5}, {step_m1, 0, 0}, {step_near, 0, 0}, {step_end, 0, 0}},
    {{step_fan, 4, 4}, {step_m2, 0, 0}, {step_fan, 7, 4}, {step_end, 0, 0}},
    {{step_fan, 4, 5}, {step_m2, 0, 0}, {step_near, 0, 0}, {step_end, 0, 0}},
    {{step_quad, 4, 0}, {step_m1, 0, 0}, {step_m2, 0, 0}, {step_quad, 0, 0}, {step_end, 0, 0}},
    {{step_fan, 4, 3}, {step_m2, 0, 0}, {step_m1, 0, 0}, {step_near, 0, 0}, {step_end, 0, 0}},
    {{step_far, 0, 0}, {step_fan, 6, 7}, {step_end, 0, 0}},
    {{step_far, 0, 0}, {step_quad, 6, 0}, {step_quad, 2, 0}, {step_near, 0, 0}, {step_end, 0, 0}},
    {{step_far, 0, 0}, {step_m1, 0, 0}, {step_fan, 0, 5}, {step_end, 0, 0}},
    {{step_far, 0, 0}, {step_m1, 0, 0}, {step_fan, 2, 3}, {step_near, 0, 0}, {step_end, 0, 0}},
    {{step_far, 0, 0}, {step_m2, 0, 0}, {step_fan, 6, 5}, {step_end, 0, 0}},
    {{step_far, 0, 0}, {step_m2, 0, 0}, {step_fan, 6, 3}, {step_near, 0, 0}, {step_end, 0, 0}},
    {{step_far, 0, 0}, {step_m2, 0, 0}, {step_m1, 0, 0}, {step_fan, 0, 3}, {step_end, 0, 0}},
    {{step_far, 0, 0}, {step_m2, 0, 0}, {step_m1, 0, 0}, {step_near, 0, 0}, {step_end, 0, 0}},
};

} // namespace

void draw_fan_node(terrain* t, int32_t l, int32_t j, int32_t i)
{
    // Culling a node also skips its whole subtree.
    if (lod_node_culled(t, l, j, i)) return;
    if (l == t->level) {
        if (!terrain_wireframe_pass) terrain_nodes_drawn++;
        emit_node_fan(t, l, j, i, 1, 9);
        return;
    }
    const int32_t half = lod_node_cells(t, l) / 2;
    const int32_t cx = (2 * j + 1) * half, cz = (2 * i + 1) * half;
    const int32_t q = (t->viewer_cell[0] >= cx ? 1 : 0) + (t->viewer_cell[1] >= cz ? 2 : 0);
    int32_t cj[4], ci[4];
    int split[4];
    for (int k = 0; k < 4; k++) {
        const int32_t child = child_order[q][k];
        cj[k] = 2 * j + (child & 1);
        ci[k] = 2 * i + (child >> 1);
        split[k] = lod_split(t, lod_node_index(l + 1, ci[k], cj[k]));
    }
    const int32_t key = split[0] + 2 * split[1] + 4 * split[2] + 8 * split[3];
    // With key 15 the four children cover the node and it draws nothing itself, so it is not
    // counted.
    if (key != 15 && !terrain_wireframe_pass) terrain_nodes_drawn++;
    if (key == 0) {
        emit_node_fan(t, l, j, i, 1, 9);
        return;
    }
    const int32_t g = quadrant_rotation[q];
    for (const fan_step& step : fan_table[key]) {
        switch (step.kind) {
        case step_end: return;
        // Key 1 seen from quadrant 3 gives (2 + 4) & 7 = 6 with count 7: directions 6, 7 and 0 to
        // 4, leaving open the quadrant of child 3, which step_near then draws.
        case step_fan: emit_node_fan(t, l, j, i, (step.first + g) & 7, step.count); break;
        case step_quad: emit_fan_quadrant(t, l, j, i, (step.first + g) & 7); break;
        case step_near: draw_fan_node(t, l + 1, cj[0], ci[0]); break;
        case step_m1: draw_fan_node(t, l + 1, cj[1], ci[1]); break;
        case step_m2: draw_fan_node(t, l + 1, cj[2], ci[2]); break;
        case step_far: draw_fan_node(t, l + 1, cj[3], ci[3]); break;
        }
    }
}
