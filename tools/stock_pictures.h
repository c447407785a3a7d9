// The stock pictures the program loads at start-up and on every track: the
// white texture, the tachometer dial, the gear digits, the timing panel, the
// title picture, the default roost particle and the six sky pictures. All
// are drawn here from shapes, noise and text, with no source picture; text
// is rendered through FreeType from the font the build names in
// VELMOOR_STOCK_FONT_FILE (DejaVu Sans Bold, the stock fonts' font). Shapes
// are anti-aliased from their signed distances, so every edge is smooth.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/stock_swatches.h"
#include "tools/stock_track.h"

namespace stock_pictures {

struct colour {
    float r, g, b, a;
};

struct picture {
    int width, height, channels;
    std::vector<uint8_t> pixels;
    picture(int w, int h, int c, colour fill = {0, 0, 0, 0}) : width(w), height(h), channels(c), pixels((size_t)w * h * c)
    {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) set(x, y, fill);
    }
    uint8_t* at(int x, int y) { return &pixels[((size_t)y * width + x) * channels]; }
    void set(int x, int y, colour c)
    {
        uint8_t* p = at(x, y);
        const float v[4] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < channels; k++) p[k] = (uint8_t)std::lround(std::clamp(v[k], 0.0f, 1.0f) * 255.0f);
    }
    // Paints `c` over the pixel with `coverage` (0..1) times its alpha.
    void blend(int x, int y, colour c, float coverage)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
        uint8_t* p = at(x, y);
        const float a = std::clamp(coverage, 0.0f, 1.0f) * c.a;
        const float src[3] = {c.r, c.g, c.b};
        if (channels == 3) {
            for (int k = 0; k < 3; k++) p[k] = (uint8_t)std::lround((p[k] / 255.0f * (1 - a) + src[k] * a) * 255.0f);
            return;
        }
        const float under = p[3] / 255.0f, out = a + under * (1 - a);
        for (int k = 0; k < 3; k++) {
            float v = out > 0 ? (src[k] * a + p[k] / 255.0f * under * (1 - a)) / out : 0;
            p[k] = (uint8_t)std::lround(v * 255.0f);
        }
        p[3] = (uint8_t)std::lround(out * 255.0f);
    }
};

inline colour rgb(int r, int g, int b, float a = 1.0f)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}

inline colour mix(colour a, colour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Fills a shape given by its signed distance in pixels (negative inside),
// sampled at pixel centres: a one-pixel ramp across the edge.
inline void fill_shape(picture& p, colour c, const std::function<float(float, float)>& distance)
{
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            float d = distance(x + 0.5f, y + 0.5f);
            if (d < 0.5f) p.blend(x, y, c, 0.5f - d);
        }
}

inline float disc_distance(float x, float y, float cx, float cy, float radius)
{
    return std::hypot(x - cx, y - cy) - radius;
}

inline float ring_distance(float x, float y, float cx, float cy, float radius, float width)
{
    return std::fabs(std::hypot(x - cx, y - cy) - radius) - width / 2;
}

// A segment with round ends, `width` thick.
inline float segment_distance(float x, float y, float ax, float ay, float bx, float by, float width)
{
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - ax - t * dx, y - ay - t * dy) - width / 2;
}

