/*
 * Draws the menu items so that what is seen and what can be clicked stay in step. A layout call
 * sets the modelview for drawing and fills a pen and a scale that give the same spot in window
 * pixels; menu_move_pen then advances both. An item drawer writes the item's rectangle from pen
 * and scale, then builds its face at the matrix origin from framed boxes and text. The layouts
 * read the client size and overlay half-extents from globals, which must be current by then.
 * Without a depth test, later drawing lies on top.
 */
#include "frontend/widgets.h"

#include "core/alloc.h"
#include "platform/input_events.h"
#include "platform/main_handles.h"
#include "render/command_queue.h"
#include "render/font_text.h"
#include "render/gl_init.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The boxes behind light text are dark and nearly opaque, so the text keeps
// at least 4.5:1 contrast over any scene, even a white sky; light boxes
// carry black text.
const item_colours colours_item = {{0.12f, 0.12f, 0.12f, 0.7f}, {0.9f, 0.9f, 0.9f, 0.8f}};
// Selection swaps the scheme to black text on a light box. Initialisers give the box first and the
// text second, as in item_colours.
const item_colours colours_item_selected = {{0.9f, 0.9f, 0.9f, 0.8f}, {0.0f, 0.0f, 0.0f, 1.0f}};
const item_colours colours_list_odd = {{0.08f, 0.08f, 0.08f, 0.7f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const item_colours colours_list_even = {{0.14f, 0.14f, 0.14f, 0.7f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const item_colours colours_label = {{0.0f, 0.0f, 0.0f, 0.6f}, {0.9f, 0.9f, 0.9f, 1.0f}};
const item_colours colours_start = {{0.0f, 0.3f, 0.0f, 0.85f}, {0.9f, 0.9f, 0.9f, 0.8f}};
const item_colours colours_start_selected = {{0.0f, 1.0f, 0.0f, 0.8f}, {0.0f, 0.0f, 0.0f, 1.0f}};
const rgba colour_text_cursor = {0.5f, 0.5f, 0.5f, 1.0f};

menu_key_codes menu_keys;
// Null until a choice is typed into; choice_value_text compares addresses, so the mark follows one
// record and not its label.
menu_choice* typeahead_choice;
char typeahead_text[256];
int32_t mouse_x, mouse_y;
// These pixels and the half-extents below must describe the same window: the matrix uses the
// half-extents, the hit rectangles the pixels. The defaults agree, since 640:480 is 4/3:1.
int32_t client_width = 640, client_height = 480;
float overlay_half_width = 4.0f / 3.0f, overlay_half_height = 1.0f;

// The identity is loaded before the push, so the caller's pop returns to the identity and not to
// the modelview in use before this call. The depth test stays off after that pop.
void begin_overlay_plane()
{
    qzglUseProgram(slot_unlit);
    qzglMatrixMode(GL_MODELVIEW);
    qzglLoadIdentity();
    qzglDisable(GL_DEPTH_TEST);
    qzglPushMatrix();
    qzglTranslatef(0.0f, 0.0f, -1.0f);
}

// Without a display the codes keep the values they had, which are zero at start-up.
void resolve_menu_keys()
{
    if (!main_display)
        return;
    struct named_code {
        uint32_t* code;
        const char* name;
    };
    // A code added to menu_key_codes needs a row here too, or it stays 0.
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
    // At exactly 4:3 the second branch runs, but both give the same numbers there, so nothing
    // jumps as a window is resized across the limit.
    if ((double)hx / (double)hy > 1.3333333333333333) {
        // Wider than 4:3: the area is as tall as the window, margins left and right.
        g.translate[0] = -hy * 4.0f / 3.0f;
        g.translate[1] = hy;
        g.unit = 2.0f * hy / a;
        // The side margin is divided by the unit to turn it into virtual units. With hx 16/9, hy
        // 1, a 20, b 1 and a 1280x720 window, the pen is at 1 + 4.44 and sx is 36, so x is pixel
        // 196: a margin of 160 plus one unit of 36.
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
        // The added term is zero or negative, moving the pen down past the top margin. With hx and
        // hy 1, a 20, c -1 and a 600x600 window, pen.y is -4.33 and sy -22.5; a one-unit item then
        // has its top at pixel 75, the height of the margin.
        g.pen.y = c + (0.75f * hx - hy) * (2.0f * a / 3.0f) / hx;
        g.scale.sx = 0.75f * (float)width / a;
        g.scale.sy = -0.75f * (float)width / a;
    }
    g.translate[2] = -1.0f;
    return g;
}

// Starts from the identity, so it does not build on the shift of begin_overlay_plane and carries
// its own z of -1.
void begin_menu_layout(float a, float b, float c, menu_pen* pen, menu_scale* scale)
{
    menu_layout_geometry g =
        compute_menu_layout(a, b, c, overlay_half_width, overlay_half_height, client_width, client_height);
    qzglPushMatrix();
    qzglLoadIdentity();
    qzglTranslatef(g.translate[0], g.translate[1], g.translate[2]);
    qzglScalef(g.unit, g.unit, g.unit);
    // Only b and c are applied here, because the matrix already stands at the corner of the 4:3
    // area; the pen is measured from the window's corner and so includes the margin.
    qzglTranslatef(b, c, 0.0f);
    *pen = g.pen;
    *scale = g.scale;
}

// The origin is the lower left of the first line, one line below the window's top. With n 24 and
// hy 1 a line is 0.083 high and the origin is at y 0.917.
void begin_text_layout(float n)
{
    float hx = overlay_half_width, hy = overlay_half_height;
    float line = 2.0f * hy / n;
    qzglPushMatrix();
    qzglLoadIdentity();
    qzglTranslatef(-hx, hy - line, -1.0f);
    qzglScalef(line, line, line);
}

// Drops the layout's matrix with all pen moves made in it, so each begun layout needs exactly one
// call.
void end_layout()
{
    qzglPopMatrix();
}

// Move between items with this and not with a bare translate, which would leave the hit rectangles
// behind at the old spot.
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
    // The colour goes straight into the batch and stays set after the call, as does the white
    // texture; blending is off on return, whatever it was before.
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
    // Here y0 is the top edge and y1 the bottom. The upper and lower strips include the corners
    // and the side strips stop short of them, so no corner is blended an extra time. With alpha
    // 0.7 the inside covers 0.7 and the border 1 - 0.3 x 0.3 = 0.91.
    const float b = item_border;
    // Four border strips, then one quad over box and border: blended, the
    // border shows at about twice the coverage of the inside.
    draw_filled_rect(c->r, c->g, c->b, c->a, x0 - b, y0 + b, x1 + b, y0);
    draw_filled_rect(c->r, c->g, c->b, c->a, x0 - b, y1, x1 + b, y1 - b);
    draw_filled_rect(c->r, c->g, c->b, c->a, x0 - b, y0, x0, y1);
    draw_filled_rect(c->r, c->g, c->b, c->a, x1, y0, x1 + b, y1);
    draw_filled_rect(c->r, c->g, c->b, c->a, x0 - b, y0 + b, x1 + b, y1 - b);
}

static void draw_text_in(const rgba* colour, const char* text)
{
    draw_text(colour->r, colour->g, colour->b, colour->a, text);
}

void draw_menu_label(const char* text, const rgba* text_colour, const rgba* box_colour, float min_width,
                     float align)
{
    if (!text)
        text = "";
    const float text_w = text_width(text);
    const float box_w = std::max(min_width, text_w);
    draw_framed_box(box_colour, 0.0f, 1.0f, box_w, 0.0f);
    qzglPushMatrix();
    // Align shares out the spare width: 0 is left, 0.5 centred, 1 right. A text of 5 in a box of
    // 15 at 0.5 moves by 5; a text that fills or widens the box leaves nothing to share.
    qzglTranslatef((box_w - text_w) * align, 0.0f, 0.0f);
    draw_text_in(text_colour, text);
    qzglPopMatrix();
}

// ---- Items ----

hit_rect item_hit_rect(const menu_pen* pen, const menu_scale* scale, float width)
{
    hit_rect r;
    r.x0 = (int32_t)(pen->x * scale->sx);
    // The item's top is one unit above the pen, and the negative sy turns it into the smaller
    // pixel y. Pen (2, -3), scale (30, -30) and width 15 give x 60 to 510 and y 60 to 90. The
    // border lies outside this area.
    r.y0 = (int32_t)((pen->y + 1.0f) * scale->sy);
    r.x1 = (int32_t)((pen->x + width) * scale->sx);
    r.y1 = (int32_t)(pen->y * scale->sy);
    return r;
}

// Drawing sets a rectangle but does not clear one, so an item no longer drawn keeps its old area
// until this is called.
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

// A button's box grows to fit its label; its hit rectangle does not.
static void draw_button_face(const menu_button* button, float width, float align, const item_colours* colours)
{
    draw_menu_label(button->label, &colours->text, &colours->box, width, align);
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
    // The box comes first in the record although it is the last parameter; swapping them would
    // compile and exchange the colours.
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
    // The plain option is written first, so both early returns below leave a complete text in the
    // buffer.
    snprintf(out, (size_t)size, "%.1023s", option);
    if (choice != typeahead_choice || !typeahead_text[0])
        return;
    const char* match = find_typed_text(option);
    if (!match)
        return;
    // The matched characters show as typed, in red.
    int before = (int)(match - option);
    // Typing "hil" into "Large hills" gives before = 6 and writes "Large ", a red "hil", then
    // "ls". The two colour codes take 9 bytes of the buffer.
    snprintf(out, (size_t)size, "%.*s\x1b[31m%s\x1b[0m%s", before, option, typeahead_text,
             match + strlen(typeahead_text));
}

// The label box ends a border short of width x split and the value box
// starts a border after it, so their borders meet exactly there.
static void draw_choice_face(const menu_choice* choice, int selected, float width, float align, float split)
{
    draw_menu_label(choice->label, &colours_label.text, &colours_label.box, width * split - item_border, align);
    qzglPushMatrix();
    qzglTranslatef(width * split + item_border, 0.0f, 0.0f);
    char value[1024];
    choice_value_text(choice, value, sizeof value);
    const item_colours* colours = selected ? &colours_item_selected : &colours_item;
    draw_menu_label(value, &colours->text, &colours->box, (1.0f - split) * width - item_border, align);
    qzglPopMatrix();
}

void draw_menu_choice(menu_choice* choice, int selected, const menu_pen* pen, const menu_scale* scale,
                      float width, float align, float split)
{
    choice->rect = item_hit_rect(pen, scale, width);
    draw_choice_face(choice, selected, width, align, split);
}

// The number field is never narrower than the text of 1000.00, so sliders
// of small ranges line up with the others.
static float slider_number_width(const menu_slider* slider)
{
    // Measures the maximum and not the current value, so the box keeps its width while the slider
    // moves. A maximum of 50 still reserves room for "1000.00".
    char number[64];
    snprintf(number, sizeof number, "%.2f", (double)std::max((float)slider->max, 1000.0f));
    return text_width(number);
}

static double slider_fill_fraction(const menu_slider* slider)
{
    // A value of 0 in a range of -10 to 30 fills 0.25. Values outside the range are held to an
    // empty or a full bar, so the fill cannot leave its box.
    double fraction = (slider->value - slider->min) / (slider->max - slider->min);
    if (!(fraction > 0.0)) // an empty range gives NaN
        return 0.0;
    return fraction < 1.0 ? fraction : 1.0;
}

// Label box, number box and bar side by side; their borders meet without a
// gap or an overlap.
static void draw_slider_face(const menu_slider* slider, int selected, float width, float align, float split)
{
    // With width 15, split 0.5 and a number width of 3, the label box spans 0 to 4.125, the number
    // 4.375 to 7.375 and the bar 7.625 to 15. Borders of 0.125 then meet at 4.25 and 7.5.
    const float number_w = slider_number_width(slider);
    const float bar_start = width * split + item_border;
    draw_menu_label(slider->label, &colours_label.text, &colours_label.box,
                    width * split - number_w - 3.0f * item_border, align);

    char number[64];
    snprintf(number, sizeof number, "%.2f", slider->value);
    qzglPushMatrix();
    qzglTranslatef(width * split - number_w - item_border, 0.0f, 0.0f);
    draw_menu_label(number, &colours_label.text, &colours_label.box, number_w, 1.0f);
    qzglPopMatrix();

    const item_colours* colours = selected ? &colours_item_selected : &colours_item;
    draw_framed_box(&colours->box, bar_start, 1.0f, width, 0.0f);
    const float fill_end = bar_start + (width - bar_start) * (float)slider_fill_fraction(slider);
    const rgba& fill = colours->text;
    draw_filled_rect(fill.r, fill.g, fill.b, fill.a, bar_start, 1.0f, fill_end, 0.0f);
}

void draw_menu_slider(menu_slider* slider, int selected, const menu_pen* pen, const menu_scale* scale,
                      float width, float align, float split)
{
    slider->rect = item_hit_rect(pen, scale, width);
    // Must match bar_start in draw_slider_face, or the recorded pixel ends would no longer be
    // those of the bar on screen.
    float bar_start = width * split + item_border;
    slider->bar_left = (int32_t)((pen->x + bar_start) * scale->sx);
    slider->bar_right = (int32_t)((pen->x + width) * scale->sx);
    draw_slider_face(slider, selected, width, align, split);
}

// The value box keeps its width whatever the text, and the text starts at
// its left edge; the cursor shows only on the selected field.
static void draw_text_field_face(const menu_text_field* field, int selected, float width, float align,
                                 float split)
{
    draw_menu_label(field->label, &colours_label.text, &colours_label.box, width * split - item_border, align);
    qzglPushMatrix();
    qzglTranslatef(width * split + item_border, 0.0f, 0.0f);
    const item_colours* colours = selected ? &colours_item_selected : &colours_item;
    // A framed box is used because draw_menu_label would widen to fit a long text.
    draw_framed_box(&colours->box, 0.0f, 1.0f, (1.0f - split) * width - item_border, 0.0f);
    // The cursor block is opaque, so it has to be drawn before the text or it would hide the
    // character it stands on.
    if (selected)
        draw_text_cursor(field, colour_text_cursor.r, colour_text_cursor.g, colour_text_cursor.b, field->cursor);
    if (field->text)
        draw_text_in(&colours->text, field->text);
    qzglPopMatrix();
}

void draw_menu_text_field(menu_text_field* field, int selected, const menu_pen* pen, const menu_scale* scale,
                          float width, float align, float split)
{
    field->rect = item_hit_rect(pen, scale, width);
    draw_text_field_face(field, selected, width, align, split);
}

// The width of the first n characters, measured as the text draws them.
static float prefix_width(const char* text, size_t n)
{
    char small[256];
    // Up to 255 characters fit the stack buffer with their terminator; longer prefixes take a heap
    // copy, freed below. The caller keeps n within the text's length.
    char* copy = n < sizeof small ? small : (char*)xmalloc((uint32_t)n + 1);
    memcpy(copy, text, n);
    copy[n] = 0;
    float width = text_width(copy);
    if (copy != small)
        checked_free(copy);
    return width;
}

void draw_text_cursor(const menu_text_field* field, float r, float g, float b, int position)
{
    if (!field->text || position < 0)
        return;
    const size_t length = strlen(field->text);
    // A position equal to the length is valid and marks the end; beyond it nothing is drawn. The
    // negative case is ruled out above, before the cast to an unsigned type.
    if ((size_t)position > length)
        return;
    const float x0 = prefix_width(field->text, (size_t)position);
    // At the end of the text the block is as wide as a space.
    const char under[2] = {position < (int)length ? field->text[position] : ' ', 0};
    const float x1 = x0 + text_width(under);
    qzglBindTexture(GL_TEXTURE_2D, white_texture);
    qzglDisable(GL_BLEND);
    float* colour = immediate_batch.current_color;
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = 1.0f;
    qzglBegin(GL_QUADS);
    qzglVertex2f(x0, 1.0f);
    qzglVertex2f(x0, 0.0f);
    qzglVertex2f(x1, 0.0f);
    qzglVertex2f(x1, 1.0f);
    qzglEnd();
}
