// Saving the terrain of the track being edited as one set of files.
#include <cstdio>
#include <functional>
#include <utility>

#include "core/alloc.h"
#include "core/console.h"
#include "core/vfs_save.h"
#include "render/image_readers.h"
#include "terrain/heightfield.h"
#include "terrain/heightfield_file.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"
#include "terrain/track_files.h"

namespace {

int report(const char* pattern, const char* name)
{
    char message[256];
    snprintf(message, sizeof message, pattern, name);
    console_print(message);
    return 0;
}

struct terrain_file {
    const char* name;
    std::function<int(vfs_file*)> write;
};

void abort_all(vfs_save* saves, int count)
{
    for (int i = 0; i < count; i++)
        vfs_save_abort(&saves[i]);
}

} // namespace

// Every file is written and synced under its temporary name before the
// first rename, so a failed save leaves the old set whole; the journal makes
// a save killed among the renames one that the next load finishes. The
// samples are renamed before the header, as a reader without the journal
// best takes a header with the samples it describes.
int save_terrain(terrain* t)
{
    char folder[track_folder_bytes + 1];
    snprintf(folder, sizeof folder, "@%s", track_folder);
    float min_height, max_height;
    height_range(t, &min_height, &max_height);
    uint16_t* samples = heights_as_samples(t, min_height, max_height);
    const terrain_file files[] = {
        { "terrain.hf", [&](vfs_file* s) { return write_heightfield_header(s, t, min_height, max_height); } },
        { "terrain.png", [&](vfs_file* s) { return write_png_grey16_stream(s, samples, t->n, t->n); } },
        { "shading.ppm", [&](vfs_file* s) { return write_shading_ppm(s, t, 1); } },
        { "shadingx2.ppm", [&](vfs_file* s) { return write_shading_ppm(s, t, 0); } },
        { "tilemap", [&](vfs_file* s) { return write_tile_map(s, t); } },
        { "decals", [&](vfs_file* s) { return write_decals(s, t); } },
    };
    const int count = t->decals.decals.items ? 6 : 5;
    vfs_save saves[6];
    int begun = 0, ok = 1;
    for (; ok && begun < count; begun++) {
        char path[1040];
        track_file_name(path, sizeof path, folder, files[begun].name, "");
        if (!path[0] || !vfs_save_begin(&saves[begun], path)) {
            ok = report("Can't open '%s'", files[begun].name);
            break;
        }
        if (!files[begun].write(saves[begun].stream) || !vfs_save_complete(&saves[begun]))
            ok = report("Can't write '%s'", files[begun].name);
    }
    checked_free(samples);
    if (!ok) {
        abort_all(saves, begun);
        return 0;
    }
    std::swap(saves[0], saves[1]); // the samples are renamed first
    char journal[1040];
    track_file_name(journal, sizeof journal, folder, "terrain.saving", "");
    if (!vfs_save_commit_set(saves, count, journal))
        return report("Can't write '%s'", "terrain");
    t->min_height = min_height;
    t->max_height = max_height;
    return 1;
}

int finish_terrain_save(const char* folder)
{
    char journal[1040];
    track_file_name(journal, sizeof journal, folder, "terrain.saving", "");
    return journal[0] ? vfs_save_finish_set(journal) : 1;
}
