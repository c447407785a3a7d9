// The natives of the `qz` namespace: thin adapters through which a track
// script reads the race, the riders, the terrain and the view camera, moves
// and recolours its statues and billboards, poses statues, draws into
// animated textures, drives its sounds and sends script messages. Index
// arguments are converted explicitly (script_index): a bad index never
// raises a script error, it only gets 0, -1, "" or zeros back. Names of
// files a script asks for must be '@' names that stay inside the game
// folders; others load nothing.
#pragma once
#include <cstdint>

#include "script/script_engine.h"

enum { SCRIPT_NATIVE_COUNT = 62 };

// The binding table in binding order, each ended by a NULL name.
extern const char* const script_native_names[SCRIPT_NATIVE_COUNT + 1];
extern const script_native script_native_functions[SCRIPT_NATIVE_COUNT + 1];
extern const int script_native_counts[SCRIPT_NATIVE_COUNT + 1];

// Registers the table as the global `qz`, leaving the namespace object on
// the value stack.
void register_script_natives(script_context* context);

// A script number as an index: truncated toward zero; NaN and numbers
// outside the int range become INT32_MIN, which every index test rejects.
int32_t script_index(double value);

// A file name from a script, when it may be loaded: an '@' name (after an
// optional leading '!') that stays inside the game folders; NULL (logged)
// otherwise, and for "".
const char* script_file_name(const char* name);
