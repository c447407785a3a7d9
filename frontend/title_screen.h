// The projection the overlays are drawn in, and the title screen: the title
// picture over the whole view with an optional message and the build text.
// The loading screen draws it behind its messages and the frame loop shows
// it while no track is loaded.
#pragma once
#include "render/gl_init.h"

// The build text shown on the title screen and logged at start.
extern const char* const build_string;

// Viewport (0, 0, w, h) and a perspective whose field of view `fov`
// (degrees) is the horizontal angle of a 4:3 frame; stores the half-extents
// of the plane z = -1 for the overlays.
void set_perspective(int32_t width, int32_t height, float fov);

// A white textured quad, texture (0, 0) at (x0, y0) and (1, 1) at (x1, y1),
// on the unlit program with blending off; texture 0 bound afterwards.
void draw_textured_rect(texture_id texture, float x0, float y0, float x1, float y1);

// The title picture (2:1, cropped to cover the view), or the game's name on
// black when the picture is missing; the message, when not empty, from the
// top line down (its own lines, and long ones broken to fit the width); the
// build text at the lower right.
void draw_title_screen(const char* message);
