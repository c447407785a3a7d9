// The track editor as the track loader sees it: started on a freshly loaded
// terrain, freed with the track. The editor sits above the race; it puts its
// operations here at start-up. Unset entries leave the editor off.
#pragma once

struct track_editor_hooks {
    int (*enabled)(); // nonzero when the program runs with the editor
    void (*init)();   // starts the editor on the loaded terrain
    void (*free)();   // frees the editor's state of the track
};
extern track_editor_hooks track_editor;

// Nonzero when the editor is enabled.
int editor_enabled();
