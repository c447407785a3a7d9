// The one table through which the program calls OpenGL. Nothing outside it
// calls a GL function by its own name: the table is filled by name at run
// time, and tests can put a recording table in its place to see exactly which
// calls were made.
#pragma once
#include "render/gl_types.h"

// Every entry point the layer uses, GL 1.1 ones included: X(type, name).
// The name is the GL function's name without its "gl" prefix.
#define QZGL_ENTRY_POINTS(X)                                          \
    X(PFNGLDRAWRANGEELEMENTSPROC, DrawRangeElements)                  \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                          \
    X(PFNGLATTACHSHADERPROC, AttachShader)                            \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                      \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)        \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                          \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                          \
    X(PFNGLCREATESHADERPROC, CreateShader)                            \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                          \
    X(PFNGLDELETESHADERPROC, DeleteShader)                            \
    X(PFNGLDETACHSHADERPROC, DetachShader)                            \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)            \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                        \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                      \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                    \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                              \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                            \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                  \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                              \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                            \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                  \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                  \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                    \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                    \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                      \
    X(PFNGLBUFFERDATAPROC, BufferData)                                \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                          \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                          \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)    \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)      \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                      \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                        \
    X(PFNGLFENCESYNCPROC, FenceSync)                                  \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                        \
    X(PFNGLDELETESYNCPROC, DeleteSync)                                \
    X(PFNGLDEPTHRANGEFPROC, DepthRangef)                              \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)              \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                              \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                  \
    X(PFNGLCLEARPROC, Clear)                                          \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                        \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                  \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                  \
    X(PFNGLDISABLEPROC, Disable)                                      \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                            \
    X(PFNGLENABLEPROC, Enable)                                        \
    X(PFNGLFINISHPROC, Finish)                                        \
    X(PFNGLFLUSHPROC, Flush)                                          \
    X(PFNGLGENTEXTURESPROC, GenTextures)                              \
    X(PFNGLGETERRORPROC, GetError)                                    \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                              \
    X(PFNGLGETSTRINGPROC, GetString)                                  \
    X(PFNGLGETTEXLEVELPARAMETERIVPROC, GetTexLevelParameteriv)        \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                              \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                \
    X(PFNGLTEXPARAMETERFPROC, TexParameterf)                          \
    X(PFNGLTEXPARAMETERFVPROC, TexParameterfv)                        \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                          \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                          \
    X(PFNGLVIEWPORTPROC, Viewport)

struct gl_dispatch {
#define QZGL_DECLARE_ENTRY(type, name) type name;
    QZGL_ENTRY_POINTS(QZGL_DECLARE_ENTRY)
#undef QZGL_DECLARE_ENTRY
};

// The table in use: gl.DrawArrays(...). Empty until load_gl_entry_points
// (or a test) fills it.
extern gl_dispatch gl;

// Looks every entry point up by its GL name ("glDrawArrays") through `lookup`
// and fills `gl`. A name the driver does not give is logged as
// "Error: Missing GL entry point %s\n"; the result is 1 when every entry point
// was found, else 0 (and the table must not be used).
int load_gl_entry_points(void* (*lookup)(void* context, const char* name), void* context);
