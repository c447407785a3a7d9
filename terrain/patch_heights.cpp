// The store of the drawn patches' vertex heights in one GL buffer of slots.
#include "terrain/patch_heights.h"

#include <cstring>

#include "core/alloc.h"
#include "render/gl_direct.h"
#include "terrain/lod_nodes.h"
#include "terrain/patch_mesh.h"

// node_slot and slot_node are inverse maps, -1 meaning none; a change to one needs the matching
// change to the other.
patch_height_store patch_heights;

namespace {

// The level of the nodes of flat index k (levels are stored coarsest first).
int32_t level_of_node(int32_t k, int32_t* first)
{
    // Each level adds 4^l nodes: k = 7 passes the starts 1 and 5 and stops before 21, giving level
    // 2 with first = 5.
    int32_t l = 0, start = 0;
    while (start + (1 << (2 * l)) <= k) {
        start += 1 << (2 * l);
        l++;
    }
    *first = start;
    return l;
}

void fill_slot(const terrain* t, int32_t slot, int32_t l, int32_t j, int32_t i)
{
    // Shared between calls, so fills must not overlap. Rows are packed by the current side, not
    // patch_max_side, to match the slot layout.
    static float heights[patch_max_side * patch_max_side];
    const int32_t side = terrain_patch_side;
    const int32_t s = lod_node_cells(t, l), step = s / (side - 1);
    const int32_t x0 = j * s, z0 = i * s;
    for (int32_t r = 0; r < side; r++)
        for (int32_t c = 0; c < side; c++) heights[r * side + c] = height_texel(t, x0 + c * step, z0 + r * step);
    // Writes to whichever buffer is bound to GL_ARRAY_BUFFER, so patch_heights.buffer must be
    // bound before patch_heights_offset is called.
    qzglBufferSubData(GL_ARRAY_BUFFER, (GLintptr)slot * patch_heights.slot_floats * 4,
                      (GLsizeiptr)patch_heights.slot_floats * 4, heights);
    patch_heights.fills++;
}

// A free slot, else the one drawn longest ago.
int32_t take_slot()
{
    patch_height_store& p = patch_heights;
    int32_t best = 0;
    for (int32_t k = 0; k < p.slots; k++) {
        if (p.slot_node[k] < 0) return k;
        if (p.slot_drawn[k] < p.slot_drawn[best]) best = k;
    }
    // With no free slot left, slot_node[best] is a valid node. Without this reset the evicted node
    // would go on drawing from a slot holding another's heights.
    p.node_slot[p.slot_node[best]] = -1;
    p.slot_node[best] = -1;
    return best;
}

} // namespace

void build_patch_heights(const terrain* t)
{
    free_patch_heights();
    patch_height_store& p = patch_heights;
    const int32_t top = t->level - terrain_patch_level;  // the finest level drawn
    // Sums the levels 0 to top: top = 2 gives 63 / 3 = 21 nodes.
    p.nodes = (int32_t)((((int64_t)1 << (2 * (top + 1))) - 1) / 3);
    p.slots = p.nodes < patch_height_slots_max ? p.nodes : patch_height_slots_max;
    p.slot_floats = terrain_patch_side * terrain_patch_side;
    p.node_slot = (int32_t*)xmalloc((uint32_t)p.nodes * 4);
    p.slot_node = (int32_t*)xmalloc((uint32_t)p.slots * 4);
    p.slot_drawn = (int64_t*)xmalloc((uint32_t)p.slots * 8);
    // Bytes of 0xff make every int32_t entry -1, so all slots start free.
    memset(p.node_slot, 0xff, (size_t)p.nodes * 4);
    memset(p.slot_node, 0xff, (size_t)p.slots * 4);
    memset(p.slot_drawn, 0, (size_t)p.slots * 8);
    qzglGenBuffers(1, &p.buffer);
    qzglBindBuffer(GL_ARRAY_BUFFER, p.buffer);
    qzglBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)p.slots * p.slot_floats * 4, nullptr, GL_STATIC_DRAW);
    qzglBindBuffer(GL_ARRAY_BUFFER, 0);
}

void free_patch_heights()
{
    patch_height_store& p = patch_heights;
    if (p.buffer) qzglDeleteBuffers(1, &p.buffer);
    checked_free(p.node_slot);
    checked_free(p.slot_node);
    checked_free(p.slot_drawn);
    // With slots at 0, forget_patch_heights does nothing until the next build, and a repeated free
    // skips the buffer deletion.
    memset(&p, 0, sizeof p);
}

void begin_patch_heights_draw()
{
    // Advances the stamp that ranks slots by last use, so it belongs before the draw's
    // patch_heights_offset calls.
    patch_heights.draw++;
}

intptr_t patch_heights_offset(const terrain* t, int32_t l, int32_t j, int32_t i)
{
    patch_height_store& p = patch_heights;
    // The node's level must not exceed the top level of build_patch_heights, or the index runs
    // past node_slot.
    const int32_t node = lod_node_index(l, i, j);
    int32_t slot = p.node_slot[node];
    if (slot < 0) {
        slot = take_slot();
        fill_slot(t, slot, l, j, i);
        p.node_slot[node] = slot;
        p.slot_node[slot] = node;
    }
    p.slot_drawn[slot] = p.draw;
    return (intptr_t)slot * p.slot_floats * 4;
}

void forget_patch_heights(const terrain* t, int32_t x0, int32_t z0, int32_t x1, int32_t z1)
{
    patch_height_store& p = patch_heights;
    for (int32_t k = 0; k < p.slots; k++) {
        const int32_t node = p.slot_node[k];
        if (node < 0) continue;
        int32_t first;
        const int32_t l = level_of_node(node, &first);
        const int32_t i = (node - first) >> l, j = (node - first) & ((1 << l) - 1);
        const int32_t s = lod_node_cells(t, l);
        // Strict comparisons keep nodes that only touch the rectangle, since border vertices are
        // shared: with s = 64, a change at x = 64 drops columns 0 and 1. Dropped nodes are
        // refilled when next drawn.
        if (j * s > x1 || (j + 1) * s < x0 || i * s > z1 || (i + 1) * s < z0) continue;
        p.node_slot[node] = -1;
        p.slot_node[k] = -1;
    }
}
