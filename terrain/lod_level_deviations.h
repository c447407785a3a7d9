// The deviations of every node of one level on the patch-mesh path, taken
// in one go: each node's deviation is the largest |height - plane| over the
// two triangles of every quad of its patch, with the float arithmetic of
// triangle_deviation term by term, so the values are bit for bit the ones
// the resumable pass finds. The work runs across many quads at once (pairs
// of neighbouring quads side by side in vector lanes) and, when helper
// threads are given, one row of quads per piece of work.
#pragma once
#include <cstdint>

#include "terrain/terrain.h"

// Fills deviation[i * 2^l + j] for every node (l, i, j), for a level with
// l + v <= L (v the patch level). `helpers` threads join the calling one.
void lod_level_deviations(const terrain* t, int32_t l, int32_t v, float* deviation, unsigned helpers);
