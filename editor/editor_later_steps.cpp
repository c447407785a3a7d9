#include "editor/editor_later_steps.h"

// Each step does nothing until its module takes it over (see the header).



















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

























void draw_decal_markers()
{
}
