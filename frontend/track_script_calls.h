// What the frame calls of the track script. The script host sits above the
// front end (script/script_host.cpp) and defines it.
#pragma once

// The track script's frame handler, once per drawn view.
void script_frame();
