// The smaller files of a track folder: the tile map, the decals, the tile
// kinds and the exported shading pictures.
#pragma once
#include "core/vfs_stream.h"
#include "terrain/terrain.h"
#include "terrain/tile_info.h"

// "tilemap": 2^L x 2^L raw bytes, each limited to the kind count. 0 (with
// nothing kept) when the file is shorter.
int read_tile_map(terrain* t, vfs_file* stream);
int write_tile_map(vfs_file* stream, const terrain* t);

// One entry of "decals": "[ x z ] angle size aspect name".
struct decal_entry {
    float x, z, angle, size, aspect;
    char name[1024];
};

// Reads entries until one does not give all six items; calls `take` for each.
// Returns the number read.
int read_decal_entries(vfs_file* stream, void (*take)(const decal_entry* entry, void* context), void* context);

// Writes "[%f %f] %f %f %f %s\n" for every decal with a registered colour
// texture other than the treadmark atlas.
int write_decals(vfs_file* stream, const terrain* t);

// Reads "tileinfo" (one keyword per line, with progress) or "texturelist".
void read_tileinfo_stream(tile_kind_reader* reader, vfs_file* stream);
void read_texturelist_stream(tile_kind_reader* reader, vfs_file* stream);

// "shading.ppm" (doubled: each component twice, limited to 255) or
// "shadingx2.ppm": a binary PPM of the lit colour of every element.
int write_shading_ppm(vfs_file* stream, const terrain* t, int doubled);
