// GL calls that cannot wait in the queue. Each plays the command queue first
// and then makes the GL call of the same name, so it sees every state change
// queued before it.
#pragma once
#include "render/gl_types.h"

#include <cstdint>

// The names made through the calls below and not yet deleted through them,
// by kind, since the layer last forgot a context: a figure that climbs from
// one race to the next is a GL object something lost.
struct gl_names_record {
    int32_t textures, buffers, vertex_arrays, framebuffers;
};
extern gl_names_record gl_names_made;

// Ends the process with "Error: Fixed shader used\n" when no program is
// current: nothing can be drawn without one.
void require_program();

// Draws from the caller's own vertex arrays with the current program and
// matrices.
void qzglDrawArrays(GLenum mode, GLint first, GLsizei count);
void qzglDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);

void qzglBindBuffer(GLenum target, GLuint buffer);
void qzglBindFramebuffer(GLenum target, GLuint framebuffer);
void qzglBindVertexArray(GLuint array);
void qzglBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
void qzglBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
GLenum qzglCheckFramebufferStatus(GLenum target);
void qzglClear(GLbitfield mask);
void qzglClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void qzglDepthRange(GLfloat near_value, GLfloat far_value);
void qzglDeleteBuffers(GLsizei n, const GLuint* buffers);
void qzglDeleteFramebuffers(GLsizei n, const GLuint* framebuffers);
void qzglDeleteTextures(GLsizei n, const GLuint* textures);
void qzglDeleteVertexArrays(GLsizei n, const GLuint* arrays);
void qzglEnableVertexAttribArray(GLuint index);
void qzglFinish();
// Called once a frame after its swap: waits until the GL work of the frame
// before it is done, so that the driver never holds more than one frame's
// commands and copies waiting to be drawn however fast frames are issued.
void qzglWaitForFrameBefore();
void qzglFlush();
void qzglFramebufferTexture2D(GLenum target, GLenum attachment, GLenum texture_target, GLuint texture, GLint level);
void qzglGenBuffers(GLsizei n, GLuint* buffers);
void qzglGenerateMipmap(GLenum target);
void qzglGenFramebuffers(GLsizei n, GLuint* framebuffers);
void qzglGenTextures(GLsizei n, GLuint* textures);
void qzglGenVertexArrays(GLsizei n, GLuint* arrays);
GLenum qzglGetError();
void qzglGetTexLevelParameteriv(GLenum target, GLint level, GLenum name, GLint* params);
void qzglPixelStorei(GLenum name, GLint param);
void qzglReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);
void qzglTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height, GLint border,
                    GLenum format, GLenum type, const void* pixels);
void qzglTexParameterf(GLenum target, GLenum name, GLfloat param);
void qzglTexParameterfv(GLenum target, GLenum name, const GLfloat* params);
void qzglTexParameteri(GLenum target, GLenum name, GLint param);
void qzglTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                       GLenum type, const void* pixels);
void qzglVertexAttrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
void qzglVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                             const void* pointer);
void qzglViewport(GLint x, GLint y, GLsizei width, GLsizei height);
