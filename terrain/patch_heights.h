// The heights of the drawn patches' vertices, kept in one GL buffer of slots,
// so that the driver reads them as plain vertex data instead of every vertex
// fetching its height from the height texture every frame. A node's slot is
// filled when the node is first drawn and kept until the heights under it
// are uploaded anew, or until a node drawn more lately needs the room.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

// Slots at most; a few times the patches of one frame.
const int32_t patch_height_slots_max = 512;

struct patch_height_store {
    uint32_t buffer;
    int32_t slots;        // slots in the buffer
    int32_t slot_floats;  // heights per slot: the patch's vertices
    int32_t nodes;        // nodes of the levels patches are drawn at
    int32_t* node_slot;   // per node, its slot or -1
    int32_t* slot_node;   // per slot, its node or -1
    int64_t* slot_drawn;  // per slot, the draw it was last used in
    int64_t draw;         // counts the terrain draws
    int32_t fills;        // slots filled since the store was made (for tests)
};
extern patch_height_store patch_heights;

// The height the height texture gives element (x, z): it holds the first
// N - 1 elements of each row and column, and is clamped at its edges.
inline float height_texel(const terrain* t, int32_t x, int32_t z)
{
    const int32_t last = t->n - 2 > 0 ? t->n - 2 : 0;
    x = x < 0 ? 0 : x > last ? last : x;
    z = z < 0 ? 0 : z > last ? last : z;
    return t->heights[(int64_t)z * t->n + x];
}

// Makes the empty store for the terrain's patch level (the patch meshes'
// builder calls it); frees it.
void build_patch_heights(const terrain* t);
void free_patch_heights();

// Starts a draw of the patches: slots used from now on are this draw's.
void begin_patch_heights_draw();
// The byte offset in the buffer of node (l, j, i)'s heights, filled first
// when the node has none; the buffer must be bound to GL_ARRAY_BUFFER.
intptr_t patch_heights_offset(const terrain* t, int32_t l, int32_t j, int32_t i);
// Drops the slots of the nodes that touch elements x0..x1, z0..z1 (both
// ends included), so they are filled again from the current heights.
void forget_patch_heights(const terrain* t, int32_t x0, int32_t z0, int32_t x1, int32_t z1);
