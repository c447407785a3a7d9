// The level-of-detail quadtree over the height field. Level l (0 .. L) has
// 2^l x 2^l nodes; node (l, i, j), row i and column j, covers cells
// [j s, (j + 1) s] x [i s, (i + 1) s] with s = 2^(L+1-l). Per-node arrays hold
// the levels one after the other, coarsest first, rows in order.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

// The budget that never runs out (the loader's pass and the finishing step).
const int64_t lod_unlimited_budget = INT64_MAX;
// Work units one background step spends on the error radii.
const int64_t lod_frame_budget = 8000;

inline int32_t lod_node_index(int32_t l, int32_t i, int32_t j)
{
    return (int32_t)((((int64_t)1 << (2 * l)) - 1) / 3) + (i << l) + j;
}

// Side of a level-l node in cells.
inline int32_t lod_node_cells(const terrain* t, int32_t l)
{
    return 1 << (t->level + 1 - l);
}

inline int lod_split(const terrain* t, int32_t index)
{
    return (t->node_bits[index >> 3] >> (index & 7)) & 1;
}
inline void lod_set_split(terrain* t, int32_t index)
{
    t->node_bits[index >> 3] |= (uint8_t)(1u << (index & 7));
}
// Split bit of node (l, i, j), 0 for a node outside the level.
inline int lod_split_at(const terrain* t, int32_t l, int32_t i, int32_t j)
{
    if (l < 0 || i < 0 || j < 0 || i >= (1 << l) || j >= (1 << l)) return 0;
    return lod_split(t, lod_node_index(l, i, j));
}

// The two error-radius arrays, zeroed, so drawing before the first pass
// completes refines nothing.
void allocate_lod_errors(terrain* t);

// Advances the error radii by about `budget` work units. A pass starts when
// the height change count differs from the one the radii were made for and
// resumes where the previous call stopped; the current radii change only
// when a pass completes, all at once.
void compute_lod_errors(terrain* t, int64_t budget);

// The largest |height - plane| over the right triangle with its right angle
// at (x, z) and legs to (x2, z) and (x, z2), folded into the work state's
// running maximum. 1 when done, 0 when the budget ran out (it resumes at the
// saved row).
int triangle_deviation(terrain* t, int32_t x, int32_t z, int32_t x2, int32_t z2);
