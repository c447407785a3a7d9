// One frame of the editor view: the terrain from straight above with its
// statues, the current mode's overlay, then the side panel.
#pragma once

void editor_draw();
