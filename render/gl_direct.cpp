/*
 * Forwards GL calls that are not queued to the loaded entry points, playing the command queue
 * first so that earlier queued work takes effect before them. Draws also insist on a shader
 * program and upload changed matrices. The generating and deleting calls keep a tally of live
 * object names, and deletions turn into no-ops once the context has closed. A fence carried from
 * one call to the next keeps the CPU from running far ahead of the GPU.
 */
#include "render/gl_direct.h"

#include "render/command_queue.h"
#include "render/gl_dispatch.h"
#include "render/gl_init.h"
#include "render/matrix_stack.h"
#include "render/shader_programs.h"
#include "platform/log.h"

#include <cstdio>
#include <cstdlib>

// Names generated less names deleted through these wrappers, by kind; a kind is back at 0 when all
// of its objects are gone.
gl_names_record gl_names_made;

namespace {

// GL ignores name 0 on deletion, so counting it would push the tally below the number of live
// objects.
int32_t nonzero_names(GLsizei n, const GLuint* names)
{
    int32_t count = 0;
    for (GLsizei i = 0; i < n; i++) count += names[i] != 0;
    return count;
}

} // namespace

// Does not return when program slot 0 is current: the message goes to the log and to stderr, and
// the process exits with status 1.
void require_program()
{
    if (current_program_slot() != 0)
        return;
    const char* text = "Error: Fixed shader used\n";
    log_printf("%s", text);
    fputs(text, stderr);
    exit(1);
}

void qzglDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    qzglPlayQueue();
    require_program();
    // Queued matrix operations take effect only when played, so an upload before qzglPlayQueue
    // would miss, for example, a translation queued just before this draw.
    upload_dirty_matrices();
    gl.DrawArrays(mode, first, count);
}

void qzglDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    qzglPlayQueue();
    require_program();
    upload_dirty_matrices();
    // With an element array buffer bound, GL takes indices as a byte offset into that buffer.
    gl.DrawElements(mode, count, type, indices);
}

void qzglBindBuffer(GLenum target, GLuint buffer)
{
    // Queued indexed draws must run while the buffers they were issued with are still bound.
    qzglPlayQueue();
    gl.BindBuffer(target, buffer);
}

void qzglBindFramebuffer(GLenum target, GLuint framebuffer)
{
    // Draws still queued belong to the framebuffer bound until now.
    qzglPlayQueue();
    gl.BindFramebuffer(target, framebuffer);
}

void qzglBindVertexArray(GLuint array)
{
    qzglPlayQueue();
    gl.BindVertexArray(array);
}

void qzglBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    // Queued draws must read the old contents before they are replaced. Null data allocates the
    // storage without filling it.
    qzglPlayQueue();
    gl.BufferData(target, size, data, usage);
}

void qzglBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    qzglPlayQueue();
    gl.BufferSubData(target, offset, size, data);
}

GLenum qzglCheckFramebufferStatus(GLenum target)
{
    qzglPlayQueue();
    return gl.CheckFramebufferStatus(target);
}

void qzglClear(GLbitfield mask)
{
    // A clear obeys the depth mask, which is itself a queued state, and must not wipe out draws
    // that come after it or miss those before it.
    qzglPlayQueue();
    gl.Clear(mask);
}

void qzglClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    qzglPlayQueue();
    gl.ClearColor(red, green, blue, alpha);
}

void qzglDepthRange(GLfloat near_value, GLfloat far_value)
{
    // Queued draws keep the old depth mapping.
    qzglPlayQueue();
    gl.DepthRangef(near_value, far_value);
}

void qzglDeleteBuffers(GLsizei n, const GLuint* buffers)
{
    // After the context closed its objects went with it.
    if (!gl.DeleteBuffers)
        return;
    qzglPlayQueue();
    gl.DeleteBuffers(n, buffers);
    // The tally assumes that each nonzero name is deleted once.
    gl_names_made.buffers -= nonzero_names(n, buffers);
}

void qzglDeleteFramebuffers(GLsizei n, const GLuint* framebuffers)
{
    // After the context closed its objects went with it.
    if (!gl.DeleteFramebuffers)
        return;
    qzglPlayQueue();
    gl.DeleteFramebuffers(n, framebuffers);
    gl_names_made.framebuffers -= nonzero_names(n, framebuffers);
}

void qzglDeleteTextures(GLsizei n, const GLuint* textures)
{
    // After the context closed its objects went with it.
    if (!gl.DeleteTextures)
        return;
    // A queued bind or draw may still use one of these textures, so it has to run while the name
    // exists.
    qzglPlayQueue();
    gl.DeleteTextures(n, textures);
    gl_names_made.textures -= nonzero_names(n, textures);
}

void qzglDeleteVertexArrays(GLsizei n, const GLuint* arrays)
{
    // After the context closed its objects went with it.
    if (!gl.DeleteVertexArrays)
        return;
    qzglPlayQueue();
    gl.DeleteVertexArrays(n, arrays);
    gl_names_made.vertex_arrays -= nonzero_names(n, arrays);
}

