// The recording GL table set up for the texture tests: error answers and
// compressed-level answers can be scripted, and border colours and sub-image
// uploads are recorded with their values.
#pragma once
#include "tests/render/gl_recorder.h"

#include <deque>

struct texture_gl_script {
    std::deque<GLenum> errors;     // what GetError answers, in turn; then GL_NO_ERROR
    GLint compressed = 0;          // GL_TEXTURE_COMPRESSED of every level
    GLint compressed_size = 0;     // GL_TEXTURE_COMPRESSED_IMAGE_SIZE of every level
};

extern texture_gl_script texture_script;

// Starts the recorded layer and installs the scripted entries. The
// recorder's calls are cleared.
void start_texture_recorder(gl_recorder& rec);
