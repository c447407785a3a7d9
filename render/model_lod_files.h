// Finding a model's level-of-detail companions ("<base>_lod<N>.<ext>") among
// the names of the file index, and what the cache takes from the layers
// around it.
#pragma once
#include "render/model.h"

// Reads the N of a "_lod" suffix: only a plain decimal number (digits with an
// optional fraction) followed by the end or a '.'. 1 when it is one.
int lod_suffix_number(const char* rest, float* level);
// 2^N in single precision.
float lod_distance_of(float level);
// Links the level in after every level with a smaller distance.
void insert_lod_level(model* m, model* level);
// Loads every companion of the '@' name found in the NULL-ended name list
// (a level found twice is loaded once) into the model's chain.
void add_lod_levels(model* m, const char* name, const char* const* index_names);

