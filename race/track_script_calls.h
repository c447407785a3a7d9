// What the race calls of the track script. The script host sits above the
// race (script/script_host.cpp) and defines both: the race tic runs the
// script's tic handler in its place in the tic's order, and the demo
// playback and the network client hand it the messages meant for it.
#pragma once
#include <cstdint>


// The track script's tic handler (script/script_host.cpp, which sits above
// the race and fills this step in).
void script_tic();
// A message for the track script's message handler, from the server or a
// demo being played (script/script_host.cpp fills this step in too).
void script_message(const char* text);
