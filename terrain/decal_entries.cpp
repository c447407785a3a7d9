/*
 * Fills in decal records and derives the names of a colour texture's companion maps. Sine and
 * cosine are worked out once per record, so later extent and quad calculations need no
 * trigonometry; load_decal_map builds each candidate name through decal_map_name and frees it
 * after the attempt.
 */
#include "terrain/decal_entries.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "render/texture_registry.h"
#include "terrain/tile_info.h"

decal make_decal(texture_id colour, texture_id normal, texture_id specular, float x, float z, float angle,
                 float size, float aspect)
{
    decal d;
    d.colour = colour;
    d.normal = normal;
    d.specular = specular;
    d.x = x;
    d.z = z;
    d.angle = angle;
    d.size = size;
    d.aspect = aspect;
    d.sin_angle = (float)std::sin((double)angle);
    d.cos_angle = (float)std::cos((double)angle);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    memcpy(d.corners, corners, sizeof corners);
    return d;
}

char* decal_map_name(const char* name, const char* ending)
{
    const char* dot = strrchr(name, '.');
    if (!dot) return NULL;
    return replace_suffix(name, dot, ending);
}

texture_id load_decal_map(const char* name, const char* kind)
{
    // For "mud.png" and "_tnorm" the tries are "mud_tnorm.png", then "mud_tnorm.ppm"; the first
    // nonzero id wins.
    const char* formats[2] = {".png", ".ppm"};
    for (const char* format : formats) {
        char ending[32];
        snprintf(ending, sizeof ending, "%s%s", kind, format);
        char* map_name = decal_map_name(name, ending);
        if (!map_name) return 0;
        texture_id id = load_texture(map_name);
        checked_free(map_name);
        if (id) return id;
    }
    return 0;
}
