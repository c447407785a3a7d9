/*
 * Gives the terrain record its empty state and releases what it owns. Resetting overwrites
 * pointers and GL names without freeing them, so it suits a record that owns nothing; freeing
 * releases first and resets last, which leaves no stale pointer behind. A load that fails halfway
 * is freed the same way, so the release steps have to cope with parts that were not made yet.
 */
#include "terrain/terrain_record.h"

#include <cstring>

#include "core/alloc.h"
#include "terrain/ground_pyramid.h"
#include "terrain/patch_mesh.h"
#include "terrain/decals.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_textures.h"

terrain track_terrain;
int32_t terrain_patch_level;
int32_t terrain_patch_cells;
int32_t terrain_patch_side;

void reset_terrain_record(terrain* t)
{
    t->heights = NULL;
    t->loaded_heights = NULL;
    t->node_errors = NULL;
    t->node_errors_next = NULL;
    t->shadows = NULL;
    t->tile_map = NULL;
    t->node_bits = NULL;
    t->dirty_blocks = NULL;
    memset(&t->decals, 0, sizeof t->decals);
    t->height_texture = 0;
    t->height_step_textures[0] = t->height_step_textures[1] = 0;
    t->shadow_texture = 0;
    t->tile_map_texture = 0;
    memset(t->pyramid, 0, sizeof t->pyramid);
    t->tile_resolution = 128;
    t->pyramid_framebuffer = 0;
    t->viewer_cell[0] = viewer_cell_unknown;
    t->viewer_cell[1] = viewer_cell_unknown;
    t->tile_atlas = 0;
    t->pyramid_level_count = 0;
    t->pyramid_current = pyramid_work_slot;
    t->decals.changed_buckets = ~(uint64_t)0;
    t->decals.recent_count = 0;
    t->treadmark_atlas[0] = t->treadmark_atlas[1] = t->treadmark_atlas[2] = 0;
    t->treadmarks_made = 0;
    t->frame_counter = 0;
    t->unsaved_changes = 0;
    t->edit_lock = 0;

    // The patch sizes follow the setting at each reset, so a changed setting takes effect with the
    // next load. Level 3 gives 8 cells and a side of 17.
    int32_t v = render_options.patch_level;
    terrain_patch_level = v;
    terrain_patch_cells = 1 << v;
    terrain_patch_side = (2 << v) + 1;
}

static void free_decal_store(decal_store* store)
{
    // Without storage for the decals the store counts as never set up, and its other arrays are
    // left alone.
    if (!store->decals.items) return;
    array_free(&store->decals);
    for (int b = 0; b < decal_buckets; b++) {
        array_free(&store->buckets[b]);
        array_free(&store->bucket_groups[b]);
    }
    array_free(&store->recent);
    array_free(&store->recent_groups);
    array_free(&store->scratch[0]);
    array_free(&store->scratch[1]);
}

void free_terrain(terrain* t)
{
    // The pyramid first: it keeps its level textures for the next load,
    // which the deletion of the terrain's other GL names would not.
    free_ground_pyramid(t);
    delete_terrain_gl_objects(t);
    free_patch_meshes();
    // The test reads the decal array, so the buffers have to go before free_decal_store releases
    // it.
    if (t->decals.decals.items) free_decal_buffers(t);
    free_decal_store(&t->decals);
    checked_free(t->shadows);
    checked_free(t->dirty_blocks);
    checked_free(t->tile_map);
    checked_free(t->heights);
    checked_free(t->node_bits);
    checked_free(t->node_errors);
    checked_free(t->node_errors_next);
    reset_terrain_record(t);
}
