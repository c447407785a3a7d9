/*
 * Builds the vertex grid and the index buffers the patches are drawn from. build_patch_meshes
 * settles the patch level and uploads the grid, then for each stitching mask has patch_triangles
 * write triangles into a static scratch array, derives lines from them, and passes both to
 * make_index_array, which wraps each in its own vertex array. The results land in patch_meshes,
 * indexed by mask. A GL context must be current, and the vertex buffer must exist before the first
 * index array is made.
 */
#include "terrain/patch_mesh.h"

#include <cstring>

#include "render/gl_direct.h"
#include "terrain/fan_path.h"

patch_mesh_set patch_meshes;

// Cuts the grid into n x n blocks of 2 x 2 cells, each a fan round its middle vertex o. A block
// side gives two triangles, or one when it lies on a stitched edge of the patch. For v = 1 that
// makes 32 triangles with mask 0 and 30 with mask 1, as the two top blocks lose one each. Every
// branch goes round o in the same direction, so all triangles share one winding.
int32_t patch_triangles(int32_t v, int32_t mask, uint32_t* indices)
{
    const int32_t n = 1 << v;
    const int32_t w = 2 * n + 1;
    int32_t count = 0;
    auto at = [w](int32_t c, int32_t r) { return (uint32_t)(c + r * w); };
    auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
        indices[3 * count] = a;
        indices[3 * count + 1] = b;
        indices[3 * count + 2] = c;
        count++;
    };
    for (int32_t bi = 0; bi < n; bi++) {
        for (int32_t bj = 0; bj < n; bj++) {
            const int32_t c0 = 2 * bj, r0 = 2 * bi;
            const uint32_t o = at(c0 + 1, r0 + 1);
            const uint32_t tl = at(c0, r0), tr = at(c0 + 2, r0), bl = at(c0, r0 + 2), br = at(c0 + 2, r0 + 2);
            const uint32_t tm = at(c0 + 1, r0), ml = at(c0, r0 + 1), bm = at(c0 + 1, r0 + 2), mr = at(c0 + 2, r0 + 1);
            if ((mask & 1) && bi == 0) {
                emit(o, tr, tl);
            } else {
                emit(o, tr, tm);
                emit(o, tm, tl);
            }
            if ((mask & 2) && bj == 0) {
                emit(o, tl, bl);
            } else {
                emit(o, tl, ml);
                emit(o, ml, bl);
            }
            if ((mask & 4) && bi == n - 1) {
                emit(o, bl, br);
            } else {
                emit(o, bl, bm);
                emit(o, bm, br);
            }
            if ((mask & 8) && bj == n - 1) {
                emit(o, br, tr);
            } else {
                emit(o, br, mr);
                emit(o, mr, tr);
            }
        }
    }
    return count;
}

namespace {

// The vertex array records the attribute's buffer and the element buffer binding, so both are set
// while it is bound, and it is unbound before anything else can replace its element buffer.
uint32_t make_index_array(uint32_t* buffer_out, const uint32_t* indices, int32_t count)
{
    uint32_t array = 0, buffer = 0;
    qzglGenVertexArrays(1, &array);
    qzglBindVertexArray(array);
    qzglBindBuffer(GL_ARRAY_BUFFER, patch_meshes.vertex_buffer);
    qzglEnableVertexAttribArray(0);
    qzglVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    qzglGenBuffers(1, &buffer);
    qzglBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    qzglBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)count * 4, indices, GL_STATIC_DRAW);
    qzglBindVertexArray(0);
    qzglBindBuffer(GL_ARRAY_BUFFER, 0);
    *buffer_out = buffer;
    return array;
}

} // namespace

void build_patch_meshes(terrain* t)
{
    free_patch_meshes();
    // A patch finer than the cells would have nothing to sample.
    int32_t v = terrain_patch_level;
    // A terrain with L = 2 and a wanted level of 4 gets v = 2: 4 blocks and 9 vertices per side.
    if (v > t->level) v = t->level;
    if (v > patch_max_level) v = patch_max_level;
    if (v < 0) v = 0;
    terrain_patch_level = v;
    terrain_patch_cells = 1 << v;
    terrain_patch_side = (2 << v) + 1;

    static float vertices[patch_max_side * patch_max_side][2];
    static uint32_t triangles[patch_max_triangles * 3];
    static uint32_t lines[patch_max_triangles * 6];
    memset(vertices, 0, sizeof vertices);
    const int32_t side = terrain_patch_side;
    // A power of two, so c * step is exact and the last row and column come to exactly 1.
    const float step = 1.0f / (float)(2 << v);
    for (int32_t r = 0; r < side; r++)
        for (int32_t c = 0; c < side; c++) {
            vertices[c + r * side][0] = (float)c * step;
            vertices[c + r * side][1] = (float)r * step;
        }
    qzglGenBuffers(1, &patch_meshes.vertex_buffer);
    qzglBindBuffer(GL_ARRAY_BUFFER, patch_meshes.vertex_buffer);
    qzglBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    qzglBindBuffer(GL_ARRAY_BUFFER, 0);

    for (int32_t mask = 0; mask < patch_masks; mask++) {
        patch_mesh& m = patch_meshes.meshes[mask];
        m.triangles = patch_triangles(v, mask, triangles);
        for (int32_t k = 0; k < m.triangles; k++) {
            const uint32_t* tri = triangles + 3 * k;
            uint32_t* out = lines + 6 * k;
            // Three edges per triangle, six indices; an edge shared by two triangles appears
            // twice.
            out[0] = tri[0], out[1] = tri[1];
            out[2] = tri[1], out[3] = tri[2];
            out[4] = tri[2], out[5] = tri[0];
        }
        m.triangle_array = make_index_array(&m.triangle_indices, triangles, 3 * m.triangles);
        m.line_array = make_index_array(&m.line_indices, lines, 6 * m.triangles);
    }
    create_fan_buffer();
}

void free_patch_meshes()
{
    for (patch_mesh& m : patch_meshes.meshes) {
        if (m.triangle_array) qzglDeleteVertexArrays(1, &m.triangle_array);
        if (m.line_array) qzglDeleteVertexArrays(1, &m.line_array);
        if (m.triangle_indices) qzglDeleteBuffers(1, &m.triangle_indices);
        if (m.line_indices) qzglDeleteBuffers(1, &m.line_indices);
    }
    if (patch_meshes.vertex_buffer) qzglDeleteBuffers(1, &patch_meshes.vertex_buffer);
    // Zeroed names make a second call skip the deletions above, which build_patch_meshes relies on
    // when nothing was built yet.
    memset(&patch_meshes, 0, sizeof patch_meshes);
    free_fan_buffer();
}
