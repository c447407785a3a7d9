// Text in the main font: ANSI colour escapes, the layout of lines and tabs,
// widths, and the drawing routines. Text is drawn at the current modelview
// origin in units of one line height: the first line spans y = 0 to 1, x
// grows to the right and each further line lies one unit lower.
#pragma once
#include <cstdint>

// The colour state of a text being drawn: bits 0-2 a palette colour, 8
// bright, 16 the caller's colour, 32 the shadow pass.
enum {
    text_flag_bright = 8,
    text_flag_caller_colour = 16,
    text_flag_shadow = 32,
    text_flags_text_pass = 16,
    text_flags_shadow_pass = 48,
};

extern const float text_palette[16][3];

// The end of the escape sequence starting at `text` (an ESC): an optional
// '[' and every byte up to and including the first in '@'..'~', or the end.
const char* skip_escape_sequence(const char* text);
// Applies the sequence from `start` to `end` (as skip_escape_sequence gives
// it) to the flags: only ESC '[' ... 'm' changes anything.
void parse_colour_escape(const char* start, const char* end, int32_t* flags);
// The colour of a glyph drawn with the flags in the caller's colour.
void glyph_colour(int32_t flags, const float* caller, float* out);

// The widest line in line heights, measured with the main font.
float text_width(const char* text);

// While set, texts draw nothing (their layout is the same): a frame can be
// compared with the same frame without its text, as the tests of text
// contrast do.
extern int32_t font_text_hidden;

// Every glyph as one quads primitive on the unlit program, blending on.
void draw_font_text(float r, float g, float b, float a, const char* text, int32_t initial_flags);

void draw_text(float r, float g, float b, float a, const char* text);
void draw_text_shadowed(float r, float g, float b, float a, const char* text);
void draw_text_shadowed_grey(const char* text);
void draw_text_centred(float r, float g, float b, float a, float x0, float x1, const char* text);
void draw_text_centred_shadowed(float r, float g, float b, float a, float x0, float x1, const char* text);
void draw_text_right_shadowed(float r, float g, float b, float a, float x, const char* text);
