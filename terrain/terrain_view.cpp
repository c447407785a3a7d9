/*
 * Loads a track's terrain and draws it from a camera the caller supplies, turning yaw and pitch
 * into GL matrices, the terrain program's light and the record's viewer. A frame keeps a fixed
 * order: background step, camera, ground textures, camera again, clear, terrain, queue. Loading
 * comes first, since the overview camera and the drawing read the record it fills.
 */
#include "terrain/terrain_view.h"

#include <cmath>
#include <cstdio>

#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"

int load_terrain_view(terrain* t, const char* folder)
{
    char name[track_folder_bytes + 1];
    // snprintf returns the length it wanted to write, so a folder too long to take the '@' is
    // refused here, before track_folder changes.
    if (snprintf(name, sizeof name, "@%s", folder) >= (int)sizeof name) return 0;
    snprintf(track_folder, sizeof track_folder, "%s", folder);
    return load_terrain(t, name);
}

terrain_camera terrain_overview_camera(const terrain* t)
{
    return terrain_camera{{t->extent * 0.5f, t->max_height + 40.0f, t->extent * 0.5f}, 0.6f, 0.35f};
}

void look_from_camera(terrain* t, const terrain_camera& camera, int width, int height)
{
    const float cy = std::cos(camera.yaw), sy = std::sin(camera.yaw);
    const float cp = std::cos(camera.pitch), sp = std::sin(camera.pitch);
    // Rows of the world-to-eye rotation: pitch about x after yaw about y.
    const float r[3][3] = {{cy, 0, sy}, {sp * sy, cp, -sp * cy}, {-cp * sy, sp, cp * cy}};
    float m[16] = {};
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) m[col * 4 + row] = r[row][col];
        // The translation is minus the rotated eye, so the eye itself lands on the origin of eye
        // space.
        m[12 + row] = -(r[row][0] * camera.eye[0] + r[row][1] * camera.eye[1] + r[row][2] * camera.eye[2]);
    }
    m[15] = 1;
    const double near_plane = 1.0, far_plane = 4000.0, aspect = (double)width / (height > 0 ? height : 1);
    qzglViewport(0, 0, width, height);
    qzglMatrixMode(GL_PROJECTION);
    qzglLoadIdentity();
    qzglFrustum(-0.6 * aspect * near_plane, 0.6 * aspect * near_plane, -0.6 * near_plane, 0.6 * near_plane,
                near_plane, far_plane);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadMatrixf(m);

    float light[3], length = 0;
    for (int row = 0; row < 3; row++) {
        light[row] = r[row][0] * lighting.sun[0] + r[row][1] * lighting.sun[1] + r[row][2] * lighting.sun[2];
        length += light[row] * light[row];
    }
    length = std::sqrt(length);
    // A sun of zero length stays zero instead of being divided by zero.
    if (length > 0)
        for (float& v : light) v /= length;
    qzglUseProgram(slot_terrain);
    qzglSetLightPosition(light);
    qzglUseProgram(slot_unlit);
    for (int k = 0; k < 3; k++) {
        t->viewer_position[k] = camera.eye[k];
        t->viewer_direction[k] = -r[2][k];  // the camera looks down its -z
    }
}

void draw_terrain_view(terrain* t, const terrain_camera& camera, int width, int height)
{
    terrain_background_step(t);
    // Puts this frame's viewer in the record before the ground textures are updated.
    look_from_camera(t, camera, width, height);
    // The pyramid's step renders through its own viewport and matrices.
    terrain_update_textures(t);
    look_from_camera(t, camera, width, height);
    qzglClearColor(0.55f, 0.7f, 0.9f, 1.0f);
    qzglEnable(GL_DEPTH_TEST);
    // glClear leaves the depth buffer alone while depth writes are off, so they are turned on
    // first.
    qzglDepthMask(GL_TRUE);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    terrain_draw(t);
    qzglPlayQueue();
}
