/*
 * Draws the terrain and sends changed heights to the height texture in portions. terrain_draw
 * binds the height textures, selects which quadtree nodes are split, and has draw_nodes walk the
 * tree with patch meshes or fans, once more for the wireframe. The selection must be finished
 * before the walk, because both the descent and the stitching masks depend on the splits. The
 * drawn record carries the clip planes and last bindings through one patch walk. The background
 * functions advance the error computation and the uploads, either by a frame's budget or to the
 * end.
 */
#include "terrain/terrain_draw.h"

#include <cmath>

#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/matrix_stack.h"
#include "render/shader_programs.h"
#include "terrain/fan_path.h"
#include "terrain/lod_nodes.h"
#include "terrain/lod_select.h"
#include "terrain/patch_mesh.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_textures.h"

int32_t use_patch_meshes = 1;
int32_t terrain_wireframe;
// Dirty height blocks uploaded at most per terrain_background_step.
int32_t height_upload_budget = 1;
int32_t terrain_wireframe_pass;
int32_t terrain_nodes_drawn;

// On each axis a node borders one sibling and one node under another parent. The sibling is never
// coarser, since their common parent was split, so only the outer side is tested: an unsplit
// neighbour at the parent's level means a coarser edge to stitch to. Row i = 2 asks parent row 0
// about its top, and i = 3 asks parent row 2 about its bottom. At the terrain's border there is no
// neighbour and no stitching.
int32_t patch_stitch_mask(const terrain* t, int32_t l, int32_t j, int32_t i)
{
    if (l == 0) return 0;
    const int32_t p = l - 1, pi = i / 2, pj = j / 2, count = 1 << p;
    int32_t mask = 0;
    if (!(i & 1) && i >= 2 && !lod_split_at(t, p, pi - 1, pj)) mask |= 1;
    if ((i & 1) && pi + 1 < count && !lod_split_at(t, p, pi + 1, pj)) mask |= 4;
    if (!(j & 1) && j >= 2 && !lod_split_at(t, p, pi, pj - 1)) mask |= 2;
    if ((j & 1) && pj + 1 < count && !lod_split_at(t, p, pi, pj + 1)) mask |= 8;
    return mask;
}

namespace {

// What the patches of one terrain draw leave bound, so that a patch binds
// only what differs from the one before it; and the view's clip planes.
struct patch_state {
    const pyramid_level* level;
    uint32_t array;
    float planes[6][4]; // a x + b y + c z + d >= 0 inside
    float low, high;    // heights the patches can reach
};
patch_state drawn;

// The clip planes of projection x modelview, rows combined (column-major
// matrices).
void take_view_planes(const float* projection, const float* modelview, float low, float high)
{
    float m[16];
    multiply_matrices(m, projection, modelview);
    auto row = [&m](int i, int k) { return m[k * 4 + i]; };
    for (int p = 0; p < 6; p++) {
        // Each axis gives a pair: p = 0 is w + x >= 0, p = 1 is w - x >= 0, then the same for y
        // and z.
        const int axis = p / 2;
        const float sign = p & 1 ? -1.0f : 1.0f;
        for (int k = 0; k < 4; k++) drawn.planes[p][k] = row(3, k) + sign * row(axis, k);
    }
    drawn.low = low;
    drawn.high = high;
}

// 1 when the node's box lies wholly outside one clip plane: none of its
// triangles can give a pixel.
int node_outside_view(const terrain* t, int32_t l, int32_t j, int32_t i)
{
    // A cell of slack on every side, for the stitching and the rounding.
    const float side = (float)lod_node_cells(t, l) * t->spacing;
    const float lo[3] = {(float)j * side - t->spacing, drawn.low, (float)i * side - t->spacing};
    const float hi[3] = {(float)(j + 1) * side + t->spacing, drawn.high, (float)(i + 1) * side + t->spacing};
    for (const float* plane : drawn.planes) {
        float reach = plane[3];
        // Takes the box corner farthest along the plane's normal; when even that one is outside,
        // the whole box is. A box that misses the view without lying outside a single plane is
        // still drawn.
        for (int k = 0; k < 3; k++) reach += plane[k] * (plane[k] >= 0 ? hi[k] : lo[k]);
        if (reach < 0) return 1;
    }
    return 0;
}

} // namespace

