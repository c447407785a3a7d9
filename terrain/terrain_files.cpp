/*
 * Moves the tile map, decals, tile kinds and shading pictures between the terrain record and
 * streams that the caller opens and closes. Parsed data leaves by three ways: the map goes into
 * the record, decals to a callback, and lines of the tile kind files to a reader that the caller
 * has begun and later frees. The writers return 0 when a write fails, which is how a save learns
 * to give up the whole set.
 */
#include "terrain/terrain_files.h"

#include "core/alloc.h"
#include "core/vfs.h"
#include "core/vfs_scanf.h"
#include "render/texture_registry.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_shading.h"
#include "terrain/tile_map.h"

int read_tile_map(terrain* t, vfs_file* stream)
{
    const int32_t side = tile_map_side(t);
    const int32_t count = side * side;
    uint8_t* map = (uint8_t*)xmalloc((uint32_t)count);
    if (vfs_read(stream, map, count) != count) {
        checked_free(map);
        return 0;
    }
    // The limit comes from the record, so the tile kinds have to be loaded before the map.
    clamp_tile_map(map, count, t->tile_kind_count);
    t->tile_map = map;
    return 1;
}

int write_tile_map(vfs_file* stream, const terrain* t)
{
    const int32_t side = tile_map_side(t);
    return vfs_write(stream, t->tile_map, side * side) == side * side;
}

int read_decal_entries(vfs_file* stream, void (*take)(const decal_entry* entry, void* context), void* context)
{
    int count = 0;
    decal_entry entry;
    // The width 1023 leaves room in name[1024] for the terminator. One entry is reused for the
    // whole file, so `take` has to copy what it keeps.
    while (vfs_scanf(stream, "[ %f %f ] %f %f %f %1023s ", &entry.x, &entry.z, &entry.angle, &entry.size,
                     &entry.aspect, entry.name) == 6) {
        // A decal whose texture would lie outside the game folders is left out.
        if (!texture_name_is_contained(entry.name, stream->path[0] ? stream->path : "decals"))
            continue;
        take(&entry, context);
        count++;
    }
    return count;
}

int write_decals(vfs_file* stream, const terrain* t)
{
    const decal* decals = array_items<decal>(&t->decals.decals);
    int ok = 1;
    for (int32_t k = 0; k < t->decals.decals.count; k++) {
        const decal& d = decals[k];
        if (d.colour == t->treadmark_atlas[0]) continue;
        const char* name = get_texture_name(d.colour);
        if (!name) continue;
        // A failed write is remembered while the loop goes on, and the result tells the caller.
        if (vfs_printf(stream, "[%f %f] %f %f %f %s\n", d.x, d.z, d.angle, d.size, d.aspect, name) <= 0) ok = 0;
    }
    return ok;
}

void read_tileinfo_stream(tile_kind_reader* reader, vfs_file* stream)
{
    char line[1024];
    // Stops early once the reader is full; the reader is ended either way.
    while (!reader->full && vfs_read_line(stream, line, sizeof line, "tileinfo")) {
        terrain_loading_progress("Loading tileinfo");
        tile_reader_tileinfo_line(reader, line);
    }
    tile_reader_end(reader);
}

void read_texturelist_stream(tile_kind_reader* reader, vfs_file* stream)
{
    char line[1023];
    while (!reader->full && vfs_read_line(stream, line, sizeof line, "texturelist"))
        tile_reader_texturelist_line(reader, line);
    tile_reader_end(reader);
}

int write_shading_ppm(vfs_file* stream, const terrain* t, int doubled)
{
    const int32_t n = t->n;
    if (vfs_printf(stream, "P6\n%d %d\n255\n", n, n) <= 0) return 0;
    uint8_t* row = (uint8_t*)xmalloc((uint32_t)(3 * n));
    int ok = 1;
    for (int32_t r = 0; r < n && ok; r++) {
        for (int32_t c = 0; c < n; c++) {
            uint8_t* rgb = row + 3 * c;
            terrain_shading_colour(t, c, r, rgb);
            // The shading colour holds half the light, so doubling brings it back: 100 becomes
            // 200, 127 becomes 254, and 128 or more becomes 255.
            if (doubled)
                for (int k = 0; k < 3; k++) rgb[k] = (uint8_t)(rgb[k] > 127 ? 255 : 2 * rgb[k]);
        }
        ok = vfs_write(stream, row, 3 * n) == 3 * n;
    }
    checked_free(row);
    return ok;
}
