// The editor's entries in the track loader's and the front end's hook tables.
#include "editor/editor_hooks.h"

#include "editor/editor_draw.h"
#include "editor/editor_input.h"
#include "editor/editor_state.h"
#include "frontend/editor_hooks.h"
#include "frontend/main_loop.h"
#include "platform/main_handles.h"
#include "race/track_editor.h"
#include "terrain/terrain.h"

namespace {

int enabled()
{
    return loop.editor_enabled != 0;
}

void start_on_track()
{
    editor_init(main_display, &track_terrain);
}

// The front end's calls reach the editor only while it runs on a track.
void draw()
{
    if (editor_running())
        editor_draw();
}

int key(uint32_t code, int32_t pressed)
{
    return editor_running() ? editor_key(code, pressed) : 0;
}

void tic()
{
    if (editor_running())
        editor_tic();
}

} // namespace

void editor_install()
{
    track_editor.enabled = enabled;
    track_editor.init = start_on_track;
    track_editor.free = editor_free;
    editor_hooks.draw = draw;
    editor_hooks.key = key;
    editor_hooks.tic = tic;
    editor_hooks.modified_since_save = editor_modified_since_save;
}
