/*
 * Builds a terrain record from a track folder in a fixed order: heights, shadows, tile kinds, tile
 * map, texture pyramid, decals. Later steps rest on earlier ones: the field side n from the
 * heights sizes the shadows and the pyramid, and the kind count limits the tile map. A missing
 * shadow or decal file is accepted, while a failure in the heights, a shadow picture that exists,
 * the tile kinds or the tile map ends the load with an empty record.
 */
#include "terrain/terrain_load.h"

#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/console.h"
#include "core/file_problems.h"
#include "core/vfs.h"
#include "platform/log.h"
#include "render/texture_registry.h"
#include "render/texture_upload.h"
#include "terrain/decal_entries.h"
#include "terrain/decals.h"
#include "terrain/ground_pyramid.h"
#include "terrain/heightfield.h"
#include "terrain/heightfield_file.h"
#include "terrain/patch_mesh.h"
#include "terrain/shadow_file.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_record.h"
#include "terrain/tile_atlas.h"
#include "terrain/tile_info.h"
#include "terrain/terrain_textures.h"
#include "terrain/track_files.h"
#include "terrain/treadmarks.h"

namespace {

// Gives back 0 so that a failing step of load_terrain can free the half-built record and return in
// one statement.
int fail_freed(terrain* t)
{
    free_terrain(t);
    return 0;
}

// "<file>: <what>" for a track file that opened but could not be read,
// unless its reader has already said what was wrong since `before`.
void report_unreadable(const char* folder, const char* name, const vfs_file* stream, const char* what,
                       unsigned before = ~0u)
{
    // The default ~0u means that no count was taken, and the message is then given regardless.
    if (before != ~0u && file_problems_reported() != before) return;
    char asked[1024], shown[1040];
    track_file_name(asked, sizeof asked, folder, name, "");
    shown_file_name(shown, sizeof shown, asked, stream);
    report_file_problem("%s: %s", shown, what);
}

// Fills t->shadows with n x n bytes in which 0 is unshadowed and 255 fully shadowed. Without a
// file the field is all 0, which counts as success.
int load_shadows(terrain* t, const char* folder)
{
    const uint32_t count = (uint32_t)t->n * (uint32_t)t->n;
    vfs_file* stream = open_track_file(folder, "shadows.pgm", 0);
    if (!stream) {
        t->shadows = (uint8_t*)xmalloc(count);
        memset(t->shadows, 0, count);
        return 1;
    }
    uint8_t* grey;
    int32_t w, h;
    int read = read_grey_image(stream, &grey, &w, &h);
    if (!read) {
        report_unreadable(folder, "shadows.pgm", stream, "Error reading shadows");
        vfs_close(stream);
        return 0;
    }
    // The loop below and the texture upload both take n as the side, so a picture of another size
    // can't be used.
    if (w != t->n || h != t->n) {
        char what[96];
        snprintf(what, sizeof what, "Bad shadow dimensions (%dx%d)", w, h);
        report_unreadable(folder, "shadows.pgm", stream, what);
        vfs_close(stream);
        checked_free(grey);
        return 0;
    }
    vfs_close(stream);
    // The picture stores light and the record stores shadow: white 255 becomes 0, black 0 becomes
    // 255, and 200 becomes 55. terrain_shading_colour takes the result as the share of sunlight
    // removed.
    for (uint32_t k = 0; k < count; k++) grey[k] = (uint8_t)(255 - grey[k]);
    t->shadows = grey;
    return 1;
}

// Prefers "tileinfo" and falls back to "texturelist"; with neither, the load fails. The reader
// collects the texture names, from which the atlas is then built.
int load_tile_kinds(terrain* t, const char* folder)
{
    vfs_file* stream = open_track_file(folder, "tileinfo", 0);
    int texturelist = 0;
    if (!stream) {
        stream = open_track_file(folder, "texturelist", 1);
        texturelist = 1;
    }
    if (!stream) return 0;
    tile_kind_reader* reader = (tile_kind_reader*)xmalloc(sizeof(tile_kind_reader));
    tile_reader_begin(reader, t);
    char asked[1024], shown[1040];
    track_file_name(asked, sizeof asked, folder, texturelist ? "texturelist" : "tileinfo", "");
    shown_file_name(shown, sizeof shown, asked, stream);
    // Points into a local buffer, so it has to be cleared before this function returns.
    tile_info_file = shown;
    if (texturelist) {
        read_texturelist_stream(reader, stream);
    } else {
        read_tileinfo_stream(reader, stream);
    }
    tile_info_file = nullptr;
    // The names belong to the reader, so the atlas is built before they are freed.
    build_tile_atlas(t, reader->texture_names);
    tile_reader_free_names(reader);
    checked_free(reader);
    vfs_close(stream);
    load_treadmark_textures(t);
    return 1;
}

int load_tile_map(terrain* t, const char* folder)
{
    vfs_file* stream = open_track_file(folder, "tilemap", 1);
    if (!stream) return 0;
    int read = read_tile_map(t, stream);
    if (!read) {
        // A short map would leave tiles of no kind at all.
        report_unreadable(folder, "tilemap", stream, "Error reading tilemap");
        vfs_close(stream);
        return 0;
    }
    vfs_close(stream);
    create_tile_map_texture(t);
    return 1;
}

// Callback of read_decal_entries; `context` is the terrain. An entry whose colour texture doesn't
// load is skipped, before its other two maps are looked for.
void take_decal(const decal_entry* entry, void* context)
{
    terrain* t = (terrain*)context;
    // The rest of the file is only read past: its pictures are the slow part.
    if (terrain_loading_stopped()) return;
    terrain_loading_progress("Loading decals");
    texture_id colour = load_texture(entry->name);
    if (!colour) return;
    texture_id normal = load_decal_map(entry->name, "_tnorm");
    texture_id specular = load_decal_map(entry->name, "_tspec");
    decal d = make_decal(colour, normal, specular, entry->x, entry->z, entry->angle, entry->size, entry->aspect);
    // Without room for one more the entry is dropped; the rest still load.
    array_append(&t->decals.decals, &d);
}

void load_decals(terrain* t, const char* folder)
{
    vfs_file* stream = open_track_file(folder, "decals", 0);
    if (!stream) return;
    read_decal_entries(stream, take_decal, t);
    terrain_loading_done("Loading decals");
    // Buckets are emptied first because decal_to_buckets then adds each decal by its index. While
    // decals are hidden they stay empty, though the decals themselves are kept.
    for (growable_array& bucket : t->decals.buckets) bucket.count = 0;
    if (!t->decals_hidden)
        for (int32_t k = 0; k < t->decals.decals.count; k++) decal_to_buckets(t, k);
    // Every bucket is rebuilt and the recent list starts unusable.
    t->decals.changed_buckets = ~(uint64_t)0;
    t->decals.recent_count = -1;
    if (render_options.verbose) {
        log_printf("Decal map counts:\n");
        for (int row = 0; row < decal_bucket_side; row++) {
            char line[8 * 12 + 1]; // " %4d" of any 32-bit count fits 12 characters
            int used = 0;
            for (int column = 0; column < decal_bucket_side; column++)
                used += snprintf(line + used, sizeof line - (size_t)used, " %4d",
                                 t->decals.buckets[row * decal_bucket_side + column].count);
            log_printf("%s\n", line);
        }
    }
    vfs_close(stream);
}

} // namespace

