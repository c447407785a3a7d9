/*
 * Lays out and draws strings as textured quads, one per glyph, through the vertex batch. The
 * public routines place the text with a matrix translation, and each pass that has something to
 * show goes to draw_font_text, which walks the string, follows colour escapes and emits the quads.
 * A shadowed text is two passes over the same string: the offset shadow first, then the text
 * blended over it. text_width walks the string by the same layout rules, so a change to how a
 * character advances must be made in both.
 */
#include "render/font_text.h"

#include "render/command_queue.h"
#include "render/font.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"

#include <algorithm>
#include <cctype>
#include <cmath>

// Indexed by the low four flag bits: 1 adds red, 2 green, 4 blue, and 8 selects the bright half.
// Bright black, entry 8, is still black.
const float text_palette[16][3] = {
    { 0, 0, 0 },          { 0.75f, 0, 0 },    { 0, 0.75f, 0 },    { 0.75f, 0.75f, 0 },
    { 0, 0, 0.75f },      { 0.75f, 0, 0.75f }, { 0, 0.75f, 0.75f }, { 0.75f, 0.75f, 0.75f },
    { 0, 0, 0 },          { 1, 0, 0 },        { 0, 1, 0 },        { 1, 1, 0 },
    { 0, 0, 1 },          { 1, 0, 1 },        { 0, 1, 1 },        { 1, 1, 1 },
};

namespace {

const char escape = 27;

bool is_final_byte(char c)
{
    return c >= '@' && c <= '~';
}

// Where the next tab stop lies: every 8 space advances.
float next_tab_stop(float x, float space)
{
    float stop = 8 * space;
    // A zero or NaN advance has no tab stops, and the division below must not see it.
    if (!(stop > 0))
        return x;
    // A position already on a stop moves to the next one: with a space of 0.5 the stops lie 4
    // apart, so 3 goes to 4 and 4 goes to 8.
    return (std::floor(x / stop) + 1) * stop;
}

// Whether any byte is other than white space.
bool has_visible_character(const char* text)
{
    // An ESC byte is not white space, so a string of escapes alone counts as visible.
    for (const char* p = text; *p; p++)
        if (!isspace(static_cast<unsigned char>(*p)))
            return true;
    return false;
}

bool pass_draws(const char* text)
{
    return main_font.texture != 0 && has_visible_character(text);
}

} // namespace

const char* skip_escape_sequence(const char* text)
{
    const char* p = text + 1;
    // '[' itself lies in the final byte range and would end the sequence at once if it were not
    // stepped over here.
    if (*p == '[')
        p++;
    while (*p) {
        if (is_final_byte(*p))
            return p + 1;
        p++;
    }
    // An unfinished sequence yields the terminator, which ends the caller's loop.
    return p;
}

void parse_colour_escape(const char* start, const char* end, int32_t* flags)
{
    if (end - start < 3 || start[1] != '[' || end[-1] != 'm')
        return;
    int32_t numbers[64];
    int count = 0;
    const char* p = start + 2;
    const char* last = end - 1;
    while (count < 64 && p < last && *p >= '0' && *p <= '9') {
        int32_t n = 0;
        while (p < last && *p >= '0' && *p <= '9') {
            // Digits stop counting once n reaches 100000, so a long run cannot overflow and n
            // stays below 1000000.
            n = n < 100000 ? n * 10 + (*p - '0') : n;
            p++;
        }
        numbers[count++] = n;
        // Reading ends at the first byte that does not fit, and the numbers before it still apply.
        if (p < last && *p == ';')
            p++;
        else
            break;
    }
    // A sequence with no leading number, such as ESC[m, acts as a reset.
    if (count == 0)
        numbers[count++] = 0;
    const bool shadow = (*flags & text_flag_shadow) != 0;
    // Codes apply left to right, and every branch preserves the shadow bit. In the text pass,
    // ESC[1;31m takes the flags from 16 to 24 and then to 9, which is bright red. Codes 30-37
    // colour only the text pass and 40-47 only the shadow pass, so one string can set both
    // colours.
    for (int i = 0; i < count; i++) {
        int32_t n = numbers[i];
        if (n == 0)
            *flags = (*flags & text_flag_shadow) | text_flag_caller_colour;
        else if (n == 1)
            *flags |= text_flag_bright;
        else if (n == 22)
            *flags &= ~text_flag_bright;
        else if (n >= 30 && n <= 37 && !shadow)
            *flags = (*flags & (text_flag_bright | text_flag_shadow)) | (n - 30);
        else if (n >= 40 && n <= 47 && shadow)
            *flags = (*flags & (text_flag_bright | text_flag_shadow)) | (n - 40);
    }
}

void glyph_colour(int32_t flags, const float* caller, float* out)
{
    if (flags & text_flag_caller_colour) {
        for (int k = 0; k < 3; k++)
            out[k] = flags & text_flag_bright ? std::min(caller[k] + 0.25f, 1.0f) : caller[k];
    } else {
        for (int k = 0; k < 3; k++)
            out[k] = text_palette[flags & 15][k];
    }
    // Alpha comes from the caller even for palette colours, so a faded text or a half-transparent
    // shadow keeps its strength.
    out[3] = caller[3];
}

