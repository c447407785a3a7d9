// Decal records as the track's "decals" file describes them: a centre, an
// angle, a size, an aspect and a colour texture name, with the normal and
// specular maps found beside the colour texture by name.
#pragma once
#include "terrain/terrain.h"

// A decal record with the full texture square as its corners and the sine
// and cosine of its angle (computed in double precision).
decal make_decal(texture_id colour, texture_id normal, texture_id specular, float x, float z, float angle,
                 float size, float aspect);

// The name with its last '.' and everything after it replaced by `ending`
// (checked allocator; the caller frees it), or NULL when it holds no '.'.
char* decal_map_name(const char* name, const char* ending);

// Loads the normal or specular map of a colour texture: `kind` "_tnorm" or
// "_tspec", tried as ".png" and then ".ppm"; 0 when neither loads or the name
// holds no '.'.
texture_id load_decal_map(const char* name, const char* kind);
