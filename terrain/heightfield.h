// The height field's geometry and its 16-bit samples. A file gives level L,
// the spacing and the height range; the samples map 0 .. 65535 linearly onto
// that range.
#pragma once
#include "terrain/terrain.h"

const int32_t lowest_level = 1;
const int32_t highest_level = 11;

// 1 when the header's values describe a field that can be built: L in 1 .. 11,
// a finite positive spacing and a finite range with max not below min.
int heightfield_parameters_valid(int32_t level, float spacing, float min_height, float max_height);

// Sample s as a height: min + (max - min) * s / 65535 in double precision.
inline float sample_to_height(uint16_t sample, float min_height, float max_height)
{
    float range = max_height - min_height;
    return (float)((double)range * (1.0 / 65535.0) * (double)sample + (double)min_height);
}

// A height as a sample of the range: (h - min) / (max - min) in single
// precision, then * 65535 + 0.5 in double, truncated. Heights outside the
// range saturate; a flat range gives 0.
uint16_t height_to_sample(float height, float min_height, float max_height);

// Sets the geometry, range and the derived values from a header, and the
// level-of-detail work state for a full pass.
void set_heightfield_geometry(terrain* t, int32_t level, float spacing, float min_height, float max_height);

// Quadtree nodes of a field of level L: (4^(L+1) - 1) / 3.
int64_t lod_node_count(int32_t level);

// The node bits and the one block of current and loaded heights.
void allocate_heights(terrain* t);

// Copies the current heights to the loaded heights.
void keep_loaded_heights(terrain* t);

// The lowest and highest of the current heights.
void height_range(const terrain* t, float* min_height, float* max_height);
