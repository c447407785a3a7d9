// What the front end calls in the track editor, which sits above it: the
// editor's frame, its share of the input events and its tic, and whether the
// track changed since it was saved. The program's entry puts the editor's
// operations here at start-up; while an entry is unset the editor draws
// nothing, uses no key and the track counts as saved.
#pragma once
#include <cstdint>

struct editor_hook_table {
    void (*draw)();
    int (*key)(uint32_t code, int32_t pressed); // nonzero: the editor used the event
    void (*tic)();
    int (*modified_since_save)();
};
extern editor_hook_table editor_hooks;

void draw_editor_view();
int editor_uses_key(uint32_t code, int32_t pressed);
void run_editor_tic();
int track_modified_since_save();

// Before a race on the listed track: 1 when it may start. With the editor's
// changes unsaved and a load that would read the track again, the first
// try asks the player on the menu and answers 0; a second try with nothing
// edited in between goes ahead.
int may_leave_edited_track(int32_t track_index);
