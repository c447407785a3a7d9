// A GL table that does nothing, for fuzz targets whose readers upload what
// they read: every entry returns zero, and the Gen entries hand out fresh
// names so that uploads go their normal way.
#pragma once
#include "render/command_queue.h"
#include "render/gl_dispatch.h"
#include "render/gl_init.h"

#include <cstring>

template <typename F> struct silent_gl_entry;
template <typename R, typename... A> struct silent_gl_entry<R (*)(A...)> {
    static R call(A...) { return R(); }
};

inline void silent_gl_names(GLsizei n, GLuint* names)
{
    static GLuint next = 1;
    for (GLsizei i = 0; i < n; i++)
        names[i] = next++;
}

// Installs the table and starts the layer over it, once per process.
inline void start_silent_gl()
{
    static bool started = false;
    if (started)
        return;
    started = true;
#define SILENT_GL_ENTRY(type, entry_name) gl.entry_name = &silent_gl_entry<type>::call;
    QZGL_ENTRY_POINTS(SILENT_GL_ENTRY)
#undef SILENT_GL_ENTRY
    gl.GenTextures = silent_gl_names;
    gl.GenBuffers = silent_gl_names;
    gl.GenVertexArrays = silent_gl_names;
    gl.GenFramebuffers = silent_gl_names;
    gl.GetString = [](GLenum) -> const GLubyte* { return reinterpret_cast<const GLubyte*>(""); };
    gl.GetIntegerv = [](GLenum name, GLint* value) { *value = name == GL_MAX_TEXTURE_SIZE ? 4096 : 0; };
    start_gl_layer();
    qzglPlayQueue();
}
