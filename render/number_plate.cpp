/*
 * Paints a digit string into a transparent white image, recolours it, reduces it to mip levels and
 * uploads the result. Measuring and drawing walk the text and the glyph boxes in the same way, so
 * the measured width equals the distance the pen travels and the centring holds. The order in the
 * builder matters: the recolouring comes before the reduction so that the smaller levels inherit
 * the plate's colours, and the outer ring is cleared last, on each level separately.
 */
#include "render/number_plate.h"

#include "core/alloc.h"
#include "render/font_text.h"
#include "render/image_pyramid.h"
#include "render/texture_upload.h"

#include <algorithm>
#include <cstring>

namespace {

struct glyph_box {
    int32_t left, top, right, bottom; // right and bottom excluded
};

// The font keeps its rectangles as fractions of its image; 0.25 of a 256 pixel wide font gives
// column 64. The casts drop any remainder.
glyph_box box_of(const font* f, unsigned char c)
{
    const float* r = f->rectangles[c];
    return { static_cast<int32_t>(r[0] * f->width), static_cast<int32_t>(r[1] * f->height),
             static_cast<int32_t>(r[2] * f->width), static_cast<int32_t>(r[3] * f->height) };
}

// Calls `each` with every character of the text outside escape sequences.
template <typename F> void for_each_character(const char* text, F each)
{
    for (const char* p = text; *p;) {
        if (*p == 27) {
            p = skip_escape_sequence(p);
            continue;
        }
        // The cast keeps bytes above 127 from turning into negative indexes into the font's
        // rectangles.
        each(static_cast<unsigned char>(*p++));
    }
}

void blend_pixel(uint8_t* out, const uint8_t* glyph, const float* colour)
{
    // The coverage, 0..1: a glyph alpha of 128 in a colour of alpha 1 gives about 0.5, so a black
    // glyph pixel then turns white into roughly 127.
    const float e = glyph[3] * colour[3] / 255;
    for (int k = 0; k < 3; k++)
        out[k] = static_cast<uint8_t>((glyph[k] * colour[k] / 255 * e + out[k] / 255.0f * (1 - e)) * 255);
    // E squared, not E: glyph edges fade faster than they cover.
    out[3] = static_cast<uint8_t>((out[3] / 255.0f * (1 - e) + e * e) * 255);
}

} // namespace

void digit_string_size(const font* f, const char* text, int32_t* width, int32_t* height)
{
    // Text without drawable characters measures 0 by 0.
    int32_t w = 0, h = 0;
    for_each_character(text, [&](unsigned char c) {
        glyph_box box = box_of(f, c);
        w += box.right - box.left;
        h = std::max(h, box.bottom - box.top);
    });
    *width = w;
    *height = h;
}

void blend_digit_string(uint8_t* image, int32_t width, int32_t height, float r, float g, float b, float a,
                        const char* text)
{
    if (!numbers_font.pixels)
        return;
    const font* f = &numbers_font;
    int32_t text_w, text_h;
    digit_string_size(f, text, &text_w, &text_h);
    // Up to an eighth of excess width is accepted before changing fonts: on a 128 pixel plate a
    // text of 144 keeps the normal digits and one of 145 takes the condensed ones, measured anew
    // because the centring below uses their size.
    if (width * 9 / 8 < text_w && condensed_numbers_font.pixels) {
        f = &condensed_numbers_font;
        digit_string_size(f, text, &text_w, &text_h);
    }
    const float colour[4] = { r, g, b, a };
    // Negative when the text is wider than the image: 144 on 128 starts at -8, and the bounds
    // tests below cut off both ends.
    int32_t pen_x = width / 2 - text_w / 2;
    const int32_t top_y = height / 2 - text_h / 2;
    for_each_character(text, [&](unsigned char c) {
        glyph_box box = box_of(f, c);
        for (int32_t row = box.top; row < box.bottom; row++) {
            int32_t y = top_y + row - box.top;
            // Both sides are tested, the row in the font image and the row in the target, since
            // either may lie outside its image. The columns get the same test.
            if (row < 0 || row >= f->height || y < 0 || y >= height)
                continue;
            for (int32_t column = box.left; column < box.right; column++) {
                int32_t x = pen_x + column - box.left;
                if (column < 0 || column >= f->width || x < 0 || x >= width)
                    continue;
                blend_pixel(image + 4 * (static_cast<size_t>(y) * width + x),
                            f->pixels + 4 * (static_cast<size_t>(row) * f->width + column), colour);
            }
        }
        pen_x += box.right - box.left;
    });
}

uint8_t* build_number_plate_image(const char* digits, int32_t width, int32_t height, const uint8_t* background,
                                  const uint8_t* foreground)
{
    uint8_t* pixels = allocate_image_pyramid(width, height, 4);
    const size_t top_pixels = static_cast<size_t>(width) * height;
    // White rather than black under zero alpha: the recolouring maps white to the background, so
    // untouched pixels and soft glyph edges blend towards the plate's colour.
    for (size_t i = 0; i < top_pixels; i++) {
        const uint8_t clear[4] = { 255, 255, 255, 0 };
        memcpy(pixels + 4 * i, clear, 4);
    }
    blend_digit_string(pixels, width, height, 1, 1, 1, 1, digits);
    // White becomes the background colour and black the foreground.
    for (size_t i = 0; i < top_pixels; i++)
        for (int k = 0; k < 3; k++) {
            // With background 200 and foreground 50, a value of 255 gives 200, 0 gives 50 and 51
            // gives 80. Alpha stays as it was blended.
            float value = pixels[4 * i + k];
            pixels[4 * i + k] = static_cast<uint8_t>(
                static_cast<float>(background[k] - foreground[k]) * value / 255.0f + foreground[k]);
        }
    build_rgba_mips(pixels, width, height);
    // The outer ring of every level is transparent white, so clamped
    // sampling never smears a digit over the plate's edge.
    uint8_t* level = pixels;
    // The levels lie one after another, each side halving but never below 1: 4x2, 2x1, 1x1. A
    // level of 2x2 or less is all ring and so becomes wholly clear.
    for (int32_t w = width, h = height;; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                    const uint8_t clear[4] = { 255, 255, 255, 0 };
                    memcpy(level + 4 * (static_cast<size_t>(y) * w + x), clear, 4);
                }
        level += 4 * static_cast<size_t>(w) * h;
        if (w == 1 && h == 1)
            break;
    }
    return pixels;
}

texture_id make_number_plate_texture(const char* digits, int32_t width, int32_t height, const uint8_t* background,
                                     const uint8_t* foreground)
{
    uint8_t* pixels = build_number_plate_image(digits, width, height, background, foreground);
    // The pyramid is needed only for the upload; the texture is what the caller keeps.
    texture_id texture = upload_texture_plain(pixels, width, height, 4);
    checked_free(pixels);
    return texture;
}
