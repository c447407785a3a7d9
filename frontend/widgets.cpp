#include "frontend/widgets.h"

#include "platform/input_events.h"
#include "platform/main_handles.h"
#include "render/command_queue.h"
#include "render/gl_init.h"
#include "render/vertex_batch.h"

#include <cmath>
#include <cstdio>
#include <cstring>

const item_colours colours_item = {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const item_colours colours_item_selected = {{0.9f, 0.9f, 0.9f, 0.8f}, {0.0f, 0.0f, 0.0f, 1.0f}};
const item_colours colours_list_odd = {{0.2f, 0.2f, 0.2f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const item_colours colours_list_even = {{0.3f, 0.3f, 0.3f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const item_colours colours_label = {{0.0f, 0.0f, 0.0f, 0.25f}, {0.9f, 0.9f, 0.9f, 1.0f}};
const item_colours colours_start = {{0.0f, 1.0f, 0.0f, 0.3f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const item_colours colours_start_selected = {{0.0f, 1.0f, 0.0f, 0.8f}, {0.9f, 0.9f, 0.9f, 1.0f}};
const rgba colour_text_cursor = {0.5f, 0.5f, 0.5f, 1.0f};

menu_key_codes menu_keys;
menu_choice* typeahead_choice;
char typeahead_text[256];
int32_t mouse_x, mouse_y;
int32_t client_width = 640, client_height = 480;
float overlay_half_width = 4.0f / 3.0f, overlay_half_height = 1.0f;

void resolve_menu_keys()
{
    if (!main_display)
        return;
    struct named_code {
        uint32_t* code;
        const char* name;
    };
    const named_code names[] = {
        {&menu_keys.up, "up"},
        {&menu_keys.down, "down"},
        {&menu_keys.left, "left"},
        {&menu_keys.right, "right"},
        {&menu_keys.enter, "enter"},
        {&menu_keys.keypad_enter, "keypad enter"},
        {&menu_keys.esc, "esc"},
        {&menu_keys.pause, "pause"},
        {&menu_keys.cursor_left, "cursor-left"},
        {&menu_keys.cursor_right, "cursor-right"},
        {&menu_keys.page_up, "page up"},
        {&menu_keys.page_down, "page down"},
        {&menu_keys.close, "close"},
    };
    for (const named_code& n : names)
        if (!key_code_from_name(main_display, n.code, n.name))
            *n.code = 0;
}

// ---- Layouts ----

menu_layout_geometry compute_menu_layout(float a, float b, float c, float hx, float hy, int32_t width,
                                         int32_t height)
{
    menu_layout_geometry g;
    if ((double)hx / (double)hy > 1.3333333333333333) {
        // Wider than 4:3: the area is as tall as the window, margins left and right.
        g.translate[0] = -hy * 4.0f / 3.0f;
        g.translate[1] = hy;
        g.unit = 2.0f * hy / a;
        g.pen.x = b + (hx - 4.0f / 3.0f * hy) * (a / 2.0f) / hy;
        g.pen.y = c;
        g.scale.sx = (float)height / a;
        g.scale.sy = -(float)height / a;
    } else {
        // As wide as 4:3 or taller: as wide as the window, margins above and below.
        g.translate[0] = -hx;
        g.translate[1] = 0.75f * hx;
        g.unit = 1.5f * hx / a;
        g.pen.x = b;
        g.pen.y = c + (0.75f * hx - hy) * (2.0f * a / 3.0f) / hx;
        g.scale.sx = 0.75f * (float)width / a;
        g.scale.sy = -0.75f * (float)width / a;
    }
    g.translate[2] = -1.0f;
    return g;
}

void begin_menu_layout(float a, float b, float c, menu_pen* pen, menu_scale* scale)
{
    menu_layout_geometry g =
        compute_menu_layout(a, b, c, overlay_half_width, overlay_half_height, client_width, client_height);
    qzglPushMatrix();
    qzglLoadIdentity();
    qzglTranslatef(g.translate[0], g.translate[1], g.translate[2]);
    qzglScalef(g.unit, g.unit, g.unit);
    qzglTranslatef(b, c, 0.0f);
    *pen = g.pen;
    *scale = g.scale;
}

void begin_text_layout(float n)
{
    float hx = overlay_half_width, hy = overlay_half_height;
    float line = 2.0f * hy / n;
    qzglPushMatrix();
    qzglLoadIdentity();
    qzglTranslatef(-hx, hy - line, -1.0f);
    qzglScalef(line, line, line);
}

void end_layout()
{
    qzglPopMatrix();
}

void menu_move_pen(menu_pen* pen, const menu_scale* scale, float dx, float dy)
{
    (void)scale;
    qzglTranslatef(dx, dy, 0.0f);
    pen->x += dx;
    pen->y += dy;
}

// ---- Primitives ----

void draw_filled_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1)
{
    // The white texture leaves the colour as it is.
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float* colour = immediate_batch.current_color;
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
    qzglBegin(GL_QUADS);
    qzglVertex2f(x0, y0);
    qzglVertex2f(x0, y1);
    qzglVertex2f(x1, y1);
    qzglVertex2f(x1, y0);
    qzglEnd();
    qzglDisable(GL_BLEND);
}

void draw_framed_box(const rgba* c, float x0, float y0, float x1, float y1)
{
    const float b = item_border;
    // Four border strips, then one quad over box and border: blended, the
    // border shows at about twice the coverage of the inside.
    draw_filled_rect(c->r, c->g, c->b, c->a, x0 - b, y0 + b, x1 + b, y0);
    draw_filled_rect(c->r, c->g, c->b, c->a, x0 - b, y1, x1 + b, y1 - b);
    draw_filled_rect(c->r, c->g, c->b, c->a, x0 - b, y0, x0, y1);
    draw_filled_rect(c->r, c->g, c->b, c->a, x1, y0, x1 + b, y1);
    draw_filled_rect(c->r, c->g, c->b, c->a, x0 - b, y0 + b, x1 + b, y1 - b);
}

// Draws a label box and its text; text widths and drawing come with the
// bitmap fonts.
void draw_menu_label(const char* text, const rgba* text_colour, const rgba* box_colour, float min_width,
                     float align)
{
    (void)text;
    (void)text_colour;
    (void)box_colour;
    (void)min_width;
    (void)align;
}

// ---- Items ----

hit_rect item_hit_rect(const menu_pen* pen, const menu_scale* scale, float width)
{
    hit_rect r;
    r.x0 = (int32_t)(pen->x * scale->sx);
    r.y0 = (int32_t)((pen->y + 1.0f) * scale->sy);
    r.x1 = (int32_t)((pen->x + width) * scale->sx);
    r.y1 = (int32_t)(pen->y * scale->sy);
    return r;
}

void clear_hit_rect(hit_rect* rect)
{
    rect->x0 = rect->y0 = rect->x1 = rect->y1 = -1;
}

const item_colours* list_row_colours(int selected, int row)
{
    if (selected)
        return &colours_item_selected;
    return (row & 1) ? &colours_list_odd : &colours_list_even;
}

// The boxes and texts of the items; they measure and draw text, which comes
// with the bitmap fonts.
static void draw_button_face(const menu_button* button, float width, float align, const item_colours* colours)
{
    (void)button;
    (void)width;
    (void)align;
    (void)colours;
}

void draw_menu_item(menu_button* button, int selected, const menu_pen* pen, const menu_scale* scale,
                    float width, float align)
{
    button->rect = item_hit_rect(pen, scale, width);
    draw_button_face(button, width, align, selected ? &colours_item_selected : &colours_item);
}

void draw_menu_item_coloured(menu_button* button, int ignored, const menu_pen* pen, const menu_scale* scale,
                             float width, float align, const rgba* text_colour, const rgba* box_colour)
{
    (void)ignored;
    button->rect = item_hit_rect(pen, scale, width);
    item_colours colours = {*box_colour, *text_colour};
    draw_button_face(button, width, align, &colours);
}

void draw_list_row(menu_button* button, int selected, const menu_pen* pen, const menu_scale* scale,
                   float width, float align, int row)
{
    button->rect = item_hit_rect(pen, scale, width);
    draw_button_face(button, width, align, list_row_colours(selected, row));
}

void choice_value_text(const menu_choice* choice, char* out, int size)
{
    const char* option = choice_text(choice);
    snprintf(out, (size_t)size, "%.1023s", option);
    if (choice != typeahead_choice || !typeahead_text[0])
        return;
    const char* match = find_typed_text(option);
    if (!match)
        return;
    // The matched characters show as typed, in red.
    int before = (int)(match - option);
    snprintf(out, (size_t)size, "%.*s\x1b[31m%s\x1b[0m%s", before, option, typeahead_text,
             match + strlen(typeahead_text));
}

// The label and value boxes of a choice; they need the bitmap fonts.
static void draw_choice_face(const menu_choice* choice, int selected, float width, float align, float split)
{
    (void)choice;
    (void)selected;
    (void)width;
    (void)align;
    (void)split;
}

void draw_menu_choice(menu_choice* choice, int selected, const menu_pen* pen, const menu_scale* scale,
                      float width, float align, float split)
{
    choice->rect = item_hit_rect(pen, scale, width);
    draw_choice_face(choice, selected, width, align, split);
}

// The label box, the number box and the framed bar with its fill; the label
// and the number need the bitmap fonts.
static void draw_slider_face(const menu_slider* slider, int selected, float width, float align, float split)
{
    (void)slider;
    (void)selected;
    (void)width;
    (void)align;
    (void)split;
}

void draw_menu_slider(menu_slider* slider, int selected, const menu_pen* pen, const menu_scale* scale,
                      float width, float align, float split)
{
    slider->rect = item_hit_rect(pen, scale, width);
    float bar_start = width * split + item_border;
    slider->bar_left = (int32_t)((pen->x + bar_start) * scale->sx);
    slider->bar_right = (int32_t)((pen->x + width) * scale->sx);
    draw_slider_face(slider, selected, width, align, split);
}

// The label box, the fixed-width value box, the cursor and the text; they
// need the bitmap fonts.
static void draw_text_field_face(const menu_text_field* field, int selected, float width, float align,
                                 float split)
{
    (void)field;
    (void)selected;
    (void)width;
    (void)align;
    (void)split;
}

void draw_menu_text_field(menu_text_field* field, int selected, const menu_pen* pen, const menu_scale* scale,
                          float width, float align, float split)
{
    field->rect = item_hit_rect(pen, scale, width);
    draw_text_field_face(field, selected, width, align, split);
}

// The opaque block under the character at the position; its x extent is
// measured with the bitmap fonts.
void draw_text_cursor(const menu_text_field* field, float r, float g, float b, int position)
{
    (void)field;
    (void)r;
    (void)g;
    (void)b;
    (void)position;
}
