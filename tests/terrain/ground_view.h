// The tests' view of a track's ground on its own: loaded from the track's
// folder and drawn from a fixed camera, without riders, sky or objects.
#pragma once
#include <cmath>
#include <cstdio>

#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"

struct terrain_camera {
    float eye[3];  // feet
    float yaw;     // radians about y; 0 looks toward -z, growing toward +x
    float pitch;   // radians below the horizon
};

// Loads the terrain of a track folder named as the game data holds it,
// without '@' ("tracks/stock"), into an empty record, and keeps the name as
// the folder that saves go to. 1 when loaded, 0 (record empty) when not.
// 60 ft above the middle of the field, looking across it and down a little
// (terrain_overview_camera).
// look_from_camera sets the viewport, the projection and modelview of the
// camera, the terrain program's light (the track lighting's sun, in eye
// space) and the record's viewer for a view of width x height pixels.
// draw_terrain_view draws one frame: the background step, the ground
// texture pyramid's step, a clear to a sky colour, the terrain, and the GL
// queue played. Swapping is the caller's.
inline int load_terrain_view(terrain* t, const char* folder)
{
    char name[track_folder_bytes + 1];
    if (snprintf(name, sizeof name, "@%s", folder) >= (int)sizeof name) return 0;
    snprintf(track_folder, sizeof track_folder, "%s", folder);
    return load_terrain(t, name);
}

inline terrain_camera terrain_overview_camera(const terrain* t)
{
    return terrain_camera{{t->extent * 0.5f, t->max_height + 40.0f, t->extent * 0.5f}, 0.6f, 0.35f};
}

inline void look_from_camera(terrain* t, const terrain_camera& camera, int width, int height)
{
    const float cy = std::cos(camera.yaw), sy = std::sin(camera.yaw);
    const float cp = std::cos(camera.pitch), sp = std::sin(camera.pitch);
    // Rows of the world-to-eye rotation: pitch about x after yaw about y.
    const float r[3][3] = {{cy, 0, sy}, {sp * sy, cp, -sp * cy}, {-cp * sy, sp, cp * cy}};
    float m[16] = {};
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) m[col * 4 + row] = r[row][col];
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

inline void draw_terrain_view(terrain* t, const terrain_camera& camera, int width, int height)
{
    terrain_background_step(t);
    look_from_camera(t, camera, width, height);
    // The pyramid's step renders through its own viewport and matrices.
    terrain_update_textures(t);
    look_from_camera(t, camera, width, height);
    qzglClearColor(0.55f, 0.7f, 0.9f, 1.0f);
    qzglEnable(GL_DEPTH_TEST);
    qzglDepthMask(GL_TRUE);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    terrain_draw(t);
    qzglPlayQueue();
}