inline float rounded_box_distance(float x, float y, float x0, float y0, float x1, float y1, float radius)
{
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// The font, opened once for the whole run of the generator.
inline FT_Face font_face()
{
    static FT_Library library = nullptr;
    static FT_Face face = nullptr;
    if (face) return face;
#ifdef VELMOOR_STOCK_FONT_FILE
    const char* file = VELMOOR_STOCK_FONT_FILE;
#else
    const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
#endif
    if (FT_Init_FreeType(&library) || FT_New_Face(library, file, 0, &face)) {
        fprintf(stderr, "Can't read the font %s\n", file);
        exit(1);
    }
    return face;
}

inline void select_size(int pixel_size)
{
    FT_Set_Transform(font_face(), nullptr, nullptr);
    if (FT_Set_Pixel_Sizes(font_face(), 0, (FT_UInt)pixel_size)) {
        fprintf(stderr, "Can't size the font to %d pixels\n", pixel_size);
        exit(1);
    }
}

inline int text_width(const std::string& text, int pixel_size)
{
    select_size(pixel_size);
    int width = 0;
    for (unsigned char ch : text) {
        if (FT_Load_Char(font_face(), ch, FT_LOAD_DEFAULT)) continue;
        width += (int)((font_face()->glyph->advance.x + 63) >> 6);
    }
    return width;
}

// Draws `text` with its baseline at y, starting at x.
inline void draw_text(picture& p, const std::string& text, int pixel_size, int x, int y, colour c)
{
    select_size(pixel_size);
    for (unsigned char ch : text) {
        if (FT_Load_Char(font_face(), ch, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = font_face()->glyph;
        const FT_Bitmap& bitmap = g->bitmap;
        for (unsigned row = 0; row < bitmap.rows; row++)
            for (unsigned column = 0; column < bitmap.width; column++)
                p.blend(x + g->bitmap_left + (int)column, y - g->bitmap_top + (int)row, c,
                        bitmap.buffer[row * bitmap.pitch + column] / 255.0f);
        x += (int)((g->advance.x + 63) >> 6);
    }
}

// Text centred on (cx, cy): the middle of its width, and of the digits'
// height about the baseline.
inline void draw_text_centred(picture& p, const std::string& text, int pixel_size, float cx, float cy, colour c,
                              int outline = 0, colour outline_colour = {0, 0, 0, 1})
{
    const int x = (int)std::lround(cx - text_width(text, pixel_size) / 2.0f);
    const int y = (int)std::lround(cy + pixel_size * 0.36f);
    for (int dy = -outline; dy <= outline; dy++)
        for (int dx = -outline; dx <= outline; dx++)
            if ((dx || dy) && dx * dx + dy * dy <= outline * outline + 1)
                draw_text(p, text, pixel_size, x + dx, y + dy, outline_colour);
    draw_text(p, text, pixel_size, x, y, c);
}

inline void png_append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

inline void png_no_flush(png_structp) {}

// The picture as an 8-bit RGB or RGBA PNG file's bytes.
inline std::string png_bytes(const picture& p)
{
    std::string out;
    std::vector<png_bytep> rows(p.height);
    for (int y = 0; y < p.height; y++)
        rows[y] = const_cast<png_bytep>(&p.pixels[(size_t)y * p.width * p.channels]);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_set_write_fn(png, &out, png_append, png_no_flush);
        png_set_IHDR(png, info, p.width, p.height, 8, p.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        fprintf(stderr, "Can't encode a %dx%d picture as PNG\n", p.width, p.height);
        exit(1);
    }
    return out;
}

// A binary PPM of an RGB picture.
inline std::string ppm_bytes(const picture& p)
{
    return "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n" +
           std::string(p.pixels.begin(), p.pixels.end());
}

inline std::string white_png()
{
    return png_bytes(picture(1, 1, 3, {1, 1, 1, 1}));
}

// The tachometer's needle turns clockwise from straight up by
// (rpm / 21333.3 - 0.375) of a turn: 0 rpm sits 135 degrees left of the top,
// 8000 rpm at the top and 16000 rpm 135 degrees right. The dial covers a
// square two units wide, the needle reaches 0.75 units from the centre.
inline float tach_angle(double rpm)
{
    return (float)((rpm * 4.6875e-5 - 0.375) * 2 * stock_track::pi);
}

inline std::string tach_png()
{
    const int side = 256;
    const float c = side / 2.0f, unit = side / 2.0f;
    picture p(side, side, 4);
    fill_shape(p, rgb(34, 35, 40), [&](float x, float y) { return disc_distance(x, y, c, c, 0.985f * unit); });
    fill_shape(p, rgb(176, 180, 188), [&](float x, float y) { return ring_distance(x, y, c, c, 0.95f * unit, 4.5f); });
    fill_shape(p, rgb(14, 15, 19), [&](float x, float y) { return disc_distance(x, y, c, c, 0.91f * unit); });
    // The red zone from 12000 rpm up.
    const float red_start = tach_angle(12000), red_end = tach_angle(16000);
    fill_shape(p, rgb(196, 34, 30), [&](float x, float y) {
        float a = std::atan2(x - c, c - y);
        float band = ring_distance(x, y, c, c, 0.80f * unit, 0.09f * unit);
        float r = std::hypot(x - c, y - c);
        float edge = std::max(red_start - a, a - red_end) * r;
        return std::max(band, edge);
    });
    for (int rpm = 0; rpm <= 16000; rpm += 500) {
        const bool major = rpm % 1000 == 0;
        const float a = tach_angle(rpm), s = std::sin(a), k = -std::cos(a);
        const float inner = (major ? 0.70f : 0.77f) * unit, outer = 0.86f * unit;
        const colour tick = rpm >= 12000 ? rgb(255, 226, 220) : rgb(236, 238, 240);
        fill_shape(p, tick, [&](float x, float y) {
            return segment_distance(x, y, c + inner * s, c + inner * k, c + outer * s, c + outer * k,
                                    major ? 3.5f : 2.0f);
        });
        if (rpm % 2000 == 0) {
            const float r = 0.55f * unit;
            draw_text_centred(p, std::to_string(rpm / 1000), 19, c + r * s, c + r * k, rgb(236, 238, 240));
        }
    }
    draw_text_centred(p, "x1000 rpm", 12, c, c + 0.52f * unit, rgb(150, 154, 162));
    return png_bytes(p);
}

// The gear digits: a 3 x 3 grid of cells, gear index g (0 first .. 5 sixth)
// in column g mod 3 and row g / 3. The digit shows in the middle of the
// tachometer, so the cells are clear around it.
inline std::string shifter_png()
{
    const int side = 256;
    const float cell = side / 3.0f;
    picture p(side, side, 4);
    for (int gear = 0; gear < 6; gear++) {
        const float cx = (gear % 3 + 0.5f) * cell, cy = (gear / 3 + 0.5f) * cell;
        draw_text_centred(p, std::to_string(gear + 1), 50, cx, cy, rgb(255, 196, 48), 3, rgb(0, 0, 0, 0.85f));
    }
    return png_bytes(p);
}

// The timing panel: a pit board whose face spans texture rows 0.1875 to
// 0.875 across the full width; the panel's texts are written on it in black
// from 0.37 of its width on, beside a chequered flag.
inline std::string pitboard_png()
{
    const int side = 256;
    const float top = 0.1875f * side, bottom = 0.875f * side;
    picture p(side, side, 4);
    fill_shape(p, rgb(52, 56, 64), [&](float x, float y) {
        return rounded_box_distance(x, y, 2, top + 1, side - 2, bottom - 1, 10);
    });
    fill_shape(p, rgb(246, 246, 242), [&](float x, float y) {
        return rounded_box_distance(x, y, 10, top + 9, side - 10, bottom - 9, 5);
    });
    // A flag at the left, two squares wide per row, on a pole.
    const float fx = 24, fy = top + 22, square = 9;
    fill_shape(p, rgb(90, 92, 98), [&](float x, float y) { return segment_distance(x, y, fx - 3, fy - 2, fx - 3, fy + 96, 3); });
    for (int row = 0; row < 5; row++)
        for (int col = 0; col < 6; col++) {
            const float x0 = fx + col * square, y0 = fy + row * square;
            const colour c = (row + col) % 2 ? rgb(250, 250, 250) : rgb(18, 18, 18);
            fill_shape(p, c, [&](float x, float y) { return rounded_box_distance(x, y, x0, y0, x0 + square, y0 + square, 0.01f); });
        }
    fill_shape(p, rgb(18, 18, 18), [&](float x, float y) {
        float box = rounded_box_distance(x, y, fx, fy, fx + 6 * square, fy + 5 * square, 0.01f);
        return std::fabs(box) - 0.6f;
    });
    // A rule between the flag and the writing.
    fill_shape(p, rgb(200, 34, 30), [&](float x, float y) { return segment_distance(x, y, 88, top + 18, 88, bottom - 18, 3); });
    return png_bytes(p);
}

// Sums of value noise at doubling frequencies, about 0..1.
inline double fractal_noise(double x, double z, int octaves)
{
    double sum = 0, weight = 0, amplitude = 1;
    for (int k = 0; k < octaves; k++) {
        sum += amplitude * stock_track::value_noise(x, z);
        weight += amplitude;
        amplitude *= 0.5;
        x = x * 2 + 17.3;
        z = z * 2 - 5.1;
    }
    return sum / weight;
}

// The colour of the sky in a direction (x, y, z), y up, any length: a
// gradient from the haze at the horizon to the zenith, the sun with its glow
// where the stock track's sun is, and fair-weather clouds on a plane above.
inline colour sky_colour(double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
    // Below the horizon the sky box shows only beyond the terrain's edge:
    // there it is far grass in the haze, within a few degrees as dark as the
    // field's own, so the ground seems to run on to the horizon.
    const colour horizon = rgb(204, 222, 236), zenith = rgb(48, 104, 186), ground = rgb(74, 102, 58);
    colour c = y >= 0 ? mix(horizon, zenith, (float)std::pow(y, 0.55)) : mix(horizon, ground, (float)std::min(1.0, -y * 25));
    if (y > 0.015) {
        const double u = x / y * 0.9, v = z / y * 0.9;
        const double n = fractal_noise(u + 40, v + 40, 5);
        const float cover = (float)(stock_track::smoothstep(0.52, 0.72, n) * stock_track::smoothstep(0.015, 0.2, y));
        const float shade = (float)stock_track::smoothstep(0.52, 0.9, n);
        c = mix(c, mix(rgb(250, 250, 252), rgb(196, 202, 214), shade * 0.6f), cover * 0.9f);
    }
    const double s = x * stock_track::sun[0] + y * stock_track::sun[1] + z * stock_track::sun[2];
    if (s > 0) {
        const float glow = (float)(0.55 * std::pow(s, 48) + 0.18 * std::pow(s, 6));
        c = mix(c, rgb(255, 246, 224), std::min(1.0f, glow));
        if (s > 0.9993) c = rgb(255, 253, 246);
    }
    c.a = 1;
    return c;
}

// One face of the sky box, 128 pixels a side, the corners in the order the
// sky box draws them. The box draws a face from texture coordinate 1/128 to
// 127/128, the lines between the outermost two texels on each side, so
// texel (i, j) looks through the face's corner c0 plus (i - 0.5) / 126 of
// the way to c3 and (j - 0.5) / 126 of the way to c1: the face's edges then
// show the very directions of the cube's edges and neighbouring faces meet
// without a seam, the outermost texels lying just beyond the face.
inline std::string sky_face_ppm(const float c0[3], const float c1[3], const float c3[3])
{
    const int side = 128;
    picture p(side, side, 3);
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            const double s = (i - 0.5) / (side - 2), t = (j - 0.5) / (side - 2);
            double d[3];
            for (int k = 0; k < 3; k++) d[k] = c0[k] + s * (c3[k] - c0[k]) + t * (c1[k] - c0[k]);
            p.set(i, j, sky_colour(d[0], d[1], d[2]));
        }
    return ppm_bytes(p);
}

inline std::string sky_n_ppm()
{
    const float c0[3] = {-1, 1, -1}, c1[3] = {-1, -1, -1}, c3[3] = {1, 1, -1};
    return sky_face_ppm(c0, c1, c3);
}
inline std::string sky_e_ppm()
{
    const float c0[3] = {1, 1, -1}, c1[3] = {1, -1, -1}, c3[3] = {1, 1, 1};
    return sky_face_ppm(c0, c1, c3);
}
inline std::string sky_s_ppm()
{
    const float c0[3] = {1, 1, 1}, c1[3] = {1, -1, 1}, c3[3] = {-1, 1, 1};
    return sky_face_ppm(c0, c1, c3);
}
inline std::string sky_w_ppm()
{
    const float c0[3] = {-1, 1, 1}, c1[3] = {-1, -1, 1}, c3[3] = {-1, 1, -1};
    return sky_face_ppm(c0, c1, c3);
}
inline std::string sky_u_ppm()
{
    const float c0[3] = {-1, 1, 1}, c1[3] = {-1, 1, -1}, c3[3] = {1, 1, 1};
    return sky_face_ppm(c0, c1, c3);
}

// The environment picture of the reflections: the whole sky around, columns
// by heading and rows from straight up to straight down.
inline std::string sky_env_ppm()
{
    const int side = 128;
    picture p(side, side, 3);
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            const double heading = (i + 0.5) / side * 2 * stock_track::pi;
            const double elevation = (0.5 - (j + 0.5) / side) * stock_track::pi;
            p.set(i, j, sky_colour(std::cos(elevation) * std::sin(heading), std::sin(elevation),
                                   -std::cos(elevation) * std::cos(heading)));
        }
    return ppm_bytes(p);
}

// The default roost particle: a soft clod of dirt.
inline std::string roost_png()
{
    const int side = 16;
    picture p(side, side, 4);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const double r = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0) / (side / 2.0);
            const double grain = stock_track::lattice(x * 5 + 3, y * 11 + 7) - 0.5;
            colour c = rgb(122, 94, 66);
            c.r += (float)grain * 0.12f;
            c.g += (float)grain * 0.10f;
            c.b += (float)grain * 0.08f;
            c.a = (float)(1.0 - stock_track::smoothstep(0.45, 1.0, r));
            p.set(x, y, c);
        }
    return png_bytes(p);
}

