// GL types, constants and entry-point signatures for the layer. Only the
// core-profile header is used (no GL library is linked); the few constants of
// the fixed-function interface that the layer still speaks are added here.
#pragma once
#include <GL/glcorearb.h>

#ifndef GL_MODELVIEW
#define GL_MODELVIEW 0x1700
#endif
#ifndef GL_PROJECTION
#define GL_PROJECTION 0x1701
#endif
#ifndef GL_QUADS
#define GL_QUADS 0x0007
#endif
#ifndef GL_QUAD_STRIP
#define GL_QUAD_STRIP 0x0008
#endif
#ifndef GL_POLYGON
#define GL_POLYGON 0x0009
#endif
