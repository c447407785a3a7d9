/*
 * Turns image pyramids, whose levels lie one behind the other from largest to smallest, into
 * OpenGL textures. Dropping a level means moving a pointer past it, so reduction needs no copying
 * unless a side is not a power of two. reduce_and_upload_texture resamples if needed, skips levels
 * by setting and by prediction, and hands the rest to upload_texture, which adds each level's size
 * to texture_memory_bytes. fit_image_to_budget works on the caller's buffer instead and replaces
 * it.
 */
#include "render/texture_upload.h"

#include "core/alloc.h"
#include "core/console.h"
#include "render/command_queue.h"
#include "render/gl_direct.h"
#include "render/image_pyramid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The fixed-function clamp: refused by core and ES contexts, where the edge
// clamp set right after it takes over.
#ifndef GL_CLAMP
#define GL_CLAMP 0x2900
#endif

uint64_t texture_memory_bytes;

namespace {

// A context that keeps reporting errors (a lost one) must not hang the upload.
const int error_drain_limit = 64;

void drain_gl_errors()
{
    for (int i = 0; i < error_drain_limit && qzglGetError() != GL_NO_ERROR; i++) {
    }
}

bool power_of_two(int32_t side)
{
    // A power of two shares no bit with the number before it: 64 & 63 is 0, while 96 & 95 is 64.
    return side > 0 && (side & (side - 1)) == 0;
}

int32_t power_of_two_not_above(int32_t side)
{
    int32_t p = 1;
    // Comparing with half the side keeps p from overflowing on large sides. For 100, p = 32 is
    // within 50 and doubles to 64, which is not, so 64 is returned; sides below 2 give 1.
    while (p <= side / 2)
        p *= 2;
    return p;
}

// Strictly below the side: 100 gives 64, but 64 gives 32. Sides of 1 or less give 1, so the result
// can always be used as a size.
int32_t power_of_two_below(int32_t side)
{
    if (side <= 1)
        return 1;
    return power_of_two_not_above(side - 1);
}

size_t level_bytes(int32_t width, int32_t height, int32_t channels)
{
    // Each factor is widened first so that the product is not computed in 32 bits.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
}

} // namespace

void border_colour_class(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int classes[3])
{
    // Static, so calls must not overlap; it is cleared at every call.
    static int32_t counts[512];
    memset(counts, 0, sizeof counts);
    auto count = [&](int32_t x, int32_t y) {
        const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * channels;
        // Integer division puts a channel in class 0 to 7: 128 gives 896 / 255 = 3, and only 255
        // reaches 7. Red 3, green 5, blue 1 count in slot 3 * 64 + 5 * 8 + 1 = 233.
        counts[(p[0] * 7 / 255) * 64 + (p[1] * 7 / 255) * 8 + p[2] * 7 / 255]++;
    };
    for (int32_t x = 0; x < width; x++) {
        count(x, 0);
        count(x, height - 1);
    }
    // The corners were already counted by the row loop, so they weigh double.
    for (int32_t y = 0; y < height; y++) {
        count(0, y);
        count(width - 1, y);
    }
    int best = -1;
    int32_t best_count = -1;
    for (int b = 0; b < 8; b++)
        for (int g = 0; g < 8; g++)
            for (int r = 0; r < 8; r++) {
                int c = r * 64 + g * 8 + b;
                // The strict comparison keeps the first class visited on a tie: lowest blue, then
                // lowest green, then lowest red. Starting at -1 guarantees that some class is
                // chosen.
                if (counts[c] > best_count) {
                    best_count = counts[c];
                    best = c;
                }
            }
    // Undoes the slot number: 233 / 64 = 3, 233 / 8 % 8 = 5, 233 % 8 = 1.
    classes[0] = best / 64;
    classes[1] = best / 8 % 8;
    classes[2] = best % 8;
}

void set_texture_border_colour(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels)
{
    float colour[4] = { 0, 0, 0, 0 };
    if (channels == 3 && width > 0 && height > 0) {
        int classes[3];
        border_colour_class(pixels, width, height, channels, classes);
        for (int i = 0; i < 3; i++)
            colour[i] = classes[i] / 7.0f;
    }
    qzglTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);
}

