// The lit colour of a height element under the track's sun, exported with
// the terrain as a picture for painting tools.
#pragma once
#include "terrain/terrain.h"

// Three bytes (red, green, blue) for element (column, row).
void terrain_shading_colour(const terrain* t, int32_t column, int32_t row, uint8_t* rgb);
