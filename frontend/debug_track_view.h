// A debug view of the loaded track's terrain until the scene drawing and the
// trackside cameras exist: the trackside view (view state 4) draws it from a
// fixed camera high over the middle of the field.
#pragma once
#include <cstdint>

// Draws the loaded terrain from the fixed camera into the current frame.
void draw_debug_track_view(int32_t width, int32_t height, float fov);
// Draws the loaded terrain from a camera at `eye` whose world-to-eye
// rotation has the rows `rows` (right, up, back), and leaves that view set
// (the modelview, the eye-space light of the lit programs, no fog) for
// drawing more into the scene.
void draw_track_from_camera(int32_t width, int32_t height, float fov, const float eye[3], const float rows[3][3]);
// 1 while a track is loaded.
int debug_track_loaded();
