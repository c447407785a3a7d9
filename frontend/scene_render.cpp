#include "frontend/scene_render.h"

#include <algorithm>
#include <cmath>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "bike/rider_draw.h"
#include "bike/rider_slot.h"
#include "frontend/billboard_sort.h"
#include "frontend/track_script_calls.h"
#include "frontend/position_log.h"
#include "frontend/robot_lines_draw.h"
#include "frontend/lens_flares.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/program_options.h"
#include "frontend/scene_flaggers.h"
#include "frontend/settings.h"
#include "frontend/title_screen.h"
#include "frontend/widgets.h"
#include "race/billboards.h"
#include "race/lighting.h"
#include "race/race_state.h"
#include "race/statues.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/model_draw.h"
#include "render/shader_programs.h"
#include "render/texture_animation.h"
#include "render/vertex_batch.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"

sound_listener& view_camera = listener_view;

namespace {

// The --fugly background, in place of the sky.
const float plain_background[4] = {50 / 255.0f, 153 / 255.0f, 204 / 255.0f, 0};
// Below the horizon beyond the terrain, on a track without haze.
const float void_grey[3] = {0.5f, 0.5f, 0.5f};

struct sky_face {
    texture_id* texture;
    float corners[4][3];
};

// Faces of a cube of half-size 1 around the eye (no floor: the ground
// covers it), each wound to face inward.
const sky_face sky_faces[5] = {
    {&track_sky.sky_n, {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}}},
    {&track_sky.sky_e, {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}}},
    {&track_sky.sky_s, {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}}},
    {&track_sky.sky_w, {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}}},
    {&track_sky.sky_u, {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}}},
};
// Just inside the texture edges, so a seam never picks up the far edge
// of a repeating sky picture.
const float sky_texcoords[4][2] = {{1 / 128.0f, 1 / 128.0f},
                                   {1 / 128.0f, 127 / 128.0f},
                                   {127 / 128.0f, 127 / 128.0f},
                                   {127 / 128.0f, 1 / 128.0f}};

void draw_sky_box()
{
    qzglUseProgram(slot_unlit);
    float* colour = immediate_batch.current_color;
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    float* st = immediate_batch.current_texcoord;
    st[2] = 0.0f;
    st[3] = 1.0f;
    qzglPushMatrix();
    for (const sky_face& face : sky_faces) {
        qzglBindTexture(GL_TEXTURE_2D, *face.texture);
        qzglBegin(GL_QUADS);
        for (int c = 0; c < 4; c++) {
            st[0] = sky_texcoords[c][0];
            st[1] = sky_texcoords[c][1];
            qzglVertex3f(face.corners[c][0], face.corners[c][1], face.corners[c][2]);
        }
        qzglEnd();
    }
    qzglPopMatrix();
}

void load_view_rotation(const float* orientation);

// The sky box where the opaque ground left the view empty: drawn at the far
// depth with the depth test on, so ground pixels are not shaded twice. Until
// then only the opaque ground has drawn (nothing blended), and the sky has
// no fog, so the picture is the one of drawing the sky first. The view's
// matrix is made again the same way afterwards.
void draw_sky_behind(const float* position, const float* orientation)
{
    qzglUseProgram(slot_unlit);
    if (track_sky.fog_density > 0)
        qzglSetFogDensity(0);
    qzglDepthMask(GL_FALSE);
    qzglDisable(GL_BLEND);
    qzglDepthRange(1, 1);
    load_view_rotation(orientation);
    draw_sky_box();
    qzglDepthRange(0, 1);
    qzglDepthMask(GL_TRUE);
    load_view_rotation(orientation);
    qzglTranslatef(-position[0], -position[1], -position[2]);
    if (track_sky.fog_density > 0)
        qzglSetFogDensity(track_sky.fog_density);
}

// The orientation (row by row) as the column-major matrix of its transpose:
// world to eye, rotation only.
void load_view_rotation(const float* orientation)
{
    float m[16] = {};
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++) m[col * 4 + row] = orientation[col * 3 + row];
    m[15] = 1;
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadMatrixf(m);
}

void set_eye_space_sun(const float* orientation)
{
    float light[3];
    for (int i = 0; i < 3; i++)
        light[i] = orientation[i] * lighting.sun[0] + orientation[3 + i] * lighting.sun[1] +
                   orientation[6 + i] * lighting.sun[2];
    for (int32_t slot : {slot_norm_spec_lit, slot_terrain}) {
        qzglUseProgram(slot);
        qzglSetLightPosition(light);
    }
    qzglUseProgram(slot_unlit);
}

// The slot the ghosts fade around: the first simulated rider, or
// RIDER_SLOTS when there is none.
int32_t fade_centre_slot()
{
    for (int32_t s = 0; s < RIDER_SLOTS; s++)
        if (race.slot_kinds[s] == SLOT_SIMULATED && race.riders[s])
            return s;
    return RIDER_SLOTS;
}

