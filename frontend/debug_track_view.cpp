#include "frontend/debug_track_view.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "frontend/title_screen.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_record.h"

int debug_track_loaded()
{
    return track_folder[0] != 0;
}

// Sets the modelview of the camera, the light in eye space and the
// terrain's viewer.
static void look_from(terrain* t, const float eye[3], const float r[3][3])
{
    float m[16] = {};
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) m[col * 4 + row] = r[row][col];
        m[12 + row] = -(r[row][0] * eye[0] + r[row][1] * eye[1] + r[row][2] * eye[2]);
    }
    m[15] = 1;
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadMatrixf(m);
    float light[3];
    for (int row = 0; row < 3; row++)
        light[row] = r[row][0] * lighting.sun[0] + r[row][1] * lighting.sun[1] + r[row][2] * lighting.sun[2];
    // No fog until the scene drawing gives the track's.
    const float none[3] = {0, 0, 0};
    for (int32_t slot : {slot_unlit, slot_terrain, slot_norm_spec_lit, slot_norm_env}) {
        qzglUseProgram(slot);
        qzglSetFogColor(none);
        qzglSetFogDensity(0);
    }
    for (int32_t slot : {slot_norm_spec_lit, slot_norm_env}) {
        qzglUseProgram(slot);
        qzglSetLightPosition(light);
    }
    qzglUseProgram(slot_terrain);
    qzglSetLightPosition(light);
    qzglUseProgram(slot_unlit);
    for (int k = 0; k < 3; k++) {
        t->viewer_position[k] = eye[k];
        t->viewer_direction[k] = -r[2][k];
    }
}

void draw_track_from_camera(int32_t width, int32_t height, float fov, const float eye[3], const float rows[3][3])
{
    if (!debug_track_loaded())
        return;
    terrain* t = &track_terrain;
    set_perspective(width, height, fov);
    look_from(t, eye, rows);
    terrain_update_textures(t);
    // The texture update draws into its own targets: set the view again.
    set_perspective(width, height, fov);
    look_from(t, eye, rows);
    qzglClearColor(0.55f, 0.7f, 0.9f, 1.0f);
    qzglEnable(GL_DEPTH_TEST);
    qzglDepthMask(GL_TRUE);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    terrain_draw(t);
}

// The fixed camera: over the middle of the field, turned by `yaw` about the
// vertical and pitched down by `pitch`.
void draw_debug_track_view(int32_t width, int32_t height, float fov)
{
    if (!debug_track_loaded())
        return;
    const terrain* t = &track_terrain;
    const float yaw = 0.6f, pitch = 0.35f;
    const float eye[3] = {t->extent * 0.5f, t->max_height + 40.0f, t->extent * 0.5f};
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // Rows of the world-to-eye rotation Rx(pitch) Ry(yaw).
    const float r[3][3] = {{cy, 0, sy}, {sp * sy, cp, -sp * cy}, {-cp * sy, sp, cp * cy}};
    draw_track_from_camera(width, height, fov, eye, r);
    qzglDisable(GL_DEPTH_TEST);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
}
