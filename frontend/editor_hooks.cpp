// The track editor's hook table and the front end's calls through it.
#include "frontend/editor_hooks.h"

#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "race/track_load.h"
#include "terrain/terrain.h"

editor_hook_table editor_hooks;

void draw_editor_view()
{
    if (editor_hooks.draw)
        editor_hooks.draw();
}

int editor_uses_key(uint32_t code, int32_t pressed)
{
    return editor_hooks.key ? editor_hooks.key(code, pressed) : 0;
}

void run_editor_tic()
{
    if (editor_hooks.tic)
        editor_hooks.tic();
}

int track_modified_since_save()
{
    return editor_hooks.modified_since_save ? editor_hooks.modified_since_save() : 0;
}

namespace {

// The terrain's change count when the player was asked; -1 when not asked.
int64_t asked_at_change = -1;

} // namespace

int may_leave_edited_track(int32_t track_index)
{
    if (!loop.editor_enabled || !track_modified_since_save() || !reset_replaces_track(track_index)) {
        asked_at_change = -1;
        return 1;
    }
    if (asked_at_change == track_terrain.height_change_count) {
        asked_at_change = -1;
        return 1;
    }
    asked_at_change = track_terrain.height_change_count;
    show_menu_notice("Track has been modified since last save! Start again to discard the changes.");
    return 0;
}