texture_id upload_texture(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int32_t flags)
{
    const GLenum format = channels == 4 ? GL_RGBA : GL_RGB;
    // Compression is a desktop request; ES has no generic compressed formats.
    const bool compress = (flags & upload_compressed) && gl_info.major > 1 && !gl_info.es;
    const GLint internal_format =
        compress ? (channels == 4 ? GL_COMPRESSED_RGBA : GL_COMPRESSED_RGB) : static_cast<GLint>(format);
    const bool top_only = flags & upload_top_level;

    GLuint name = 0;
    qzglGenTextures(1, &name);
    qzglBindTexture(GL_TEXTURE_2D, name);
    const bool repeat_s = flags & upload_repeat_s, repeat_t = flags & upload_repeat_t;
    qzglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_s ? GL_REPEAT : GL_CLAMP);
    qzglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_t ? GL_REPEAT : GL_CLAMP);
    // Empties the error queue so that the check below sees errors from the edge clamp calls, not
    // from the GL_CLAMP calls a context may have refused.
    drain_gl_errors();
    if (!repeat_s)
        qzglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    if (!repeat_t)
        qzglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const bool edge_refused = qzglGetError() != GL_NO_ERROR;
    // A context that refuses the edge clamp gets nearest minification. With top_only the filter
    // must not use mipmaps, since a texture lacking its lower levels would be incomplete.
    GLenum min_filter = edge_refused ? (top_only ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                     : (top_only ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    qzglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(min_filter));
    qzglTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    set_texture_border_colour(pixels, width, height, channels);

    if (width > 0 || height > 0) {
        int32_t w = width, h = height;
        for (GLint level = 0;; level++) {
            qzglTexImage2D(GL_TEXTURE_2D, level, internal_format, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
            // An uncompressed level counts as its source bytes, so 256 x 256 RGBA adds 262144.
            uint64_t bytes = level_bytes(w, h, channels);
            if (compress) {
                // Only a level the driver really compressed has a compressed size.
                GLint compressed = 0;
                qzglGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &compressed);
                if (compressed) {
                    GLint size = 0;
                    qzglGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
                    bytes = size > 0 ? static_cast<uint64_t>(size) : 0;
                }
            }
            texture_memory_bytes += bytes;
            // The pyramid ends at 1 x 1, so stopping here keeps `pixels` from moving past its last
            // level.
            if (top_only || (w <= 1 && h <= 1))
                break;
            pixels += level_bytes(w, h, channels);
            w = next_level_side(w);
            h = next_level_side(h);
        }
    }
    qzglBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

texture_id upload_texture_plain(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels)
{
    return upload_texture(pixels, width, height, channels, 0);
}

// The caller owns the returned pyramid and releases it with checked_free.
uint8_t* resample_pyramid(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int32_t new_width,
                          int32_t new_height)
{
    uint8_t* out = allocate_image_pyramid(new_width, new_height, channels);
    for (int32_t j = 0; j < new_height; j++) {
        // Rounds down to a source row, in 64 bits so the product cannot overflow. Going from 100
        // rows to 64, row 63 reads 63 * 100 / 64 = 98; the result stays below `height`.
        const int64_t sy = static_cast<int64_t>(j) * height / new_height;
        for (int32_t i = 0; i < new_width; i++) {
            const int64_t sx = static_cast<int64_t>(i) * width / new_width;
            memcpy(out + (static_cast<size_t>(j) * new_width + i) * channels,
                   pixels + (static_cast<size_t>(sy) * width + sx) * channels, static_cast<size_t>(channels));
        }
    }
    build_mips(out, new_width, new_height, channels);
    return out;
}

// Each pixel is predicted from four pixels of the next level, weighted 9, 3, 3 and 1 sixteenths by
// two 3:1 blends. The next level must exist, so callers must not pass the 1 x 1 level.
int level_predicted_by_next(const uint8_t* level, int32_t width, int32_t height, int32_t channels)
{
    const int32_t nw = next_level_side(width), nh = next_level_side(height);
    const uint8_t* next = level + level_bytes(width, height, channels);
    auto at = [&](int32_t row, int32_t column, int32_t c) {
        return static_cast<int>(next[(static_cast<size_t>(row) * nw + column) * channels + c]);
    };
    for (int32_t y = 0; y < height; y++) {
        const int32_t v = (y + 1) >> 1;
        const int32_t r0 = v - 1 > 0 ? v - 1 : 0, r1 = v < nh - 1 ? v : nh - 1;
        const int32_t near_row = (y & 1) ? r0 : r1, far_row = (y & 1) ? r1 : r0;
        for (int32_t x = 0; x < width; x++) {
            const int32_t u = (x + 1) >> 1;
            const int32_t c0 = u - 1 > 0 ? u - 1 : 0, c1 = u < nw - 1 ? u : nw - 1;
            // The near column is the one covering x, the far one its neighbour on the side x leans
            // to. For x = 5, u is 3, so near is 2 and far is 3; for x = 4, near is 2 and far is 1.
            // At the borders both clamp to the same column.
            const int32_t near_col = (x & 1) ? c0 : c1, far_col = (x & 1) ? c1 : c0;
            const uint8_t* p = level + (static_cast<size_t>(y) * width + x) * channels;
            for (int32_t c = 0; c < channels; c++) {
                int near_value = (3 * at(near_row, near_col, c) + at(near_row, far_col, c)) >> 2;
                int far_value = (3 * at(far_row, near_col, c) + at(far_row, far_col, c)) >> 2;
                // If the near row gives 100 and the far row 60, the prediction is 360 >> 2 = 90,
                // so 94 still passes and 95 fails.
                int prediction = (3 * near_value + far_value) >> 2;
                if (abs(prediction - p[c]) > 4)
                    return 0;
            }
        }
    }
    return 1;
}

texture_id reduce_and_upload_texture(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels,
                                     int32_t reduction, int32_t flags, const char* name)
{
    if (!power_of_two(width) || !power_of_two(height)) {
        // One odd side shrinks both: 100 x 64 becomes 64 x 32. The results are powers of two, so
        // the recursion goes one level deep, and the copy is freed only after its upload.
        const int32_t nw = power_of_two_below(width), nh = power_of_two_below(height);
        uint8_t* resampled = resample_pyramid(pixels, width, height, channels, nw, nh);
        texture_id texture = reduce_and_upload_texture(resampled, nw, nh, channels, reduction, flags, name);
        checked_free(resampled);
        return texture;
    }

    const uint8_t* top = pixels;
    int32_t w = width, h = height;
    const bool by_setting = reduction > 0 && width > 128 && height > 128;
    // Both sides must exceed 128 for another drop, so 512 x 256 with a reduction of 2 stops at 256
    // x 128.
    for (int32_t dropped = 0; by_setting && dropped < reduction && w > 128 && h > 128; dropped++) {
        top += level_bytes(w, h, channels);
        w = next_level_side(w);
        h = next_level_side(h);
    }
    if (by_setting || w > 16 || h > 16) {
        int32_t predicted = 0;
        while ((w > 1 || h > 1) && level_predicted_by_next(top, w, h, channels)) {
            // Dropping a level of at most 33 on both sides is the last step, so a flat 64 x 64
            // image goes to 32, then 16, and stops there.
            const bool last = w <= 33 && h <= 33;
            top += level_bytes(w, h, channels);
            w = next_level_side(w);
            h = next_level_side(h);
            predicted++;
            if (last)
                break;
        }
        if (predicted > 0 && name) {
            char message[256];
            snprintf(message, sizeof message, "%.64s reduced to %dx%d (originally %dx%d)", name, w, h, width,
                     height);
            console_print(message);
        }
    }
    return upload_texture(top, w, h, channels, flags);
}

void fit_image_to_budget(uint8_t** pixels, int32_t* width, int32_t* height, int32_t channels, int64_t budget,
                         int32_t levels_to_drop)
{
    if (!power_of_two(*width) || !power_of_two(*height)) {
        // Unlike the upload path this keeps sides that already are powers of two: 100 x 64 becomes
        // 64 x 64.
        const int32_t nw = power_of_two_not_above(*width), nh = power_of_two_not_above(*height);
        uint8_t* resampled = resample_pyramid(*pixels, *width, *height, channels, nw, nh);
        checked_free(*pixels);
        *pixels = resampled;
        *width = nw;
        *height = nh;
    }
    const uint8_t* top = *pixels;
    int32_t w = *width, h = *height;
    bool dropped = false;
    // With a budget of 100000 and no levels to drop, 1024 x 512 falls to 512 x 256 (131072, still
    // over) and then 256 x 128 (32768). The counter may go negative, which simply leaves the
    // budget as the remaining condition.
    while (levels_to_drop > 0 || static_cast<int64_t>(w) * h > budget) {
        levels_to_drop--;
        if (static_cast<int64_t>(w) * h <= 16384)
            break;
        top += level_bytes(w, h, channels);
        w = next_level_side(w);
        h = next_level_side(h);
        dropped = true;
    }
    if (!dropped)
        return;
    const uint64_t size = image_pyramid_size(w, h, channels);
    // `top` points inside the old block and cannot be freed itself, so the remaining levels are
    // copied out before that block is released.
    uint8_t* kept = static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(size)));
    memcpy(kept, top, size);
    checked_free(*pixels);
    *pixels = kept;
    *width = w;
    *height = h;
}
