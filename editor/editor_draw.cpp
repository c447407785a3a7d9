// The editor's frame: the top-down terrain, statues, overlays and the panel.
#include "editor/editor_draw.h"

#include <initializer_list>

#include "editor/billboard_markers.h"
#include "editor/gate_markers.h"
#include "editor/height_overlays.h"
#include "editor/statue_markers.h"
#include "editor/statue_shapes.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "editor/decal_markers.h"
#include "frontend/widgets.h"
#include "race/statues.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/shader_programs.h"
#include "terrain/ground_pyramid.h"
#include "terrain/terrain.h"
#include "terrain/terrain_draw.h"
#include "terrain/terrain_inputs.h"

namespace {

const int32_t texture_updates_per_frame = 8;

// The viewer stands at the cursor, not at the centre of the view, and has to be placed before the
// texture updates that follow. The number of updates is fixed, which bounds this work in each
// frame.
void give_terrain_the_viewer(terrain* t)
{
    float x, z;
    cursor_point(&x, &z);
    t->viewer_position[0] = x;
    t->viewer_position[1] = 0.0f;
    t->viewer_position[2] = z;
    // No direction at all: nothing is behind the viewer, so nothing of the
    // top-down view is culled.
    t->viewer_direction[0] = t->viewer_direction[1] = t->viewer_direction[2] = 0.0f;
    for (int32_t i = 0; i < texture_updates_per_frame; i++) terrain_update_textures(t);
}

void set_top_down_view(const terrain* t)
{
    const float hw = overlay_half_width, hh = overlay_half_height;
    qzglViewport(0, 0, client_width, client_height);
    qzglMatrixMode(GL_PROJECTION);
    qzglLoadIdentity();
    qzglOrtho(-hw, hw, -hh, hh, -1000.0, 1000.0);
    qzglMatrixMode(GL_MODELVIEW);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    qzglSetEnvMatrix(identity);
    qzglEnable(GL_DEPTH_TEST);
    // The terrain writes depth without being tested against it. editor_draw later switches to
    // GL_LEQUAL, so the statues are compared with the depths left here.
    qzglDepthFunc(GL_ALWAYS);
    qzglDepthMask(GL_TRUE);
    qzglClearColor(0.196078f, 0.6f, 0.8f, 0.0f);
    qzglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // These apply to a vertex in reverse order: the view centre moves to the origin, the world is
    // scaled, lowered by 1, then tipped a quarter turn about x. World x stays to the right, z runs
    // down the screen and height points at the viewer.
    qzglLoadIdentity();
    qzglRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    qzglTranslatef(0.0f, -1.0f, 0.0f);
    // At zoom factor 1 the terrain's extent fills the full overlay height. With a half height of
    // 300 and an extent of 1000, one world unit becomes 0.6 overlay units.
    const float scale = hh * 2.0f * editor_zoom_factor() / t->extent;
    qzglScalef(scale, scale, scale);
    qzglTranslatef(-editor.view_centre[0], 0.0f, -editor.view_centre[1]);
}

void set_view_light()
{
    // The sun's direction turned as the view turns the world.
    const float light[3] = {lighting.sun[0], -lighting.sun[2], lighting.sun[1]};
    // The light is set once for each lit program, while that program is in use. The unlit program
    // is left bound at the end.
    for (int32_t slot : {slot_norm_spec_lit, slot_terrain}) {
        qzglUseProgram(slot);
        qzglSetLightPosition(light);
    }
    qzglUseProgram(slot_unlit);
}

void draw_mode_overlay()
{
    switch (editor.mode) {
    case mode_snap: draw_snap_cell(); break;
    case mode_linear_paint:
    case mode_linear_add:
    case mode_radial_paint:
    case mode_radial_add:
        draw_gradients();
        draw_brush_outline();
        break;
    case mode_raise:
    case mode_lower:
    case mode_smooth:
    case mode_smudge:
    case mode_tilemap: draw_brush_outline(); break;
    case mode_gradient_placement: draw_gradients(); break;
    case mode_gradient_edit:
        draw_gradients();
        draw_profile_graph();
        break;
    case mode_timing_gate: draw_gate_markers(); break;
    case mode_billboards: draw_billboard_markers(); break;
    case mode_statues: draw_statue_markers(); break;
    case mode_decals: draw_decal_markers(); break;
    default: break;
    }
}

} // namespace

// The order matters: the terrain lays down depth, the statues are tested against it, and the
// overlay and panel follow so that they end up on top.
void editor_draw()
{
    if (!editor_running())
        return;
    terrain* t = editor.ground;
    give_terrain_the_viewer(t);
    set_top_down_view(t);
    set_view_light();

    terrain_draw(t);
    qzglDepthFunc(GL_LEQUAL);

    if (show_wireframe_choice.index == 1)
        draw_statue_wireframes();
    const float above[3] = {0.0f, 1000.0f, 0.0f};
    draw_statues(above);
    if (editor.mode == mode_statues && show_collidable_choice.index == 1)
        draw_collision_spheres();

    qzglUseProgram(slot_unlit);
    // Without this, markers and outlines could be hidden by hills or statues that have already
    // written depth.
    qzglDepthFunc(GL_ALWAYS);
    draw_mode_overlay();

    editor_panel_draw();
}
