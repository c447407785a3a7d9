// The track loader's hooks into the track editor.
#include "race/track_editor.h"

track_editor_hooks track_editor;

int editor_enabled()
{
    return track_editor.enabled && track_editor.enabled() && track_editor.init && track_editor.free;
}
