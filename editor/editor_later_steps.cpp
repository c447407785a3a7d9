#include "editor/editor_later_steps.h"

// Each step does nothing until its module takes it over (see the header).

void read_edinfo()
{
}

void new_gradient()
{
}

void copy_selected_gradient()
{
}

void set_gradient_from_terrain()
{
}

void flatten_gradient()
{
}

float selected_point_slope()
{
    return 0.0f;
}

void gradient_placement_press()
{
}

void gradient_placement_held()
{
}

void gradient_placement_release()
{
}

void gradient_edit_press()
{
}

void gradient_edit_held()
{
}

void smudge_anchor_press()
{
}

void brush_stroke_step()
{
}

void snap_held()
{
}

void timing_gate_press()
{
}

void timing_gate_held()
{
}

void set_switch_point(int32_t)
{
}

const char* switch_point_label()
{
    return "";
}

void billboards_press()
{
}

void billboards_held()
{
}

void statues_press()
{
}

void statues_held()
{
}

void interpolate_statues()
{
}

void snap_statue_to_gradient()
{
}

void tilemap_held()
{
}

void decals_press()
{
}

void decals_held()
{
}

int editor_mode_key(uint32_t, int32_t)
{
    return 0;
}

void save_track()
{
}

void export_track_pov()
{
}

void draw_statue_wireframes()
{
}

void draw_collision_spheres()
{
}

void draw_snap_cell()
{
}

void draw_gradients()
{
}

void draw_brush_outline()
{
}

void draw_profile_graph()
{
}

void draw_gate_markers()
{
}

void draw_billboard_markers()
{
}

void draw_statue_markers()
{
}

void draw_decal_markers()
{
}
