// stock_fonts: renders the three font images of the stock game data from a
// TrueType font of the system (DejaVu Sans Bold from fonts-dejavu-core)
// through FreeType.
//   stock_fonts <font-file> <output-folder>
// Writes "font.png" (the 94 printable ASCII characters, white ink),
// "numbers.png" and "numbers-condensed.png" (the ten digits, black ink, the
// condensed ones squeezed to three quarters of their width). Glyph cells are
// marked the way the program cuts them: the top-left pixel's colour is the
// marker; each band of glyphs starts on a row whose first pixel is a marker,
// and the marker dots along a band's top row end its cells. A band's top row
// holds nothing else, and ink never touches it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const uint8_t marker[4] = { 255, 0, 255, 255 };
const uint8_t blank[4] = { 255, 255, 255, 0 };

struct image {
    int width, height;
    std::vector<uint8_t> pixels;
    image(int w, int h) : width(w), height(h), pixels(4 * w * h)
    {
        for (int i = 0; i < w * h; i++)
            memcpy(&pixels[4 * i], blank, 4);
    }
    uint8_t* at(int x, int y) { return &pixels[4 * (y * width + x)]; }
};

bool write_png(const std::string& path, const image& img)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(img.height);
    for (int y = 0; y < img.height; y++)
        rows[y] = const_cast<png_bytep>(&img.pixels[4 * y * img.width]);
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0 && ok;
}

struct font_style {
    int pixel_size;   // FreeType's nominal size
    int cell_height;  // band height, marker row included
    int baseline;     // from the band's top
    float squeeze;    // horizontal scale
    uint8_t ink;      // 255 white, 0 black
    int padding;      // extra columns around each glyph
};

// Lays the characters out left to right in bands of cells as wide as each
// glyph's advance and draws them.
bool render_font(FT_Face face, const char* characters, const font_style& style, int width, int height,
                 const std::string& path)
{
    FT_Matrix squeeze = { static_cast<FT_Fixed>(style.squeeze * 0x10000), 0, 0, 0x10000 };
    FT_Set_Transform(face, &squeeze, nullptr);
    if (FT_Set_Pixel_Sizes(face, 0, style.pixel_size))
        return false;
    image img(width, height);
    int band_top = 0, x = 0;
    memcpy(img.at(0, 0), marker, 4);
    for (const char* p = characters; *p; p++) {
        if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER))
            return false;
        FT_GlyphSlot g = face->glyph;
        int advance = static_cast<int>((g->advance.x + 63) >> 6) + 2 * style.padding;
        if (x + advance >= width) {
            band_top += style.cell_height;
            x = 0;
            if (band_top + style.cell_height > height) {
                fprintf(stderr, "%s: the glyphs do not fit\n", path.c_str());
                return false;
            }
            memcpy(img.at(0, band_top), marker, 4);
        }
        const FT_Bitmap& bitmap = g->bitmap;
        for (unsigned row = 0; row < bitmap.rows; row++)
            for (unsigned column = 0; column < bitmap.width; column++) {
                int px = x + style.padding + g->bitmap_left + static_cast<int>(column);
                int py = band_top + style.baseline - g->bitmap_top + static_cast<int>(row);
                // Ink stays inside its cell and off the marker row.
                if (px < x || px >= x + advance || py <= band_top || py >= band_top + style.cell_height)
                    continue;
                uint8_t coverage = bitmap.buffer[row * bitmap.pitch + column];
                uint8_t* out = img.at(px, py);
                if (coverage > out[3]) {
                    out[0] = out[1] = out[2] = style.ink;
                    out[3] = coverage;
                }
            }
        x += advance;
        memcpy(img.at(x, band_top), marker, 4);
    }
    // The last band runs to the image's bottom: end the image with it.
    img.height = band_top + style.cell_height;
    img.pixels.resize(4 * img.width * img.height);
    return write_png(path, img);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: stock_fonts <font-file> <output-folder>\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        fprintf(stderr, "Can't read the font %s\n", argv[1]);
        return 1;
    }
    std::string folder = argv[2];
    std::string printable;
    for (int c = 33; c <= 126; c++)
        printable += static_cast<char>(c);
    // The main font: 32-pixel lines in a 512 x 256 texture.
    const font_style text = { 24, 32, 25, 1.0f, 255, 1 };
    // Plate digits: about 56 pixels wide and 60 high, so that two digits fit
    // a 128-pixel plate comfortably and three switch to the condensed ones.
    const font_style digits = { 80, 72, 66, 1.0f, 0, 0 };
    const font_style condensed = { 80, 72, 66, 0.7f, 0, 0 };
    bool ok = render_font(face, printable.c_str(), text, 512, 256, folder + "/font.png") &&
              render_font(face, "0123456789", digits, 1024, 128, folder + "/numbers.png") &&
              render_font(face, "0123456789", condensed, 1024, 128, folder + "/numbers-condensed.png");
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