// The title picture, 2:1: an evening sky over hills, a dirt course with a
// tabletop in front, and the name.
inline std::string title_png()
{
    const int w = 1024, h = 512;
    picture p(w, h, 3);
    const double horizon = 0.62 * h;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // A view a little left of the sun, which stands in the upper right.
            const double heading = -1.37 + (x - w / 2.0) / w * 2.0;
            const double elevation = (horizon - y) / h;
            colour c = sky_colour(std::sin(heading), std::max(elevation, 0.0) + 0.004 * (elevation < 0), -std::cos(heading));
            // An evening sky: deep blue above, so white text on the top line
            // and the menus over it stand out.
            p.set(x, y, mix(c, rgb(14, 28, 66), (float)(0.8 * stock_track::smoothstep(0.5 * h, 0.0, y))));
        }
    // Two ranges of hills, the far one paler.
    auto ridge = [&](double x, double base, double height, double scale, double seed) {
        return base - height * fractal_noise(x / scale + seed, seed, 4);
    };
    for (int x = 0; x < w; x++) {
        const double far_top = ridge(x, horizon + 8, 90, 220, 3.0);
        const double near_top = ridge(x, horizon + 46, 70, 160, 11.0);
        for (int y = 0; y < h; y++) {
            const double fy = y + 0.5;
            if (fy > far_top) p.blend(x, y, rgb(112, 140, 150), (float)std::min(1.0, fy - far_top));
            if (fy > near_top) {
                const float depth = (float)std::min(1.0, (fy - near_top) / 120.0);
                p.blend(x, y, mix(rgb(86, 128, 70), rgb(62, 100, 48), depth), (float)std::min(1.0, fy - near_top));
            }
        }
    }
    // The course: a dirt band across the foreground with a tabletop.
    auto course_top = [&](double x) {
        const double base = h * 0.86 - 10 * std::sin(x / w * 3.1);
        const double table = 70 * (stock_track::smoothstep(250, 380, x) - stock_track::smoothstep(560, 720, x));
        return base - table;
    };
    for (int x = 0; x < w; x++) {
        const double top = course_top(x + 0.5);
        for (int y = 0; y < h; y++) {
            const double fy = y + 0.5;
            if (fy <= top) continue;
            const double grain = stock_track::lattice(x, y) - 0.5 + 0.6 * (stock_track::value_noise(x / 9.0, y / 5.0) - 0.5);
            colour c = mix(rgb(150, 112, 76), rgb(104, 76, 52), (float)std::min(1.0, (fy - top) / 60.0));
            c.r += (float)grain * 0.10f;
            c.g += (float)grain * 0.08f;
            c.b += (float)grain * 0.06f;
            p.blend(x, y, c, (float)std::min(1.0, fy - top));
        }
    }
    // The foot of the picture darkens, under the build text in its corner.
    for (int y = (int)(0.88 * h); y < h; y++)
        for (int x = 0; x < w; x++)
            p.blend(x, y, rgb(24, 16, 10), (float)(0.6 * stock_track::smoothstep(0.88 * h, h, y)));
    // The name: the title screen shows the picture's full height and, in a
    // window narrower than 2:1, only its middle (two thirds of its width at
    // 4:3), and the main menu stands at the window's left edge. So the name
    // sits right of the middle, between 0.43 and 0.79 of the width, which
    // every window from 5:4 to 2:1 shows whole and clear of the menu.
    const std::string name = "Velmoor";
    const float centre_x = w * 0.6125f, centre_y = h * 0.30f, fit = w * 0.36f;
    const int size = (int)(170 * fit / text_width(name, 170));
    draw_text_centred(p, name, size, centre_x + 4, centre_y + 5, rgb(6, 10, 24, 0.5f));
    draw_text_centred(p, name, size, centre_x, centre_y, rgb(252, 250, 244), 3, rgb(24, 36, 58));
    return png_bytes(p);
}