void qzglEnableVertexAttribArray(GLuint index)
{
    qzglPlayQueue();
    gl.EnableVertexAttribArray(index);
}

void qzglFinish()
{
    qzglPlayQueue();
    gl.Finish();
}

// Waits for the fence left by the previous call, then leaves a new one. Called once a frame, it
// lets the CPU get about one frame ahead. The first call has nothing to wait for.
void qzglWaitForFrameBefore()
{
    static GLsync previous;
    static int32_t previous_start;
    qzglPlayQueue();
    // A fence of a context that is gone means nothing now.
    if (previous && previous_start == gl_layer_starts) {
        // The wait lasts at most one second (the timeout is in nanoseconds), and its result is
        // ignored, so a stalled GPU delays the frame without stopping the program. The flush bit
        // makes sure the fence itself gets submitted.
        gl.ClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
        gl.DeleteSync(previous);
    }
    // Set after the queue is played, so the fence also covers this frame's queued commands. The
    // start number ties it to the current context.
    previous = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    previous_start = gl_layer_starts;
}

void qzglFlush()
{
    qzglPlayQueue();
    gl.Flush();
}

void qzglFramebufferTexture2D(GLenum target, GLenum attachment, GLenum texture_target, GLuint texture, GLint level)
{
    // Queued draws must land in the old attachment before it is swapped.
    qzglPlayQueue();
    gl.FramebufferTexture2D(target, attachment, texture_target, texture, level);
}

void qzglGenBuffers(GLsizei n, GLuint* buffers)
{
    qzglPlayQueue();
    gl.GenBuffers(n, buffers);
    gl_names_made.buffers += nonzero_names(n, buffers);
}

void qzglGenerateMipmap(GLenum target)
{
    // Texture binds are queued, so the texture meant here is bound only once the queue has been
    // played. The same holds for the other calls that act on the bound texture.
    qzglPlayQueue();
    gl.GenerateMipmap(target);
}

void qzglGenFramebuffers(GLsizei n, GLuint* framebuffers)
{
    qzglPlayQueue();
    gl.GenFramebuffers(n, framebuffers);
    gl_names_made.framebuffers += nonzero_names(n, framebuffers);
}

void qzglGenTextures(GLsizei n, GLuint* textures)
{
    qzglPlayQueue();
    gl.GenTextures(n, textures);
    gl_names_made.textures += nonzero_names(n, textures);
}

void qzglGenVertexArrays(GLsizei n, GLuint* arrays)
{
    qzglPlayQueue();
    gl.GenVertexArrays(n, arrays);
    gl_names_made.vertex_arrays += nonzero_names(n, arrays);
}

GLenum qzglGetError()
{
    // Playing first lets errors raised by queued commands show up here.
    qzglPlayQueue();
    return gl.GetError();
}

void qzglGetTexLevelParameteriv(GLenum target, GLint level, GLenum name, GLint* params)
{
    qzglPlayQueue();
    gl.GetTexLevelParameteriv(target, level, name, params);
}

void qzglPixelStorei(GLenum name, GLint param)
{
    qzglPlayQueue();
    gl.PixelStorei(name, param);
}

void qzglReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    // The pixels read back include draws that were still queued.
    qzglPlayQueue();
    gl.ReadPixels(x, y, width, height, format, type, pixels);
}

void qzglTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint border,
                    GLenum format, GLenum type, const void* pixels)
{
    qzglPlayQueue();
    gl.TexImage2D(target, level, internal_format, width, height, border, format, type, pixels);
}

void qzglTexParameterf(GLenum target, GLenum name, GLfloat param)
{
    qzglPlayQueue();
    gl.TexParameterf(target, name, param);
}

void qzglTexParameterfv(GLenum target, GLenum name, const GLfloat* params)
{
    qzglPlayQueue();
    gl.TexParameterfv(target, name, params);
}

void qzglTexParameteri(GLenum target, GLenum name, GLint param)
{
    qzglPlayQueue();
    gl.TexParameteri(target, name, param);
}

void qzglTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                       GLenum type, const void* pixels)
{
    qzglPlayQueue();
    gl.TexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

void qzglVertexAttrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w)
{
    // This constant serves draws whose attribute array is disabled; queued ones must still see the
    // old value.
    qzglPlayQueue();
    gl.VertexAttrib4f(index, x, y, z, w);
}

void qzglVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                             const void* pointer)
{
    qzglPlayQueue();
    // GL records the buffer bound to GL_ARRAY_BUFFER at this moment, so that buffer must be bound
    // before the call, and pointer is then an offset into it.
    gl.VertexAttribPointer(index, size, type, normalized, stride, pointer);
}

void qzglViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // Queued draws keep the old viewport.
    qzglPlayQueue();
    gl.Viewport(x, y, width, height);
}
