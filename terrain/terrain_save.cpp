#include <cstdio>

#include "core/alloc.h"
#include "core/console.h"
#include "core/vfs.h"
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

// One whole file written by `write` under its temporary name, then renamed.
template <typename F>
int save_file(const char* folder, const char* name, F&& write)
{
    track_file_writer writer;
    if (!begin_track_file(&writer, folder, name)) return report("Can't open '%s'", name);
    if (!finish_track_file(&writer, write(writer.stream))) return report("Can't write '%s'", name);
    return 1;
}

// The header and the samples belong together: both are written under their
// temporary names first, and only when both are complete are they renamed,
// the samples first, so the header in place always describes them.
int save_heights(terrain* t, const char* folder)
{
    float min_height, max_height;
    height_range(t, &min_height, &max_height);
    track_file_writer header;
    if (!begin_track_file(&header, folder, "terrain.hf")) return report("Can't open '%s'", "terrain.hf");
    int written = write_heightfield_header(header.stream, t, min_height, max_height) &&
                  vfs_flush(header.stream) == 0 && !ferror(header.stream->file);
    vfs_close(header.stream);
    if (!written) return report("Can't write '%s'", "terrain.hf");
    t->min_height = min_height;
    t->max_height = max_height;

    char image[1040], image_temporary[1040];
    track_file_name(image, sizeof image, folder, "terrain.png", "");
    track_file_name(image_temporary, sizeof image_temporary, folder, "terrain.png", ".tmp");
    uint16_t* samples = heights_as_samples(t, min_height, max_height);
    int image_written = write_png_grey16(image_temporary, samples, t->n, t->n);
    checked_free(samples);
    if (!image_written) return report("Can't write '%s'", "terrain.png");
    if (!vfs_rename(image_temporary, image)) return report("Can't write '%s'", "terrain.png");
    if (!vfs_rename(header.temporary_name, header.final_name)) return report("Can't write '%s'", "terrain.hf");
    return 1;
}

} // namespace

int save_terrain(terrain* t)
{
    char folder[track_folder_bytes + 1];
    snprintf(folder, sizeof folder, "@%s", track_folder);
    if (!save_heights(t, folder)) return 0;
    if (!save_file(folder, "shading.ppm", [&](vfs_file* s) { return write_shading_ppm(s, t, 1); })) return 0;
    if (!save_file(folder, "shadingx2.ppm", [&](vfs_file* s) { return write_shading_ppm(s, t, 0); })) return 0;
    if (!save_file(folder, "tilemap", [&](vfs_file* s) { return write_tile_map(s, t); })) return 0;
    if (t->decals.decals.items && !save_file(folder, "decals", [&](vfs_file* s) { return write_decals(s, t); }))
        return 0;
    return 1;
}