static void bind_level_textures(const pyramid_level& p)
{
    // Only the level's address is compared, although the wireframe pass binds another colour
    // texture for the same level. draw_nodes therefore has to clear drawn.level before each pass.
    if (drawn.level == &p) return;
    drawn.level = &p;
    qzglActiveTexture(GL_TEXTURE0);
    qzglBindTexture(GL_TEXTURE_2D, terrain_wireframe_pass ? black_texture : p.colour);
    qzglActiveTexture(GL_TEXTURE1);
    qzglBindTexture(GL_TEXTURE_2D, p.normal);
    qzglActiveTexture(GL_TEXTURE2);
    qzglBindTexture(GL_TEXTURE_2D, p.specular);
    qzglActiveTexture(GL_TEXTURE0);
}

static void draw_patch(terrain* t, int32_t l, int32_t j, int32_t i)
{
    const patch_mesh& mesh = patch_meshes.meshes[patch_stitch_mask(t, l, j, i)];
    const float side = (float)lod_node_cells(t, l) * t->spacing;
    const float mesh_offset[2] = {(float)j * side, (float)i * side};
    qzglSetMeshTransform(mesh_offset, side);
    const pyramid_level& p = t->pyramid[node_pyramid_level(t, l, j, i)];
    // The level's origin negated and one over its side, both in feet: x0 = 256 and side 512 at
    // spacing 2 give -512 and 1/1024.
    const float texture_offset[2] = {-(float)p.x0 * t->spacing, -(float)p.z0 * t->spacing};
    qzglSetTexTransform(texture_offset, 1.0f / ((float)p.side * t->spacing));
    bind_level_textures(p);
    const uint32_t array = terrain_wireframe_pass ? mesh.line_array : mesh.triangle_array;
    if (drawn.array != array) {
        qzglBindVertexArray(array);
        drawn.array = array;
    }
    if (terrain_wireframe_pass) {
        qzglDrawElements(GL_LINES, 6 * mesh.triangles, GL_UNSIGNED_INT, nullptr);
    } else {
        qzglDrawElements(GL_TRIANGLES, 3 * mesh.triangles, GL_UNSIGNED_INT, nullptr);
        t->ground_polygons += mesh.triangles;
        terrain_nodes_drawn++;
    }
}

// Descends until a node is unsplit or at level L - v, where a patch already has one grid cell per
// height cell. With L = 10 and v = 3 that is level 7, whose nodes are 16 cells wide, like the
// patch grid. A node that is culled or out of view ends its whole subtree. lod_node_index takes i
// before j, unlike the functions here.
void draw_patch_node(terrain* t, int32_t l, int32_t j, int32_t i)
{
    if (lod_node_culled(t, l, j, i) || node_outside_view(t, l, j, i)) return;
    if (l >= t->level - terrain_patch_level || !lod_split(t, lod_node_index(l, i, j))) {
        draw_patch(t, l, j, i);
        return;
    }
    draw_patch_node(t, l + 1, 2 * j, 2 * i);
    draw_patch_node(t, l + 1, 2 * j + 1, 2 * i);
    draw_patch_node(t, l + 1, 2 * j, 2 * i + 1);
    draw_patch_node(t, l + 1, 2 * j + 1, 2 * i + 1);
}

static void draw_nodes(terrain* t)
{
    if (use_patch_meshes) {
        drawn.level = nullptr;
        drawn.array = 0;
        // The matrices as the queue leaves them are the ones the patches
        // are drawn with. The heights may have moved a little past the
        // loaded range since (erosion does not widen it).
        qzglPlayQueue();
        take_view_planes(top_matrix(1), top_matrix(0), t->min_height - 8, t->max_height + 8);
        draw_patch_node(t, 0, 0, 0);
        qzglBindVertexArray(0);
        drawn.array = 0;
    } else {
        draw_fan_node(t, 0, 0, 0);
        flush_fan_batches();
    }
}

