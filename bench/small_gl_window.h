// Benchmarks that load textures need a GL context: a small window on SDL's
// offscreen driver with the shader programs built.
#pragma once
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "platform/display.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"

inline bool open_small_gl_window(const char* title)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    request_gl_version(3, 2, gl_profile_core);
    display* d = open_gl_display(title, 64, 64, 32, 0, 16, 0, 0);
    return d && qzglInit(d) && qzglCreatePrograms();
}

// The window, opened by the first benchmark that asks for it; a benchmark
// that gets none is skipped with "no GL context" and returns.
inline bool small_gl_window_or_skip(benchmark::State& state, const char* title)
{
    static const bool ready = open_small_gl_window(title);
    if (!ready)
        state.SkipWithError("no GL context");
    return ready;
}
