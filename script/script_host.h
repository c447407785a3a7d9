// The track script host: at most one track script is loaded at a time. It
// gets the `qz` namespace with the natives (script/script_natives.h) and the
// built-in prelude, which turns the host's tic counts into seconds and calls
// the handlers a track script defines: qz.frame_handler once per drawn scene,
// qz.tic_handler once per race tic, qz.script_message_handler per script
// message. The script's top-level code runs once at load, while it may still
// add statues and billboards. Each run is bounded in time and the heap in
// memory (script/script_engine.h); a script stopped for running too long
// stays loaded but is never entered again.
#pragma once
#include <cstdint>

struct script_context;

// The loaded script's context, or NULL.
extern script_context* script_current;
// 1 while script_load runs the prelude and the script's top level.
extern int32_t script_loading;
// The race seed of the loaded script (the same on every client of a race).
extern uint16_t script_seed;

// Time budgets: the prelude and the top level together, and each handler.
const int32_t script_load_time_limit_ms = 2000;
const int32_t script_handler_time_limit_ms = 500;

// The 16-bit seed of a race whose gate drops at `gate_drop_tic`: the
// RIPEMD-160 digest of "Gone in %d tics!" folded by XOR of its ten 16-bit
// little-endian words.
uint16_t script_race_seed(int32_t gate_drop_tic);

// Loads and starts the script file (an '@' name); 1 when it was started,
// even with errors in it, 0 when the file could not be read or the engine
// not created. Replaces a script still loaded.
int script_load(const char* name);
// Frees the pose sequences and the context; nothing without a script.
void script_unload();
// The frame handler (once per drawn scene), the tic handler (at the start
// of every race tic) and the message handler (a script message from the
// server or a demo). Nothing without a script.
void script_frame();
void script_tic();
void script_message(const char* text);

// "javascript error: ..." as a console line when the context has an error.
void print_script_error(const script_context* context);

// The time the frame and tic handlers are given: the current tic less the
// playback delay, never negative.
int32_t script_time_tics();

// The built-in prelude's source.
extern const char script_prelude[];
