// The editor's state record: start, free, the undo ring and the change mask.
#include "editor/editor_state.h"

#include <cstring>

#include "core/alloc.h"
#include "core/array.h"
#include "editor/edinfo.h"
#include "editor/editor_panel.h"
#include "editor/ground_objects.h"
#include "terrain/height_queries.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain.h"

// Keeps the single editor record between editor_init and editor_free and provides undo for the
// terrain's heights. When editor.changed is set, undo_snapshot copies the live heights to
// base_heights and to the next ring slot; editor_undo drops the newest slot and copies the one
// before it back over both. Only heights are in the ring, not gradients or tiles. editor_init
// overwrites the array pointers, so editor_free has to run before a second init.
editor_state editor;

const char* const status_ok = "OK";
const char* const status_update_needed = "Update needed!";
const char* const status_undo = "Undo!";
const char* const status_no_more_undo = "No more undo levels!";

// Indexed by editor_mode, so the order must follow that enum; the mode buttons take their labels
// from here.
const char* const editor_mode_labels[editor_mode_count] = {
    "Raise",
    "Lower",
    "Smooth",
    "Smudge",
    "Snap",
    "Gradient Linear Paint",
    "Gradient Linear Add",
    "Gradient Radial Paint",
    "Gradient Radial Add",
    "Gradient Placement",
    "Gradient Edit",
    "Timing Gate",
    "Billboards",
    "Statues",
    "Tilemap Edit",
    "Decals",
};

// Bits of the terrain's unsaved-change mask.
const int32_t changed_since_save = 2;
// undo_snapshot clears this bit alone, so taking a snapshot does not make the track count as
// saved.
const int32_t changed_since_snapshot = 4;

namespace {

uint32_t height_bytes(const terrain* t)
{
    return (uint32_t)t->n * (uint32_t)t->n * (uint32_t)sizeof(float);
}

} // namespace

const char* editor_init(display* window, terrain* ground)
{
    editor.press_state = press_none;
    editor.right_drag = 0;
    editor.held_tics = 0;
    // (-1, -1) means there is no previous stroke step to continue from.
    editor.last_point[0] = editor.last_point[1] = -1.0f;
    editor.mode = mode_raise;
    editor.selected_gate = -1;
    editor.selected_gradient = -1;
    editor.selected_point = -1;
    editor.selected_billboard = 0;
    editor.painted_billboard = -1;
    editor.selected_statue = 0;
    editor.current_decal = 0;
    editor.drag_target = 0;

    editor.window = window;
    editor.ground = ground;
    editor.view_centre[0] = editor.view_centre[1] = ground->extent / 2.0f;

    array_init(&editor.gradients, (int32_t)sizeof(gradient), 16);
    array_init(&editor.decal_selection, (int32_t)sizeof(int32_t), 16);

    const uint32_t bytes = height_bytes(ground);
    for (float*& slot : editor.undo_ring) slot = (float*)xmalloc(bytes);
    editor.base_heights = (float*)xmalloc(bytes);
    editor.undo_head = 0;
    editor.undo_depth = 0;
    // Forces the snapshot below to be stored. Without it the call would return at once, leaving
    // base_heights unfilled and undo without a starting state.
    editor.changed = 1;
    undo_snapshot();

    const int32_t kinds = ground->tile_kind_count;
    // The last valid kind: 12 kinds give 11, and 0 or 1 kind gives 0. The slider keeps its value
    // across tracks, so it is pulled back below when this track has fewer kinds.
    tile_slider.max = kinds - 1 > 0 ? kinds - 1 : 0;
    if (tile_slider.value > tile_slider.max)
        tile_slider.value = tile_slider.max;

    read_edinfo();

    // Comes after the editor data is read, so that nothing done during the start counts as an
    // unsaved change.
    ground->unsaved_changes = 0;
    editor.status = status_ok;
    editor_forget_hover();
    return editor.status;
}

void editor_free()
{
    checked_free(editor.base_heights);
    editor.base_heights = nullptr;
    for (float*& slot : editor.undo_ring) {
        checked_free(slot);
        slot = nullptr;
    }
    gradient* g = array_items<gradient>(&editor.gradients);
    // Each gradient owns two arrays, which must go before the array that holds the gradients.
    for (int32_t i = 0; i < editor.gradients.count; i++) {
        array_free(&g[i].points);
        array_free(&g[i].segment_types);
    }
    array_free(&editor.gradients);
    array_free(&editor.decal_selection);
    memset(&editor.gradients, 0, sizeof editor.gradients);
    memset(&editor.decal_selection, 0, sizeof editor.decal_selection);
    editor.undo_depth = 0;
    editor.undo_head = 0;
    editor.press_state = press_none;
    editor.right_drag = 0;
    // A null ground is what makes editor_running answer 0.
    editor.ground = nullptr;
}

int editor_running()
{
    return editor.ground != nullptr && editor.base_heights != nullptr;
}

int32_t undo_snapshot()
{
    // Resets the status even when nothing is stored, so callers set their own text after this
    // call.
    editor.status = status_ok;
    if (!editor.changed)
        return 0;
    terrain* t = editor.ground;
    const uint32_t bytes = height_bytes(t);
    editor.changed = 0;
    memcpy(editor.base_heights, t->heights, bytes);
    t->unsaved_changes &= ~changed_since_snapshot;
    memcpy(editor.undo_ring[editor.undo_head], t->heights, bytes);
    // Wraps from 7 to 0. Once the ring is full, the next slot to write is the oldest snapshot.
    editor.undo_head = (editor.undo_head + 1) % undo_slots;
    editor.undo_depth = editor.undo_depth + 1 < undo_slots ? editor.undo_depth + 1 : undo_slots;
    return editor.undo_depth;
}

void editor_undo()
{
    terrain* t = editor.ground;
    if (t->edit_lock)
        return;
    // Stores any open edit first, so that it becomes the newest snapshot and is the one undone.
    // With A and B stored and C on the ground, C is stored too, then dropped, and B comes back.
    undo_snapshot();
    // The newest snapshot equals the current heights, so going back needs a second one.
    if (editor.undo_depth < 2) {
        editor.status = status_no_more_undo;
        return;
    }
    editor.changed = 0;
    editor.undo_depth--;
    // Adding 7 instead of subtracting 1 keeps the value from going negative: head 0 becomes 7.
    editor.undo_head = (editor.undo_head + undo_slots - 1) % undo_slots;
    const float* restored = editor.undo_ring[(editor.undo_head + undo_slots - 1) % undo_slots];
    const uint32_t bytes = height_bytes(t);
    memcpy(editor.base_heights, restored, bytes);
    memcpy(t->heights, restored, bytes);
    t->height_change_count++;
    terrain_mark_heights_dirty(t, 0, 0, t->n, t->n);
    terrain_mark_pyramid_dirty(t, 0, 0, t->n, t->n);
    // Runs after the heights are copied back, so that objects settle on the restored ground.
    settle_objects_on_changed_ground(t, 0, 0, t->n - 1, t->n - 1);
    // The heights now differ from the saved track's, though they match the
    // newest snapshot: the track counts as changed since its save.
    t->unsaved_changes |= 1 | changed_since_save;
    editor.status = status_undo;
}

int editor_modified_since_save()
{
    // The running test comes first because the ground pointer is null while the editor is off.
    return editor_running() && (editor.ground->unsaved_changes & changed_since_save) != 0;
}
