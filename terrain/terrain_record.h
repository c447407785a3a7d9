// The terrain record's life: the empty state and freeing what it owns.
#pragma once
#include "terrain/terrain.h"

// Puts the record into its empty state: the owned pointers and GL names
// cleared, markers reset, the patch-level globals stored. Nothing is freed.
void reset_terrain_record(terrain* t);

// Releases everything the record owns and returns it to the empty state.
void free_terrain(terrain* t);
