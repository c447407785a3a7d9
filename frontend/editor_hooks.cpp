// The track editor's hook table and the front end's calls through it.
#include "frontend/editor_hooks.h"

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
