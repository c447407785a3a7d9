// Building the terrain record from a track folder, and writing its files back.
#pragma once
#include "terrain/terrain.h"

// Loads the terrain of a track folder (its '@' name) into an empty record.
// 1 when loaded; 0 on failure, after which the record holds nothing.
int load_terrain(terrain* t, const char* folder);

// Writes "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm",
// "tilemap" and "decals" into the current track's folder. Each file is
// written whole under a temporary name and then renamed into place; the
// height header and its samples are renamed only when both were written.
// 1 when every file was written, 0 at the first that was not (after a
// console message naming it).
int save_terrain(terrain* t);

// Picks the sides of the pyramid's detail levels for the record's spacing,
// N and the ground texture level mask: the finer levels below N - 1, then
// one of N - 1 for the whole field. Stores them with the level count.
void choose_pyramid_levels(terrain* t);