void terrain_draw(terrain* t)
{
    qzglBindVertexArray(fans.vertex_array);
    qzglBindBuffer(GL_ARRAY_BUFFER, fans.buffer);
    // Must come before the binds below, which use the names of the textures made here.
    if (t->height_texture && !t->height_step_textures[0]) update_height_steps(t, 0, 0, t->n, t->n);
    qzglActiveTexture(GL_TEXTURE3);
    qzglBindTexture(GL_TEXTURE_2D, t->height_texture);
    qzglActiveTexture(GL_TEXTURE4);
    qzglBindTexture(GL_TEXTURE_2D, t->height_step_textures[0]);
    qzglActiveTexture(GL_TEXTURE5);
    qzglBindTexture(GL_TEXTURE_2D, t->height_step_textures[1]);
    qzglActiveTexture(GL_TEXTURE0);

    // Floor rather than a plain cast, which would put a viewer at -0.5 cells into cell 0 instead
    // of -1.
    t->viewer_cell[0] = (int32_t)std::floor(t->viewer_position[0] / t->spacing);
    t->viewer_cell[1] = (int32_t)std::floor(t->viewer_position[2] / t->spacing);
    t->ground_polygons = 0;
    terrain_nodes_drawn = 0;
    t->direction_signs = viewer_direction_signs(t);
    clear_split_bits(t);
    mark_pyramid_coverage(t);
    select_lod_nodes(t, 0, 0, 0);

    qzglDisable(GL_BLEND);
    qzglUseProgram(slot_terrain);
    const float ambient[4] = {lighting.ambient[0], lighting.ambient[1], lighting.ambient[2], 1.0f};
    qzglSetAmbient(ambient);
    qzglSetDiffuse(lighting.sun_colour);
    qzglSetSpecularColor(lighting.sun_colour);

    draw_nodes(t);
    if (terrain_wireframe) {
        terrain_wireframe_pass = 1;
        draw_nodes(t);
        terrain_wireframe_pass = 0;
    }

    qzglUseProgram(slot_unlit);
    // Counts down so that unit 0 is the active one afterwards.
    static const GLenum units[6] = {GL_TEXTURE5, GL_TEXTURE4, GL_TEXTURE3, GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0};
    for (GLenum unit : units) {
        qzglActiveTexture(unit);
        qzglBindTexture(GL_TEXTURE_2D, 0);
    }
    qzglBindBuffer(GL_ARRAY_BUFFER, 0);
    qzglBindVertexArray(0);
}

void terrain_background_step(terrain* t)
{
    compute_lod_errors(t, lod_frame_budget);
    upload_height_blocks(t, height_upload_budget);
}

void terrain_finish_background(terrain* t)
{
    compute_lod_errors(t, lod_unlimited_budget);
    upload_height_blocks(t, lod_unlimited_budget);
    // Holds until the next terrain_draw computes the cell again.
    t->viewer_cell[0] = viewer_cell_unknown;
}

// Goes round the dirty bits from upload_cursor, at most one full turn, and stops once budget
// blocks are uploaded. Keeping the cursor between calls gives later blocks their turn even when
// earlier ones keep changing. With N = 513 there are 4 x 4 blocks, and block 6 starts at x = 256,
// z = 128. The last row and column of heights belong to no block, as the texture does not hold
// them.
void upload_height_blocks(terrain* t, int64_t budget)
{
    if (budget <= 0 || !t->dirty_blocks || !t->height_texture) return;
    const int32_t c = height_blocks_per_side(t);
    const int32_t blocks = c * c;
    // A terrain under 128 cells wide is one smaller block: 64 x 64 for N = 65.
    const int32_t size = t->n - 1 < height_block_side ? t->n - 1 : height_block_side;
    int32_t b = t->upload_cursor;
    int64_t uploaded = 0;
    int bound = 0;
    for (int32_t examined = 0; examined < blocks && uploaded < budget; examined++) {
        if (b < 0 || b >= blocks) b = 0;
        const int32_t k = b;
        b = b + 1 == blocks ? 0 : b + 1;
        if (!((t->dirty_blocks[k >> 3] >> (k & 7)) & 1)) continue;
        if (!bound) {
            qzglBindTexture(GL_TEXTURE_2D, t->height_texture);
            bound = 1;
        }
        const int32_t x = height_block_side * (k % c), z = height_block_side * (k / c);
        // The block is a window into rows of N floats. The length is set back to 0 because it is
        // global state and would skew later uploads.
        qzglPixelStorei(GL_UNPACK_ROW_LENGTH, t->n);
        qzglTexSubImage2D(GL_TEXTURE_2D, 0, x, z, size, size, GL_RED, GL_FLOAT, t->heights + (int64_t)z * t->n + x);
        qzglPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (t->height_step_textures[0]) {
            update_height_steps(t, x, z, x + size, z + size);
            // The next block's upload needs the height texture bound, whatever update_height_steps
            // left there.
            qzglBindTexture(GL_TEXTURE_2D, t->height_texture);
        }
        t->dirty_blocks[k >> 3] &= (uint8_t)~(1u << (k & 7));
        uploaded++;
    }
    if (bound) qzglBindTexture(GL_TEXTURE_2D, 0);
    t->upload_cursor = b;
}
