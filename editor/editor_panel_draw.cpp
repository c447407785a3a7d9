// Drawing the side panel: the strip, its widgets, readouts and status line.
#include <cmath>
#include <cstdio>

#include "core/array.h"
#include "editor/timing_gate_edit.h"
#include "editor/gradients.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "race/billboards.h"
#include "render/command_queue.h"
#include "render/gl_init.h"
#include "render/texture_registry.h"
#include "render/vertex_batch.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "terrain/tile_atlas.h"

namespace {

// Draws the panel from top to bottom in units of its own, 64 to the window's height, with y
// falling from 0 at the top edge. editor_panel_draw sets up the matrix and the pixel scale, paints
// the strip and then moves one pen down it: the shared widgets, the current mode's group, the
// cursor readout and the status line. The small helpers each step the pen down before they draw,
// so the order of calls is the layout. Drawing also renews the hit rectangles that the hover test
// reads.
const float panel_units_high = 64.0f;
const float item_step = 1.5f;
const float panel_item_width = 20.0f;
const float panel_split = 0.5f;

// The pen and its pixel scale travel together because each move and each widget needs both.
struct panel_pen {
    menu_pen pen;
    menu_scale scale;
};

// Takes a positive distance and negates it, since y grows upward in this view.
void next_item(panel_pen* p, float down = item_step)
{
    menu_move_pen(&p->pen, &p->scale, 0.0f, -down);
}

// A nonzero current lights the button without the mouse over it; the mode list uses this to mark
// the active mode.
void button(panel_pen* p, menu_button* b, int32_t index, int current)
{
    next_item(p);
    draw_menu_item(b, hovered_widget == index || current, &p->pen, &p->scale, panel_item_width, 0.5f);
}

void choice(panel_pen* p, menu_choice* c, int32_t index)
{
    next_item(p);
    draw_menu_choice(c, hovered_widget == index, &p->pen, &p->scale, panel_item_width, 0.0f, panel_split);
}

void slider(panel_pen* p, menu_slider* s, int32_t index)
{
    next_item(p);
    draw_menu_slider(s, hovered_widget == index, &p->pen, &p->scale, panel_item_width, 0.0f, panel_split);
}

// Labels have no widget index and no rectangle, so the mouse over one finds the dummy.
void label(panel_pen* p, const char* text)
{
    next_item(p);
    draw_menu_label(text, &colours_label.text, &colours_label.box, panel_item_width, 0.0f);
}

void draw_strip()
{
    draw_filled_rect(0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 21.0f, -panel_units_high);
    // The soft edge fades from the strip's alpha to nothing.
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float* colour = immediate_batch.current_color;
    colour[0] = colour[1] = colour[2] = 0.0f;
    // Each vertex takes the colour current at its call, so changing alpha between the two pairs
    // makes the fade: 0.5 at x = 21, 0 at x = 21.25.
    qzglBegin(GL_QUADS);
    colour[3] = 0.5f;
    qzglVertex2f(21.0f, 0.0f);
    qzglVertex2f(21.0f, -panel_units_high);
    colour[3] = 0.0f;
    qzglVertex2f(21.25f, -panel_units_high);
    qzglVertex2f(21.25f, 0.0f);
    qzglEnd();
    qzglDisable(GL_BLEND);
}

// Null when nothing valid is selected. The pointer leads into the growable array, so it should not
// be kept across a change of the list.
const gradient* selected_gradient()
{
    if (editor.selected_gradient < 0 || editor.selected_gradient >= editor.gradients.count)
        return nullptr;
    return array_items<gradient>(&editor.gradients) + editor.selected_gradient;
}

void billboard_readouts(panel_pen* p)
{
    slider(p, &billboard_spacing_slider, 22);
    slider(p, &billboard_height_slider, 23);
    const char* name = nullptr;
    if (editor.selected_billboard >= 0 && editor.selected_billboard < billboard_list.count)
        name = get_texture_name(billboard_at(editor.selected_billboard)->texture);
    // Covers three cases with one text: no valid selection, a texture without a name and an empty
    // name.
    label(p, name && name[0] ? name : "[none]");
}

void gradient_placement_readouts(panel_pen* p)
{
    button(p, &new_gradient_button, 24, 0);
    button(p, &copy_gradient_button, 25, 0);
    if (const gradient* g = selected_gradient()) {
        char text[64];
        // Distance on the ground, heights left out: 30 along x and 40 along z read "Length:
        // 50.00".
        snprintf(text, sizeof text, "Length: %.2f", std::hypot(g->end_x - g->start_x, g->end_z - g->start_z));
        label(p, text);
    }
}

void gradient_edit_readouts(panel_pen* p)
{
    choice(p, &segment_type_choice, 26);
    slider(p, &granularity_slider, 27);
    // The button adds its own 1.5, so the total step is 3 units.
    next_item(p, 3.0f - item_step); // Set From Terrain sits apart
    button(p, &set_from_terrain_button, 28, 0);
    button(p, &flatten_button, 29, 0);
    const gradient* g = selected_gradient();
    // The point index is checked against this gradient's own profile, because the selection may be
    // -1 or beyond its points.
    if (g && editor.selected_point >= 0 && editor.selected_point < g->points.count) {
        char text[64];
        snprintf(text, sizeof text, "Slope: %.3f", selected_point_slope());
        label(p, text);
        snprintf(text, sizeof text, "Height: %.2f",
                 array_items<profile_point>(&g->points)[editor.selected_point].height);
        label(p, text);
    }
}

// The tile kind's cell of the atlas, inset by 1/16 of a cell.
void tile_preview(panel_pen* p, int32_t kind)
{
    const terrain* t = editor.ground;
    const int32_t k = tile_atlas_columns(t->tile_kind_count);
    const float cell = 1.0f / (float)k;
    const float inset = cell / 16.0f;
    // With 4 columns, kind 5 is column 1, row 1. A cell is 0.25 and the inset 0.015625, so s runs
    // from 0.265625 to 0.484375. The inset keeps texture filtering from blending in the
    // neighbouring cells.
    const float s0 = (float)(kind % k) * cell + inset, s1 = s0 + cell - 2.0f * inset;
    const float t0 = (float)(kind / k) * cell + inset, t1 = t0 + cell - 2.0f * inset;
    const float x0 = 0.5f, y0 = -0.5f, x1 = x0 + 4.0f, y1 = y0 - 4.0f;
    // A terrain without an atlas shows a plain white square.
    qzglBindTexture(GL_TEXTURE_2D, t->tile_atlas ? t->tile_atlas : white_texture);
    float* colour = immediate_batch.current_color;
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    float* tex = immediate_batch.current_texcoord;
    qzglBegin(GL_QUADS);
    tex[0] = s0, tex[1] = t0;
    qzglVertex2f(x0, y0);
    tex[0] = s0, tex[1] = t1;
    qzglVertex2f(x0, y1);
    tex[0] = s1, tex[1] = t1;
    qzglVertex2f(x1, y1);
    tex[0] = s1, tex[1] = t0;
    qzglVertex2f(x1, y0);
    qzglEnd();
    // The texture coordinate is shared batch state; left as it is, it would carry over to later
    // vertices that set none.
    tex[0] = tex[1] = 0.0f;
    qzglBindTexture(GL_TEXTURE_2D, 0);
    (void)p;
}

void tile_readouts(panel_pen* p)
{
    slider(p, &tile_slider, panel_tile);
    int32_t kind = (int32_t)tile_slider.value;
    // The value indexes the name table, so it is held to 0..255 whatever the slider contains. The
    // cast above drops any fraction.
    kind = kind < 0 ? 0 : kind > 255 ? 255 : kind;
    label(p, editor.ground->tiles.names[kind]);
    tile_preview(p, kind);
    // Moves past the preview: its gap of 0.5 plus its height of 4.
    next_item(p, 4.5f);
}

} // namespace

