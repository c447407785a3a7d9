// A real GL context on the offscreen driver with the GL layer set up on it,
// shared by the tests that read back what they draw. Call the helpers through
// ASSERT_NO_FATAL_FAILURE so a failed open ends the test's set-up.
#pragma once
#include "platform/display.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"

#include <gtest/gtest.h>

// Opens a size x size window of the given profile, sets the GL layer up on it
// and begins a frame.
inline void open_real_context(display** d, const char* title, int size, int32_t profile)
{
    request_gl_version(3, 1, profile);
    *d = open_gl_display(title, size, size, 32, 0, 16, 0, 0);
    ASSERT_NE(*d, nullptr);
    ASSERT_EQ(qzglInit(*d), 1);
    // A core context has no extensions string: reading it left an error.
    while (qzglGetError() != GL_NO_ERROR) {
    }
    ASSERT_NE(begin_frame(*d), nullptr);
}

// Builds the programs and clears to black for unlit, fogless drawing in window
// pixels with the origin bottom left, on texture unit 0.
inline void start_flat_drawing(int size)
{
    ASSERT_EQ(qzglCreatePrograms(), 1);
    qzglViewport(0, 0, size, size);
    qzglClearColor(0, 0, 0, 1);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qzglUseProgram(slot_unlit);
    const float no_fog[3] = { 0, 0, 0 };
    qzglSetFogColor(no_fog);
    qzglSetFogDensity(0);
    qzglMatrixMode(GL_PROJECTION);
    qzglLoadIdentity();
    qzglOrtho(0, size, 0, size, -1, 1);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
    qzglActiveTexture(GL_TEXTURE0);
}
