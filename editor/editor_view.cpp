// The editor view's zoom, pixel size and the window-to-ground mapping.
#include "editor/editor_view.h"

#include <cmath>

#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "frontend/widgets.h"
#include "terrain/terrain.h"

// Each value is worked out afresh from the terrain's extent and the Zoom slider, so one step more
// of Zoom halves the feet in view. Markers, the pick radius and the window-to-ground mapping all
// build on that scale, and the mapping then adds the view centre.
float editor_zoom_factor()
{
    return (float)std::exp(zoom_slider.value * std::log(2.0));
}

float editor_visible_height()
{
    return editor.ground->extent / editor_zoom_factor();
}

float editor_pixel_size()
{
    // A client height of zero counts as one pixel, which keeps the division finite.
    const int32_t h = client_height > 0 ? client_height : 1;
    return editor.ground->extent / (editor_zoom_factor() * (float)h);
}

float icon_scale()
{
    // 300 ft in view gives 3 ft; 50 ft gives 1, not 0.5.
    const float s = editor_visible_height() * 0.01f;
    return s > 1.0f ? s : 1.0f;
}

float pick_radius()
{
    return 0.5f * icon_scale();
}

void screen_to_ground(int32_t px, int32_t py, float* x, float* z)
{
    const float p = editor_pixel_size();
    *x = (float)(px - client_width / 2) * p + editor.view_centre[0];
    *z = (float)(py - client_height / 2) * p + editor.view_centre[1];
}

void cursor_point(float* x, float* z)
{
    screen_to_ground(mouse_x, mouse_y, x, z);
}
