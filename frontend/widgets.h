// The widget kit: the menu item records that hold every setting of the game,
// the two overlay layouts, the item drawers that write each item's clickable
// rectangle back into its record, and the key handlers and setters that
// change an item. Immediate mode: a screen draws its items every frame and
// hands the selected item one input code at a time. Main thread only.
#pragma once
#include <cstdint>

// A clickable area in window client pixels, y downward; y0 is the top edge.
// All four -1 when the item has no area.
struct hit_rect {
    int32_t x0, y0, x1, y1;
};

struct menu_button {
    const char* label;
    hit_rect rect;
};

// The setting is the index into the options.
struct menu_choice {
    const char* label;
    const char* const* options;
    int32_t count;
    int32_t index;
    hit_rect rect;
};

// The setting is the value.
struct menu_slider {
    const char* label;
    double value, step, min, max;
    hit_rect rect;
    int32_t bar_left, bar_right; // pixel x of the bar's ends, written when drawn
};

// The setting is the text. The buffer holds capacity + 1 bytes and every byte
// after the text is zero, which overwrite typing at the end relies on.
struct menu_text_field {
    const char* label;
    int32_t capacity;
    char* text;
    int32_t cursor;      // 0..strlen(text)
    int32_t insert_mode; // 1 insert, anything else overwrite
    hit_rect rect;
};

// Where the next item is drawn, in virtual units including the window margin.
struct menu_pen {
    float x, y;
};

// Window pixels per virtual unit; y is negative because virtual y grows up.
struct menu_scale {
    float sx, sy;
};

struct rgba {
    float r, g, b, a;
};

// A box colour and the colour of the text on it.
struct item_colours {
    rgba box;
    rgba text;
};

const float item_border = 0.125f;
const float item_width = 15.0f;
const int32_t slider_grab_margin = 15;
const uint32_t menu_drag_code = 16;

extern const item_colours colours_item;           // button, choice value, bar, field value
extern const item_colours colours_item_selected;
extern const item_colours colours_list_odd;
extern const item_colours colours_list_even;
extern const item_colours colours_label;          // labels, slider number, titles
extern const item_colours colours_start;
extern const item_colours colours_start_selected;
extern const rgba colour_text_cursor;

// The input codes the menus react to, resolved by name at start-up.
struct menu_key_codes {
    uint32_t up, down, left, right, enter, keypad_enter, esc, pause, cursor_left, cursor_right,
        page_up, page_down, close;
};
extern menu_key_codes menu_keys;
// Looks the 13 codes up on the main display; a name it does not know leaves 0.
void resolve_menu_keys();

// Type-ahead of choices: the choice last typed into and what was typed.
extern menu_choice* typeahead_choice;
extern char typeahead_text[256];

// Kept by the frame loop: the pointer in client pixels and the client size.
extern int32_t mouse_x, mouse_y;
extern int32_t client_width, client_height;
// The half-extents of the overlay plane z = -1 in the current perspective.
extern float overlay_half_width, overlay_half_height;
// Unlit drawing without depth test on the overlay plane: the modelview is
// reset, pushed and moved to z = -1; the caller pops it when done.
void begin_overlay_plane();

// Layouts. A menu layout is a virtual screen `a` units tall, centred 4:3 in
// any window, with the pen starting at (b, c); a text layout has n lines per
// window height. end_layout ends either.
void begin_menu_layout(float a, float b, float c, menu_pen* pen, menu_scale* scale);
void begin_text_layout(float n);
void end_layout();
void menu_move_pen(menu_pen* pen, const menu_scale* scale, float dx, float dy);

// The menu layout's numbers, apart from the GL matrix.
struct menu_layout_geometry {
    float translate[3]; // to the 4:3 area's top-left corner
    float unit;         // the uniform scale
    menu_pen pen;
    menu_scale scale;
};
menu_layout_geometry compute_menu_layout(float a, float b, float c, float hx, float hy, int32_t width,
                                         int32_t height);

// Primitives, in the current layout's units.
void draw_filled_rect(float r, float g, float b, float a, float x0, float y0, float x1, float y1);
void draw_framed_box(const rgba* colour, float x0, float y0, float x1, float y1);
void draw_menu_label(const char* text, const rgba* text_colour, const rgba* box_colour, float min_width,
                     float align);

// Items: drawn at the current origin, one unit tall; each writes its rectangle.
void draw_menu_item(menu_button* button, int selected, const menu_pen* pen, const menu_scale* scale,
                    float width, float align);
void draw_menu_item_coloured(menu_button* button, int ignored, const menu_pen* pen, const menu_scale* scale,
                             float width, float align, const rgba* text_colour, const rgba* box_colour);
void draw_list_row(menu_button* button, int selected, const menu_pen* pen, const menu_scale* scale,
                   float width, float align, int row);
void draw_menu_choice(menu_choice* choice, int selected, const menu_pen* pen, const menu_scale* scale,
                      float width, float align, float split);
void draw_menu_slider(menu_slider* slider, int selected, const menu_pen* pen, const menu_scale* scale,
                      float width, float align, float split);
void draw_menu_text_field(menu_text_field* field, int selected, const menu_pen* pen, const menu_scale* scale,
                          float width, float align, float split);
void draw_text_cursor(const menu_text_field* field, float r, float g, float b, int position);

// The colours a list row takes.
const item_colours* list_row_colours(int selected, int row);

// The rectangle of an item drawn at the pen with this width.
hit_rect item_hit_rect(const menu_pen* pen, const menu_scale* scale, float width);
void clear_hit_rect(hit_rect* rect);

// The value text a choice shows: the option, with the type-ahead match
// marked in red while the choice is being typed into. At most 1023 characters.
void choice_value_text(const menu_choice* choice, char* out, int size);

// Hit tests and keys.
int mouse_in_rect(const hit_rect* rect);
int find_rect_under_mouse(hit_rect* const* list);
int menu_key_activates(const menu_button* button, uint32_t key);
void handle_choice_key(menu_choice* choice, uint32_t key);
void handle_slider_key(menu_slider* slider, uint32_t key);
void handle_text_field_key(menu_text_field* field, uint32_t key);
const char* find_typed_text(const char* option);

// Setters of the configuration, the setup reader and the console.
int set_choice_by_text(menu_choice* choice, const char* text);
int set_slider_from_text(menu_slider* slider, const char* text);
int set_text_field(menu_text_field* field, const char* text);
// Points a choice at a list of options built at run time; the index stays
// inside the list (0 for an empty one).
void set_choice_options(menu_choice* choice, const char* const* options, int32_t count);
// The selected option's text, "" when there is none.
const char* choice_text(const menu_choice* choice);
// Stores a value clamped to the slider's range (the clamp in single precision).
void set_slider_value(menu_slider* slider, double value);
// Reads one finite number with "%f"; 0 for text that is not a number, "nan"
// and "inf" included, which must never reach the physics from a shared file.
int parse_finite_float(const char* text, float* out);
