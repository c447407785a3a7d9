// Evaluates arbitrary input as a track script with the prelude and the qz
// natives registered over a small race (two statues and two billboards of
// the track's own, one of each added by the script), then calls its three
// handlers, with the host's bounds cut down so that a script that loops or
// grows without end costs little: every run must come back, with the heap
// released and nothing of the script left behind.
#include "fuzz/silent_gl.h"
#include "race/billboards.h"
#include "race/statues.h"
#include "render/texture_registry.h"
#include "script/pose_sequences.h"
#include "script/script_engine.h"
#include "script/script_host.h"
#include "script/script_natives.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16) return 0;
    start_silent_gl();
    std::string source((const char*)data, size);

    statue_marks.script_base = 0;
    billboard_marks.script_base = 0;
    create_statue(1, 0, 1, 4, nullptr, nullptr, nullptr);
    create_statue(2, 0, 2, 4, nullptr, nullptr, nullptr);
    create_billboard(1, 1, 1, 2, 1, nullptr);
    create_billboard(2, 1, 2, 2, 1, nullptr);

    script_context* context = script_context_create();
    if (!context) return 0;
    script_set_memory_limit(context, 8u << 20);
    context->time_limit_ms = 50;
    register_script_natives(context);
    duk_pop(context->heap);
    script_loading = 1;
    script_eval(context, script_prelude);
    script_eval(context, source.c_str());
    script_loading = 0;
    const char* tics[] = {"300", nullptr};
    const char* message[] = {"7 hello", nullptr};
    script_call(context, "qz.tic_handler_", tics);
    script_call(context, "qz.frame_handler_", tics);
    script_call(context, "qz.script_message_handler_", message);
    script_context_destroy(context);

    pose_sequences_free();
    free_statues();
    free_billboards();
    purge_textures(1);
    qzglPlayQueue();
    return 0;
}
