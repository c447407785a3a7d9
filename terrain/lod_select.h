// Per-frame choice of the quadtree nodes to draw: split bits from the error
// radii around the viewer and from the pyramid levels' borders, culling
// against the view direction, and the pyramid level each drawn node samples.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

void clear_split_bits(terrain* t);

// Splits the nodes that would otherwise straddle a pyramid level's border, so
// every drawn node lies wholly inside the finest level that contains it.
void mark_pyramid_coverage(terrain* t);

// Sets the split bit of every node the viewer stands inside the error radius
// of, from node (l, j, i) down; called as (0, 0, 0).
void select_lod_nodes(terrain* t, int32_t l, int32_t j, int32_t i);

// Bits 0, 1, 2: the viewer direction's x, y, z are >= 0.
int32_t viewer_direction_signs(const terrain* t);

// 1 when the node's box lies wholly behind the plane through the viewer
// across the view direction (a zero direction culls nothing).
int lod_node_culled(const terrain* t, int32_t l, int32_t j, int32_t i);

// The pyramid level whose textures a node samples: the finest whose square
// contains it, else the whole-terrain level.
int32_t node_pyramid_level(const terrain* t, int32_t l, int32_t j, int32_t i);
