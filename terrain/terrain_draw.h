// Drawing the terrain every frame with a view-dependent level of detail, and
// the background work that keeps it current: the error radii and the height
// texture's changed blocks.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

// 1 at start: nodes are instances of the patch meshes; 0 (--disable-tmesh):
// fans built on the CPU.
extern int32_t use_patch_meshes;
// Toggled by the console: a second pass draws the triangles' edges.
extern int32_t terrain_wireframe;
// Height blocks uploaded per background step; set by the main loop.
extern int32_t height_upload_budget;
// Set only while the wireframe pass draws.
extern int32_t terrain_wireframe_pass;
// Nodes the last terrain_draw drew (meshes, or nodes that emitted fans).
extern int32_t terrain_nodes_drawn;

// Draws the terrain for the viewer position and direction stored in the
// record, with the current matrices, from the ground texture pyramid.
void terrain_draw(terrain* t);

// A mesh-path node: culled, drawn, or its children drawn.
void draw_patch_node(terrain* t, int32_t l, int32_t j, int32_t i);

// The stitching mask of node (l, j, i): the edges whose neighbour is drawn
// one level coarser.
int32_t patch_stitch_mask(const terrain* t, int32_t l, int32_t j, int32_t i);

// One frame's share of the error radii and the height uploads.
void terrain_background_step(terrain* t);
// All of it at once; the next texture update then finds every pyramid level
// off-centre.
void terrain_finish_background(terrain* t);

// Uploads at most `budget` changed 128 x 128 blocks of heights, scanning on
// from where the last call stopped.
void upload_height_blocks(terrain* t, int64_t budget);
