/*
 * Cuts glyph cells out of font images and turns them into texture rectangles and advances.
 * load_fonts sends each image through cut_font_atlas, which reads it, has cut_font_cells find the
 * cells and blank the markers, and then builds the mip levels. The main font's pixels become a
 * texture and are freed at once, while the digit fonts keep theirs until free_fonts. An image that
 * fails leaves its record cleared, so a texture of 0 or null pixels tells users of the font that
 * it is absent.
 */
#include "render/font.h"

#include "core/alloc.h"
#include "core/console.h"
#include "render/gl_direct.h"
#include "render/image_pyramid.h"
#include "render/image_readers.h"
#include "render/texture_upload.h"

#include <cstdio>
#include <cstring>
#include <vector>

font main_font;
font numbers_font;
font condensed_numbers_font;

const char main_font_characters[] = "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                    "abcdefghijklmnopqrstuvwxyz{|}~";
const char digit_font_characters[] = "0123456789";

// Overwrites the texture name and the pixel pointer without releasing them, so whoever owns them
// must do that first, as free_fonts does.
void clear_font(font* f)
{
    f->texture = 0;
    f->pixels = nullptr;
    f->width = f->height = 0;
    memset(f->rectangles, 0, sizeof f->rectangles);
    for (float& a : f->advances)
        a = 2.0f / 3.0f;
}

namespace {

struct cell {
    int32_t left, right, top, bottom;
};

uint32_t pixel_at(const uint8_t* pixels, int32_t width, int32_t x, int32_t y)
{
    uint32_t value;
    // The four bytes are only compared for equality, alpha included, so byte order does not
    // matter.
    memcpy(&value, pixels + 4 * (static_cast<size_t>(y) * width + x), 4);
    return value;
}

} // namespace

int cut_font_cells(font* f, uint8_t* pixels, int32_t width, int32_t height, const char* characters)
{
    clear_font(f);
    if (width < 1 || height < 1)
        return 0;
    const uint32_t marker = pixel_at(pixels, width, 0, 0);
    std::vector<int32_t> band_tops = { 0 };
    for (int32_t y = 1; y < height; y++)
        if (pixel_at(pixels, width, 0, y) == marker)
            band_tops.push_back(y);
    // Characters take the cells in order, so cells past the last character
    // are never used: a picture full of markers keeps no more than that.
    const size_t count = strlen(characters);
    std::vector<cell> cells;
    for (size_t band = 0; band < band_tops.size(); band++) {
        int32_t top = band_tops[band];
        // The last band has no marker below it and runs to the bottom of the image.
        int32_t bottom = band + 1 < band_tops.size() ? band_tops[band + 1] : height;
        int32_t left = 0;
        for (int32_t x = 1; x < width && cells.size() < count; x++) {
            if (pixel_at(pixels, width, x, top) != marker)
                continue;
            // A marker closes one cell and opens the next: markers at x = 0, 10 and 25 give cells
            // 0-10 and 10-25. Pixels right of the last marker belong to no cell.
            cells.push_back({ left, x, top, bottom });
            left = x;
        }
    }
    if (cells.empty())
        return 0;
    for (size_t i = 0; i < count; i++) {
        // With 10 cells, the eleventh character wraps to cell 0.
        const cell& c = cells[i % cells.size()];
        auto code = static_cast<unsigned char>(characters[i]);
        f->rectangles[code][0] = static_cast<float>(c.left) / width;
        f->rectangles[code][1] = static_cast<float>(c.top) / height;
        f->rectangles[code][2] = static_cast<float>(c.right) / width;
        f->rectangles[code][3] = static_cast<float>(c.bottom) / height;
        f->advances[code] = static_cast<float>(c.right - c.left) / static_cast<float>(c.bottom - c.top);
    }
    // Digit fonts have no '-' cell, so their space keeps the default 2/3.
    f->advances[static_cast<unsigned char>(' ')] = f->advances[static_cast<unsigned char>('-')];
    // The markers must not show: they become transparent white.
    const uint8_t clear[4] = { 255, 255, 255, 0 };
    // This has to follow the cutting, which finds the cells by these pixels.
    for (int32_t top : band_tops)
        for (int32_t x = 0; x < width; x++)
            if (pixel_at(pixels, width, x, top) == marker)
                memcpy(pixels + 4 * (static_cast<size_t>(top) * width + x), clear, 4);
    f->width = width;
    f->height = height;
    return 1;
}

void cut_font_atlas(font* f, const char* name, const char* characters)
{
    clear_font(f);
    int32_t width = 0, height = 0;
    uint8_t* pixels = nullptr;
    if (!load_image_rgba(name, &pixels, &width, &height))
        pixels = nullptr;
    if (!pixels || !cut_font_cells(f, pixels, width, height, characters)) {
        if (pixels)
            checked_free(pixels);
        char line[600];
        snprintf(line, sizeof line, "Can't open font '%.512s'", name);
        console_print(line);
        return;
    }
    // The levels are built after the markers are blanked, so the marker colour does not blend into
    // the smaller ones.
    build_rgba_mips(pixels, width, height);
    f->pixels = pixels;
}

void load_fonts()
{
    cut_font_atlas(&main_font, "@font.png", main_font_characters);
    if (main_font.pixels) {
        main_font.texture = upload_texture_plain(main_font.pixels, main_font.width, main_font.height, 4);
        // Only the pixels go; the rectangles and advances are still needed to lay out text.
        checked_free(main_font.pixels);
        main_font.pixels = nullptr;
    }
    cut_font_atlas(&numbers_font, "@numbers.png", digit_font_characters);
    cut_font_atlas(&condensed_numbers_font, "@numbers-condensed.png", digit_font_characters);
}

void free_fonts()
{
    for (font* f : { &main_font, &numbers_font, &condensed_numbers_font }) {
        if (f->texture)
            qzglDeleteTextures(1, &f->texture);
        if (f->pixels)
            checked_free(f->pixels);
        // Clearing the record makes a second call find nothing to release.
        clear_font(f);
    }
}