// A stock model texture: the swatch grid with every part's colour, the paint
// square in `paint`, rows 4 to 7 mirroring rows 0 to 3.
inline picture swatch_picture(stock_swatches::rgb8 paint)
{
    using namespace stock_swatches;
    picture p(side, side, 3, {1, 1, 1, 1});
    for (int s = 0; s < SWATCH_COUNT; s++) {
        const rgb8 c = s == PAINT ? paint : swatch_colour(s);
        const int x0 = swatch_column(s) * square;
        for (int half = 0; half < 2; half++) {
            const int row = half ? grid - 1 - swatch_row(s) : swatch_row(s);
            for (int y = row * square; y < (row + 1) * square; y++)
                for (int x = x0; x < x0 + square; x++) p.set(x, y, rgb(c.r, c.g, c.b));
        }
    }
    return p;
}

// A bike's texture, painted in its make's colour.
template <int make>
std::string bike_png()
{
    return png_bytes(swatch_picture(stock_swatches::paint_colour(make)));
}

// The wheels, rider body and head textures: the same grid, white paint.
inline std::string parts_png()
{
    return png_bytes(swatch_picture({255, 255, 255}));
}

inline std::string start_gate_ppm()
{
    return ppm_bytes(swatch_picture({255, 255, 255}));
}

} // namespace stock_pictures
