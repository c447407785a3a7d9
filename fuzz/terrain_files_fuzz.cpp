// Reads arbitrary input as one of the terrain's text and data files: the
// decal list, "tileinfo", "texturelist", the tile map and the height field
// with inline samples. The first byte picks the file; for the tile map it
// also gives the terrain's level. Height fields above level 9 are left out
// to keep each run short.
#include "fuzz/memory_stream.h"
#include "fuzz/silent_gl.h"
#include "terrain/heightfield_file.h"
#include "terrain/terrain_record.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "terrain/tile_info.h"

#include <cstdio>
#include <cstring>

namespace {

void take_decal(const decal_entry*, void* context)
{
    ++*static_cast<int*>(context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1u << 16)
        return 0;
    const int reader = data[0] % 5;
    const int level = data[0] / 5 % 9;
    if (reader == 4) {
        char head[32] = {};
        memcpy(head, data + 1, size - 1 < sizeof head - 1 ? size - 1 : sizeof head - 1);
        int claimed = 0;
        if (sscanf(head, "%d", &claimed) == 1 && claimed > 9)
            return 0;
        start_silent_gl();
    }
    vfs_file* stream = open_memory_stream(data + 1, size - 1);
    if (!stream)
        return 0;
    static terrain t;
    t = terrain{};
    if (reader == 0) {
        int count = 0;
        read_decal_entries(stream, take_decal, &count);
    } else if (reader == 3) {
        t.level = level;
        if (read_tile_map(&t, stream))
            checked_free(t.tile_map);
    } else if (reader == 4) {
        read_heightfield(&t, stream, nullptr);
        free_terrain(&t);
    } else {
        tile_kind_reader tiles;
        tile_reader_begin(&tiles, &t);
        if (reader == 1)
            read_tileinfo_stream(&tiles, stream);
        else
            read_texturelist_stream(&tiles, stream);
        tile_reader_free_names(&tiles);
    }
    close_memory_stream(stream);
    return 0;
}