// Sides count height elements. The base doubles until it spans at least 64 units of spacing, which
// needs a spacing above zero: at 0.25 it goes 64, 128, 256. With n = 1025 and mask bits 0 to 2
// set, the levels are then 256 and 512; 1024 is not below n - 1 and is left out of the loop, then
// added as the final level, so the count is 3.
void choose_pyramid_levels(terrain* t)
{
    int32_t base = 64;
    if (t->spacing < 1.0f)
        while ((float)base * t->spacing < 64.0f) base *= 2;
    int32_t count = 0;
    for (int b = 0; b < 4; b++) {
        // A level as large as the whole field would only repeat the last one.
        if ((render_options.ground_texture_levels >> b) & 1 && (base << b) < t->n - 1)
            t->pyramid[count++].side = base << b;
    }
    t->pyramid[count++].side = t->n - 1;
    t->pyramid_level_count = count;
}

int load_terrain(terrain* t, const char* folder)
{
    // The old pointers are forgotten here without being freed, so the record must own nothing on
    // entry.
    reset_terrain_record(t);
    // Comes before any file is opened, so that the load doesn't read a mixture of old and new
    // files from a save cut short among its renames.
    finish_terrain_save(folder);

    terrain_loading_step("Loading terrain");
    vfs_file* stream = open_track_file(folder, "terrain.hf", 1);
    // Nothing has been loaded yet, so there is nothing to free.
    if (!stream) return 0;
    // Taken before the read, so that a problem the reader reports itself isn't followed by a
    // second, vaguer message.
    const unsigned before = file_problems_reported();
    if (!read_heightfield(t, stream, folder)) {
        report_unreadable(folder, "terrain.hf", stream, "Error reading heights", before);
        vfs_close(stream);
        return fail_freed(t);
    }
    vfs_close(stream);
    terrain_loading_done("Loading terrain");

    create_height_texture(t);
    build_patch_meshes(t);
    create_pyramid_framebuffer(t);
    t->tile_resolution = render_options.ground_tile_resolution;

    terrain_loading_step("Loading shadows");
    if (!load_shadows(t, folder)) return fail_freed(t);
    create_shadow_texture(t);
    terrain_loading_done("Loading shadows");

    if (render_options.verbose)
        log_printf("%lu bytes texture memory used before ground tiles loaded\n",
                   (unsigned long)texture_memory_bytes);
    terrain_loading_step("Loading tileinfo");
    if (!load_tile_kinds(t, folder)) return fail_freed(t);
    terrain_loading_done("Loading tileinfo");
    if (render_options.verbose)
        log_printf("%lu bytes texture memory used after ground tiles loaded\n",
                   (unsigned long)texture_memory_bytes);

    terrain_loading_step("Loading tilemap");
    if (!load_tile_map(t, folder)) return fail_freed(t);
    terrain_loading_done("Loading tilemap");

    const int32_t blocks = height_blocks_per_side(t);
    // One bit per block, rounded up to whole bytes: 9 blocks a side make 81 bits and so 11 bytes.
    // They start at 0 because the height texture was just created from these same heights.
    const uint32_t dirty_bytes = (uint32_t)((blocks * blocks + 7) / 8);
    t->dirty_blocks = (uint8_t*)xmalloc(dirty_bytes);
    memset(t->dirty_blocks, 0, dirty_bytes);
    t->upload_cursor = 0;

    terrain_loading_step("Creating terrain texture pyramid");
    // Stores the sides and the level count, so it has to run before the levels are set up.
    choose_pyramid_levels(t);
    setup_pyramid_levels(t);
    log_printf("Detail level %d is %dx%d covering %dx%d height elements\n", pyramid_work_slot, t->tile_resolution,
               t->tile_resolution, t->n - 1, t->n - 1);
    terrain_loading_done("Creating terrain texture pyramid");

    // free_terrain and save_terrain take this array's storage as the sign that decals are set up:
    // the first then frees the decal buffers, the second writes the "decals" file. Keep the array
    // and the buffers created together.
    array_init(&t->decals.decals, (int32_t)sizeof(decal), 16);
    create_decal_buffers(t);
    load_decals(t, folder);

    hand_spacing_to_terrain_program(t);
    // Also needed without a "decals" file, since reset_terrain_record marks every bucket as
    // changed.
    rebuild_changed_buckets(t);
    return 1;
}
