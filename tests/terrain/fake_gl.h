// Just enough of a GL table for the decal buffers: names handed out, the
// array buffer binding, and every BufferData / BufferSubData call with the
// bytes it sent.
#pragma once
#include <cstring>
#include <vector>

#include "render/gl_dispatch.h"

struct buffer_call {
    GLuint buffer;
    bool sub;                    // BufferSubData
    GLintptr offset;
    GLsizeiptr size;
    std::vector<unsigned char> data; // empty when no data was given
};

struct fake_gl {
    static inline std::vector<buffer_call> calls;
    static inline GLuint next_name = 1;
    static inline GLuint bound = 0;
    static inline int deleted = 0;

    static void names(GLsizei n, GLuint* out)
    {
        for (GLsizei k = 0; k < n; k++) out[k] = next_name++;
    }
    static void bind_buffer(GLenum, GLuint b) { bound = b; }
    static void bind_vertex_array(GLuint) {}
    static void attribute_pointer(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*) {}
    static void enable_attribute(GLuint) {}
    static void remove(GLsizei n, const GLuint*) { deleted += n; }
    static void record(GLintptr offset, GLsizeiptr size, const void* data, bool sub)
    {
        buffer_call c{bound, sub, offset, size, {}};
        if (data) c.data.assign((const unsigned char*)data, (const unsigned char*)data + size);
        calls.push_back(c);
    }
    static void buffer_data(GLenum, GLsizeiptr size, const void* data, GLenum) { record(0, size, data, false); }
    static void buffer_sub_data(GLenum, GLintptr offset, GLsizeiptr size, const void* data)
    {
        record(offset, size, data, true);
    }

    // Puts the fake entries into the layer's table.
    static void install()
    {
        calls.clear();
        gl.GenBuffers = names;
        gl.GenVertexArrays = names;
        gl.BindBuffer = bind_buffer;
        gl.BindVertexArray = bind_vertex_array;
        gl.VertexAttribPointer = attribute_pointer;
        gl.EnableVertexAttribArray = enable_attribute;
        gl.DeleteBuffers = remove;
        gl.DeleteVertexArrays = remove;
        gl.BufferData = buffer_data;
        gl.BufferSubData = buffer_sub_data;
    }
};
