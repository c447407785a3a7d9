// The track script host: loading and unloading the script, the race seed, and the frame, tic and message handlers.
#include "script/script_host.h"

#include <cstdio>
#include <cstring>

#include "bike/race_shared.h"
#include "core/alloc.h"
#include "core/console.h"
#include "core/digest.h"
#include "core/vfs.h"
#include "platform/log.h"
#include "frontend/track_script_calls.h"
#include "race/track_script_calls.h"
#include "race/race_state.h"
#include "race/track_load_steps.h"
#include "script/pose_sequences.h"
#include "script/script_engine.h"
#include "script/script_natives.h"

// Drives a track script from load to unload. script_load creates the engine context, registers the
// natives, evaluates the prelude and then the track's source, and leaves the context in
// script_current. From then on script_frame, script_tic and script_message each prepare one text
// argument for run_handler, which calls into that context unless it is absent or stopped. Errors
// go to the console through print_script_error. script_unload frees the context and clears
// script_current, after which the handlers do nothing.
script_context* script_current = nullptr;
int32_t script_loading = 0;
uint16_t script_seed = 0;

// A failing handler fails again every tic: its first error is shown once per
// loaded script, and a stop once.
static int32_t handler_error_shown = 0;

uint16_t script_race_seed(int32_t gate_drop_tic)
{
    char text[64];
    snprintf(text, sizeof text, "Gone in %d tics!", (int)gate_drop_tic);
    ripemd160_context digest;
    ripemd160_init(&digest);
    ripemd160_update(&digest, text, (uint32_t)strlen(text));
    ripemd160_final(&digest);
    uint16_t seed = 0;
    for (int i = 0; i < 20; i += 2) seed ^= (uint16_t)(digest.digest[i] | digest.digest[i + 1] << 8);
    return seed;
}

void print_script_error(const script_context* context)
{
    if (!context || !context->error[0]) return;
    char line[1024];
    // The cut at 900 characters keeps the whole line, its newline included, inside the 1024 bytes.
    snprintf(line, sizeof line, "javascript error: %.900s\n", context->error);
    console_print(line);
}

int script_load(const char* name)
{
    if (script_current) script_unload();
    char* text = file_to_string(name);
    if (!text) return 0;
    script_context* context = script_context_create();
    if (!context) {
        checked_free(text);
        return 0;
    }
    // Must be 1 before either evaluation: add_statue and add_billboard refuse while it is 0.
    script_loading = 1;
    handler_error_shown = 0;
    script_seed = script_race_seed(race.gate_drop_tic);
    register_script_natives(context);
    duk_pop(context->heap); // the namespace object
    pose_sequences_reset();
    context->time_limit_ms = script_load_time_limit_ms;
    if (!script_eval(context, script_prelude)) print_script_error(context);
    script_current = context;
    // A prelude that was stopped leaves a context that must not be entered again, so the track's
    // source is skipped.
    if (!context->stopped && !script_eval(context, text)) print_script_error(context);
    context->time_limit_ms = script_handler_time_limit_ms;
    checked_free(text);
    script_loading = 0;
    return 1;
}

void script_unload()
{
    pose_sequences_free();
    if (!script_current) return;
    script_context_destroy(script_current);
    script_current = nullptr;
}

int32_t script_time_tics()
{
    // Subtracted in 64 bits so the difference cannot overflow; tic 100 with a delay of 150 gives
    // -50, answered as 0.
    int64_t tics = (int64_t)race.current_tic - race_status.playback_delay;
    return tics > 0 ? (int32_t)tics : 0;
}

static void run_handler(const char* path, const char* argument)
{
    if (!script_current || script_current->stopped) return;
    const char* arguments[] = {argument, nullptr};
    script_call(script_current, path, arguments);
    // Needs no shown-once flag: the test at the top keeps a stopped script from getting here
    // again.
    if (script_current->stopped) {
        print_script_error(script_current);
        return;
    }
    if (script_current->error[0] && !handler_error_shown) {
        handler_error_shown = 1;
        print_script_error(script_current);
    }
}

void script_frame()
{
    char tics[16];
    snprintf(tics, sizeof tics, "%d", (int)script_time_tics());
    run_handler("qz.frame_handler_", tics);
}

void script_tic()
{
    char tics[16];
    snprintf(tics, sizeof tics, "%d", (int)script_time_tics());
    run_handler("qz.tic_handler_", tics);
}

void script_message(const char* text)
{
    run_handler("qz.script_message_handler_", text ? text : "");
}
