// A small real GL context with the shader programs, for tests whose code
// loads textures or sets uniforms.
#pragma once
#include "render/model.h"
#include "render/texture_registry.h"
#include "tests/render/real_context.h"

struct gl_context {
    display* d = nullptr;

    // Call through ASSERT_NO_FATAL_FAILURE.
    void open()
    {
        ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor race test", 16, gl_profile_core));
        ASSERT_EQ(qzglCreatePrograms(), 1);
    }
    ~gl_context()
    {
        if (!d) return;
        qzglPlayQueue();
        purge_textures(1);
        release_models(1);
        delete_programs();
        end_frame(d);
        close_gl_display(d);
    }
};
