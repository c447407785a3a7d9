// Bitmap fonts cut from ordinary images: glyph cells are marked by dots of a
// marker colour (the colour of the top-left pixel) along the top row of each
// band of glyphs, and bands by dots down the first column. The main font
// draws all text; the two digit fonts keep their pixels for painting
// numbers into textures.
#pragma once
#include "render/gl_init.h"

#include <cstdint>

struct font {
    texture_id texture;        // 0 when none (the digit fonts never get one)
    uint8_t* pixels;           // RGBA pyramid, kept for the digit fonts
    int32_t width, height;
    float rectangles[256][4];  // left s, top t, right s, bottom t (t = 0 at the top row)
    float advances[256];       // cell width / cell height; 2/3 without a cell
};

extern font main_font;
extern font numbers_font;
extern font condensed_numbers_font;

// The characters of the main font's cells, in cell order, and of the digit
// fonts'.
extern const char main_font_characters[];
extern const char digit_font_characters[];

// Clears the record: no texture or pixels, every rectangle 0, every advance
// 2/3.
void clear_font(font* f);

// Cuts the cells of a w x h RGBA image (level 0 of a pyramid) into the record
// for the characters in order, restarting at the first cell when the cells
// run out; the space gets the advance of '-'. Marker pixels on the bands'
// top rows become transparent white. 0 when the image holds no cell (the
// record is left cleared).
int cut_font_cells(font* f, uint8_t* pixels, int32_t width, int32_t height, const char* characters);

// Loads the image, cuts it and keeps its pixels (with their mip levels) in
// the record; prints "Can't open font '<name>'" on the console when the image
// cannot be read or holds no cell.
void cut_font_atlas(font* f, const char* name, const char* characters);

// At start-up, once the GL context and the file index exist: the main font
// from "@font.png" as a texture, the digit fonts from "@numbers.png" and
// "@numbers-condensed.png" as kept pixels.
void load_fonts();
// At shutdown: textures deleted, kept pixels freed.
void free_fonts();
