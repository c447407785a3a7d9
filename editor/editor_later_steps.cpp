#include "editor/editor_later_steps.h"

// Each step does nothing until its module takes it over (see the header).















void snap_statue_to_gradient()
{
}


















void draw_statue_wireframes()
{
}

void draw_collision_spheres()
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




