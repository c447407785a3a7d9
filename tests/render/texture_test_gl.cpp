/*
 * Extends the recorded GL layer with entries that log each call and, for the two queries, answer
 * from the global texture_script. A test starts the recorder first, then fills the script, because
 * starting resets it.
 */
#include "tests/render/texture_test_gl.h"

#include "render/command_queue.h"

texture_gl_script texture_script;

void start_texture_recorder(gl_recorder& rec)
{
    texture_script = texture_gl_script{};
    start_recorded_layer(rec);
    gl.GetError = []() -> GLenum {
        recorder().calls.push_back({ "GetError", {}, {}, {} });
        if (texture_script.errors.empty())
            return GL_NO_ERROR;
        GLenum e = texture_script.errors.front();
        texture_script.errors.pop_front();
        return e;
    };
    gl.GetTexLevelParameteriv = [](GLenum target, GLint level, GLenum name, GLint* out) {
        recorder().calls.push_back(
            { "GetTexLevelParameteriv", { double(target), double(level), double(name) }, {}, {} });
        // Other names leave *out as the caller set it.
        if (name == GL_TEXTURE_COMPRESSED)
            *out = texture_script.compressed;
        else if (name == GL_TEXTURE_COMPRESSED_IMAGE_SIZE)
            *out = texture_script.compressed_size;
    };
    gl.TexParameterfv = [](GLenum target, GLenum name, const GLfloat* v) {
        recorder().calls.push_back({ "TexParameterfv", { double(target), double(name) }, { v[0], v[1], v[2], v[3] }, {} });
    };
    // Cleared last, so calls made while starting do not count.
    rec.clear();
}