float text_width(const char* text)
{
    const float space = main_font.advances[static_cast<unsigned char>(' ')];
    float x = 0, widest = 0;
    for (const char* p = text; *p;) {
        if (*p == escape) {
            p = skip_escape_sequence(p);
            continue;
        }
        auto c = static_cast<unsigned char>(*p++);
        if (c == '\r' || c == '\n') {
            // Both line characters restart the line, but the widest position reached so far is
            // kept.
            x = 0;
            continue;
        }
        x = c == '\t' ? next_tab_stop(x, space) : x + main_font.advances[c];
        widest = std::max(widest, x);
    }
    return widest;
}

int32_t font_text_hidden;

void draw_font_text(float r, float g, float b, float a, const char* text, int32_t initial_flags)
{
    if (font_text_hidden)
        return;
    qzglUseProgram(slot_unlit);
    qzglEnable(GL_BLEND);
    qzglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    qzglBindTexture(GL_TEXTURE_2D, main_font.texture);
    const float caller[4] = { r, g, b, a };
    const float space = main_font.advances[static_cast<unsigned char>(' ')];
    int32_t flags = initial_flags;
    float x = 0, y = 0;
    // These point at the batch's current attributes, so each value has to be written before the
    // vertex it belongs to.
    float* colour = immediate_batch.current_color;
    float* texcoord = immediate_batch.current_texcoord;
    qzglBegin(GL_QUADS);
    for (const char* p = text; *p;) {
        if (*p == escape) {
            const char* end = skip_escape_sequence(p);
            parse_colour_escape(p, end, &flags);
            p = end;
            continue;
        }
        auto c = static_cast<unsigned char>(*p++);
        switch (c) {
        case ' ':
            x += space;
            continue;
        case '\r':
            x = 0;
            continue;
        case '\n':
            x = 0;
            // The second line therefore spans y = -1 to 0.
            y -= 1;
            continue;
        case '\t':
            x = next_tab_stop(x, space);
            continue;
        default:
            break;
        }
        glyph_colour(flags, caller, colour);
        const float* rect = main_font.rectangles[c];
        const float advance = main_font.advances[c];
        texcoord[2] = 0;
        texcoord[3] = 1;
        // The corners run top left, bottom left, bottom right, top right, so one texture
        // coordinate changes between neighbours. The rectangle's top t goes with y + 1, because t
        // grows downwards in the image while y grows upwards.
        texcoord[0] = rect[0];
        texcoord[1] = rect[1];
        qzglVertex2f(x, y + 1);
        texcoord[1] = rect[3];
        qzglVertex2f(x, y);
        texcoord[0] = rect[2];
        qzglVertex2f(x + advance, y);
        texcoord[1] = rect[1];
        qzglVertex2f(x + advance, y + 1);
        x += advance;
    }
    qzglEnd();
}

void draw_text(float r, float g, float b, float a, const char* text)
{
    if (pass_draws(text))
        draw_font_text(r, g, b, a, text, text_flags_text_pass);
}

// The shadow lies a sixteenth of a line right and down at half the alpha. The matrix is popped
// before the text pass, which must not be offset.
void draw_text_shadowed(float r, float g, float b, float a, const char* text)
{
    qzglPushMatrix();
    qzglTranslatef(1.0f / 16, -1.0f / 16, 0);
    if (pass_draws(text))
        draw_font_text(0, 0, 0, a / 2, text, text_flags_shadow_pass);
    qzglPopMatrix();
    draw_text(r, g, b, a, text);
}

void draw_text_shadowed_grey(const char* text)
{
    qzglPushMatrix();
    qzglTranslatef(1.0f / 16, -1.0f / 16, 0);
    if (pass_draws(text))
        draw_font_text(0, 0, 0, 0.5f, text, text_flags_shadow_pass);
    qzglPopMatrix();
    draw_text(0.75f, 0.75f, 0.75f, 1, text);
}

void draw_text_centred(float r, float g, float b, float a, float x0, float x1, const char* text)
{
    qzglPushMatrix();
    // Between x0 = 2 and x1 = 10, a text 4 wide starts at 4. A wider text spills over both ends
    // equally. Of several lines the widest is centred, and the others share its left edge.
    qzglTranslatef(x0 + (x1 - x0 - text_width(text)) / 2, 0, 0);
    draw_text(r, g, b, a, text);
    qzglPopMatrix();
}

void draw_text_centred_shadowed(float r, float g, float b, float a, float x0, float x1, const char* text)
{
    qzglPushMatrix();
    qzglTranslatef(x0 + (x1 - x0 - text_width(text)) / 2, 0, 0);
    draw_text_shadowed(r, g, b, a, text);
    qzglPopMatrix();
}

void draw_text_right_shadowed(float r, float g, float b, float a, float x, const char* text)
{
    qzglPushMatrix();
    // The widest line ends at x; its shadow reaches a sixteenth further.
    qzglTranslatef(x - text_width(text), 0, 0);
    draw_text_shadowed(r, g, b, a, text);
    qzglPopMatrix();
}
