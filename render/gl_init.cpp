/*
 * Reads the GL strings into the shared record, derives the version numbers from them and makes the
 * default textures. The dispatch table must already be filled, since each GL call here goes
 * through it. The version is parsed before the batch buffers are considered, because the major
 * number decides whether they are made.
 */
#include "render/gl_init.h"

#include "render/gl_dispatch.h"
#include "render/matrix_stack.h"
#include "render/vertex_batch.h"

#include <cstdio>

gl_info_record gl_info;
texture_id white_texture;
texture_id black_texture;
texture_id flat_normal_texture;

namespace {

const char* gl_string(GLenum name)
{
    const GLubyte* text = gl.GetString(name);
    return text ? reinterpret_cast<const char*>(text) : "NULL";
}

texture_id make_1x1_texture(uint8_t red, uint8_t green, uint8_t blue)
{
    const uint8_t texel[3] = { red, green, blue };
    GLuint name = 0;
    gl.GenTextures(1, &name);
    gl.BindTexture(GL_TEXTURE_2D, name);
    // Level 0 is the whole mip chain of a 1 x 1 image, so the texture is complete even with GL's
    // default mipmapped minifying filter.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return name;
}

} // namespace

void parse_gl_version(const char* text, int32_t* major, int32_t* minor, int32_t* es)
{
    int a = 0, b = 0;
    *major = 0;
    *minor = 0;
    *es = 0;
    if (!text)
        return;
    if (sscanf(text, "OpenGL ES %d.%d", &a, &b) == 2) {
        *major = a;
        *minor = b;
        *es = 1;
        return;
    }
    // "OpenGL ES 3" sets a before the match fails at the dot; without this reset it would be
    // reported as desktop 3.0.
    a = 0;
    b = 0;
    sscanf(text, "%d.%d", &a, &b);
    *major = a;
    *minor = b;
}

// 3.0 is too old and 3.1 is not; an unreadable version stays 0.0 and so counts as too old.
int gl_version_too_old(const gl_info_record& info)
{
    return info.major < 3 || (info.major == 3 && info.minor == 0);
}

int32_t gl_layer_starts;

void start_gl_layer()
{
    gl_layer_starts++;
    gl_info.vendor = gl_string(GL_VENDOR);
    gl_info.renderer = gl_string(GL_RENDERER);
    gl_info.version = gl_string(GL_VERSION);
    gl_info.extensions = gl_string(GL_EXTENSIONS);
    parse_gl_version(gl_info.version, &gl_info.major, &gl_info.minor, &gl_info.es);

    // Many uploads and read-backs have rows that are not a multiple of 4 bytes.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    if (gl_info.major > 2)
        create_batch_buffers();
    white_texture = make_1x1_texture(255, 255, 255);
    black_texture = make_1x1_texture(0, 0, 0);
    flat_normal_texture = make_1x1_texture(128, 128, 255);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    reset_matrix_stacks();
}
