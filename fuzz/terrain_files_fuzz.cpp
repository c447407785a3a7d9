// Reads arbitrary input as one of the terrain's text and data files: the
// decal list, "tileinfo", "texturelist" and the tile map. The first byte
// picks the file; for the tile map it also gives the terrain's level.
#include "fuzz/memory_stream.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "terrain/tile_info.h"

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
    const int reader = data[0] & 3;
    const int level = (data[0] >> 2) % 9;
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
