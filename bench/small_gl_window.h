// Benchmarks that load textures need a GL context: a small window on SDL's
// offscreen driver with the shader programs built.
#pragma once
#include <cstdlib>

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
