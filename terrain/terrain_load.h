// Building the terrain record from a track folder, and writing its files back.
#pragma once
#include "terrain/terrain.h"

// Loads the terrain of a track folder (its '@' name) into an empty record.
// 1 when loaded; 0 on failure, after which the record holds nothing.
int load_terrain(terrain* t, const char* folder);

// Writes "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm",
// "tilemap" and "decals" into the current track's folder as one set: each
// file is written whole under a temporary name, and only when all were is
// the set renamed into place, listed first in "terrain.saving" so that a
// program killed among the renames leaves a set that the next load
// finishes. 1 when every file was saved, 0 otherwise (after a console
// message naming the file).
int save_terrain(terrain* t);

// Completes a terrain save of the folder (its '@' name) that was cut short
// among its renames; load_terrain does this first. 1 when the folder holds
// no unfinished save.
int finish_terrain_save(const char* folder);

// Picks the sides of the pyramid's detail levels for the record's spacing,
// N and the ground texture level mask: the finer levels below N - 1, then
// one of N - 1 for the whole field. Stores them with the level count.
void choose_pyramid_levels(terrain* t);