float bike_distance(const rider_slot* a, const rider_slot* b)
{
    const dReal* p = dBodyGetPosition(rider_get_bike_body(a));
    const dReal* q = dBodyGetPosition(rider_get_bike_body(b));
    const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return (float)std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Draws every rider that is opaque now and gives each its fade for the
// ghost pass.
void draw_opaque_riders(int32_t first_person_slot, float fade[RIDER_SLOTS])
{
    const int32_t centre = fade_centre_slot();
    const float fade_distance = (float)ghost_fade_distance_slider.value;
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        rider_slot* slot = race.riders[s];
        fade[s] = 1;
        if (!slot)
            continue;
        int view = RIDER_VIEW_OUTSIDE;
        if (s == first_person_slot)
            view = hide_rider_choice.index == option_yes ? RIDER_VIEW_BIKE_ONLY : RIDER_VIEW_FIRST_PERSON;
        if (centre < RIDER_SLOTS && !race_status.online && race.slot_kinds[s] == SLOT_FROM_HISTORY) {
            fade[s] = ghost_fade(bike_distance(race.riders[centre], slot), fade_distance);
            if (fade[s] >= 1)
                rider_draw(slot, view);
        } else if (slot_hidden(s)) {
            fade[s] = 0;
        } else {
            rider_draw(slot, view);
        }
    }
}

void draw_ghost_riders(const float fade[RIDER_SLOTS])
{
    for (int32_t s = 0; s < RIDER_SLOTS; s++) {
        if (!race.riders[s] || fade[s] >= 1)
            continue;
        model_opacity = fade[s];
        rider_draw(race.riders[s], RIDER_VIEW_OUTSIDE);
        model_opacity = 1;
    }
}

} // namespace

float ghost_fade(float distance, float fade_distance)
{
    if (!(fade_distance > 0))
        return 1;
    const float near = fade_distance / 2;
    return std::clamp((distance - near) / (fade_distance - near), 0.0f, 1.0f);
}

void zero_render_statistics()
{
    billboards_drawn = 0;
    gl_info.texture_changes = 0;
    gl_info.program_switches = 0;
    model_triangle_count = 0;
    model_vertex_count = 0;
}

void render_scene(const float* position, const float* orientation, float fov, int32_t first_person_slot)
{
    zero_render_statistics();
    animate_flaggers();
    update_animated_textures(race.current_tic);

    terrain* ground = &track_terrain;
    for (int k = 0; k < 3; k++) {
        view_camera.position[k] = position[k];
        model_camera_position[k] = position[k];
        ground->viewer_position[k] = position[k];
        ground->viewer_direction[k] = -orientation[k * 3 + 2];
    }
    for (int k = 0; k < 9; k++) view_camera.orientation[k] = orientation[k];

    script_frame();
    report_stutter("js");

    qzglDisable(GL_DEPTH_TEST);
    qzglDepthFunc(GL_ALWAYS);
    qzglDepthMask(GL_FALSE);
    const bool has_ground = ground->heights != nullptr;
    if (has_ground)
        terrain_update_textures(ground);
    report_stutter("rendertex");

    set_perspective(client_width, client_height, fov);
    load_view_rotation(orientation);
    qzglSetEnvMatrix(orientation);
    qzglEnable(GL_DEPTH_TEST);
    qzglDepthFunc(GL_ALWAYS);
    qzglDepthMask(GL_TRUE);

    if (program_options.plain_look) {
        qzglClearColor(plain_background[0], plain_background[1], plain_background[2], plain_background[3]);
        qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // The sky box has no floor, which the ground covers; beyond the
        // terrain's edge nothing else draws below the horizon, and an earlier
        // frame (the first-person view's handlebars) would show through. The
        // haze, or a plain grey without it, stands in for the far ground.
        const float* far_ground = track_sky.fog_density > 0 ? track_sky.fog_colour : void_grey;
        qzglClearColor(far_ground[0], far_ground[1], far_ground[2], 0);
        qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    if (track_sky.fog_density > 0) {
        qzglUseProgram(slot_unlit);
        qzglSetFogDensity(track_sky.fog_density);
    }

    qzglTranslatef(-position[0], -position[1], -position[2]);
    set_eye_space_sun(orientation);
    qzglDepthFunc(GL_LEQUAL);
    if (has_ground)
        terrain_draw(ground);
    if (!program_options.plain_look)
        draw_sky_behind(position, orientation);
    report_stutter("drawterrain");

    float fade[RIDER_SLOTS];
    draw_opaque_riders(first_person_slot, fade);
    report_stutter("drawbikes");

    draw_statues(position);
    report_stutter("drawstatues");

    if (billboard_list.count > 0) {
        qzglUseProgram(slot_unlit);
        draw_billboards(position, orientation, billboard_optimize_lookahead);
        qzglBindTexture(GL_TEXTURE_2D, 0);
    }
    qzglDepthMask(GL_TRUE);
    qzglEnable(GL_CULL_FACE);
    report_stutter("drawbillboards");

    draw_ghost_riders(fade);
    report_stutter("drawghosts");

    qzglUseProgram(slot_unlit);
    if (program_options.debug_level >= 2)
        draw_robot_lines(position);
    if (track_sky.fog_density > 0)
        qzglSetFogDensity(0);

    draw_position_log_labels(position, orientation);

    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
    qzglDepthFunc(GL_ALWAYS);
    if (track_sky.flare_list.count > 0 && lens_flare_choice.index == option_yes) {
        qzglUseProgram(slot_unlit);
        draw_lens_flares(position, orientation, client_width, client_height);
        qzglBindTexture(GL_TEXTURE_2D, 0);
    }
}