void editor_panel_draw()
{
    const int32_t h = client_height;
    const float hh = overlay_half_height;
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
    // Puts the origin at the view's top left corner. The scale below makes 64 units equal to 2 *
    // hh, the full height of the view.
    qzglTranslatef(-overlay_half_width, hh, -1.0f);
    qzglScalef(hh / 32.0f, hh / 32.0f, hh / 32.0f);
    panel_pen p;
    // Pixels per panel unit: a window 768 high gives 12. sy is negative because pixel rows count
    // downward while y grows upward.
    p.scale.sx = (float)h / panel_units_high;
    p.scale.sy = -(float)h / panel_units_high;

    // Set anew on each draw so that it follows the window's size; at a height of 768 it is 240 by
    // 768 pixels.
    dummy_button.rect = {0, 0, (int32_t)(20.0f * (float)h / panel_units_high), h};
    draw_strip();

    // Widgets not drawn below would otherwise keep the rectangles of an earlier mode and catch the
    // mouse while invisible.
    hide_widgets_of_other_modes(editor.mode);
    qzglPushMatrix();
    p.pen = {0.0f, 0.0f};
    menu_move_pen(&p.pen, &p.scale, 0.5f, 0.0f);
    for (int32_t i = 0; i < editor_mode_count; i++) button(&p, &mode_buttons[i], i, editor.mode == i);
    choice(&p, &submode_choice, panel_submode);
    button(&p, &save_button, panel_save, 0);
    slider(&p, &zoom_slider, panel_zoom);
    slider(&p, &strength_slider, 19);
    slider(&p, &focus_slider, 20);
    slider(&p, &radius_slider, 21);

    char text[128];
    const float pixel = editor_pixel_size();
    // The radius slider counts screen pixels, so its ground size follows the zoom. With radius 64,
    // focus 0.5 and 2 ground units per pixel this reads "128.00 (64.00)".
    snprintf(text, sizeof text, "Actual Radius: %.2f (%.2f)", radius_slider.value * pixel,
             focus_slider.value * radius_slider.value * pixel);
    label(&p, text);
    // The slider is an exponent of two: 3 gives 8.000, 0 gives 1.000 and -1 gives 0.500.
    snprintf(text, sizeof text, "Actual Strength: %.3f", std::pow(2.0, strength_slider.value));
    label(&p, text);

    // Index numbers here must match editor_panel_rects, or the highlight would follow a different
    // widget from the one drawn.
    switch (editor.mode) {
    case mode_billboards: billboard_readouts(&p); break;
    case mode_gradient_placement: gradient_placement_readouts(&p); break;
    case mode_gradient_edit: gradient_edit_readouts(&p); break;
    case mode_timing_gate:
        label(&p, switch_point_label());
        button(&p, &set_switch_point_button, 30, 0);
        button(&p, &clear_switch_point_button, 31, 0);
        break;
    case mode_tilemap: tile_readouts(&p); break;
    case mode_statues:
        choice(&p, &show_wireframe_choice, 33);
        choice(&p, &show_collidable_choice, 34);
        button(&p, &snap_to_gradient_button, 35, 0);
        break;
    case mode_decals:
        slider(&p, &decal_spacing_slider, 36);
        choice(&p, &orientation_choice, 37);
        choice(&p, &hide_different_choice, 38);
        choice(&p, &level_choice, 39);
        break;
    default: break;
    }

    float x, z;
    cursor_point(&x, &z);
    snprintf(text, sizeof text, "%.2f %.2f %.2f", x, terrain_height(editor.ground, x, z), z);
    label(&p, text);
    label(&p, editor.status ? editor.status : "");
    qzglPopMatrix();
    // The rectangles are new (a mode change shows other widgets): the next
    // hover test looks again even when the mouse has not moved.
    editor_forget_hover();
}
