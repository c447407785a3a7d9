/*
 * Sizes, allocates and fills buffers that hold an image and its smaller levels back to back. The
 * size check comes first, since the allocation relies on its limits; then the caller fills level
 * 0, and a builder walks down the chain, making each level from the one directly before it. RGBA
 * levels go through an alpha-weighted blend, other channel counts through a plain average.
 * Alternatively the levels are cut out of an image that carries its own chain. All these walks
 * halve sides with next_level_side, so their offsets agree with the computed size.
 */
#include "render/image_pyramid.h"

#include "core/alloc.h"
#include "core/console.h"

#include <cstdio>
#include <cstring>

uint64_t image_pyramid_size(int32_t width, int32_t height, int32_t channels)
{
    // Sizes with a zero side also end here, so the result is never an empty buffer.
    if (static_cast<int64_t>(width) * height <= 1)
        return static_cast<uint64_t>(channels);
    uint64_t pixels = 0;
    int32_t w = width, h = height;
    // For 4 x 2 the levels are 4 x 2, 2 x 1 and 1 x 1: 8 + 2 + 1 = 11 pixels, or 33 bytes with 3
    // channels.
    for (;;) {
        pixels += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        if (w == 1 && h == 1)
            break;
        w = next_level_side(w);
        h = next_level_side(h);
    }
    return pixels * static_cast<uint64_t>(channels);
}

int image_size_acceptable(int32_t width, int32_t height, int32_t channels)
{
    if (width < 1 || height < 1 || width > image_side_limit || height > image_side_limit)
        return 0;
    if (channels < 1 || channels > 4)
        return 0;
    // An 8192 x 8192 image has 89478485 pixels over all levels: with 3 channels that is 268435455
    // bytes, one under the limit, while 4 channels are refused.
    return image_pyramid_size(width, height, channels) <= image_pyramid_byte_limit;
}

uint8_t* allocate_image_pyramid(int32_t width, int32_t height, int32_t channels)
{
    // The narrowing to 32 bits loses nothing for accepted sizes, as the byte limit lies far below
    // 4 GiB.
    return static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(image_pyramid_size(width, height, channels))));
}

void downsample_level(uint8_t* pixels, int32_t width, int32_t height, int32_t channels)
{
    if (width <= 1 && height <= 1)
        return;
    const size_t n = static_cast<size_t>(channels);
    uint8_t* out = pixels + static_cast<size_t>(width) * height * n;
    if (width > 1 && height > 1) {
        const int32_t nw = width / 2, nh = height / 2;
        // The stride covers the full width even when it is odd: a 5 x 3 level gives 2 x 1, reading
        // columns 0 to 3 of rows 0 and 1 and stepping over the rest.
        const size_t row = static_cast<size_t>(width) * n;
        for (int32_t y = 0; y < nh; y++) {
            const uint8_t* top = pixels + static_cast<size_t>(2 * y) * row;
            const uint8_t* bottom = top + row;
            for (int32_t x = 0; x < nw; x++) {
                const size_t at = static_cast<size_t>(2 * x) * n;
                // The sum is formed as int, so four bytes cannot overflow it, and the shift rounds
                // down: 1, 2, 2, 2 gives 7 >> 2 = 1.
                for (size_t c = 0; c < n; c++)
                    *out++ = static_cast<uint8_t>(
                        (top[at + c] + top[at + n + c] + bottom[at + c] + bottom[at + n + c]) >> 2);
            }
        }
        return;
    }
    // A line (one side is 1): its pixels lie back to back either way.
    const int32_t length = width > 1 ? width : height;
    for (int32_t i = 0; i < length / 2; i++) {
        const uint8_t* a = pixels + static_cast<size_t>(2 * i) * n;
        for (size_t c = 0; c < n; c++)
            *out++ = static_cast<uint8_t>((a[c] + a[n + c]) >> 1);
    }
}

void downsample_rgb_level(uint8_t* pixels, int32_t width, int32_t height)
{
    downsample_level(pixels, width, height, 3);
}

namespace {

// One RGBA pixel from `count` (2 or 4) source pixels.
void blend_rgba(const uint8_t* const* source, int count, uint8_t* out, int32_t mode)
{
    int sum_alpha = 0, max_alpha = 0;
    for (int i = 0; i < count; i++) {
        sum_alpha += source[i][3];
        if (source[i][3] > max_alpha)
            max_alpha = source[i][3];
    }
    const int shift = count == 4 ? 2 : 1;
    // With all alphas 0 the weighted form would divide by zero, so the colours are averaged
    // plainly and survive. With all alphas 255 the weights cancel out and the shift gives the same
    // result as the division.
    const bool plain = sum_alpha == 0 || sum_alpha == 255 * count;
    for (int c = 0; c < 3; c++) {
        int sum = 0;
        for (int i = 0; i < count; i++)
            sum += plain ? source[i][c] : source[i][c] * source[i][3];
        // Colour 200 at alpha 255 beside colour 100 at alpha 0 gives 200 * 255 / 255 = 200, not
        // 150. The alpha becomes 127, or 255 in max-alpha mode.
        out[c] = static_cast<uint8_t>(plain ? sum >> shift : sum / sum_alpha);
    }
    out[3] = static_cast<uint8_t>((mode & mip_mode_max_alpha) ? max_alpha : sum_alpha >> shift);
}

} // namespace

void downsample_rgba_line(const uint8_t* line, int32_t length, uint8_t* out, int32_t mode)
{
    for (int32_t i = 0; i < length / 2; i++) {
        const uint8_t* pair[2] = { line + 8 * static_cast<size_t>(i), line + 8 * static_cast<size_t>(i) + 4 };
        blend_rgba(pair, 2, out + 4 * static_cast<size_t>(i), mode);
    }
}

void downsample_rgba_level(uint8_t* pixels, int32_t width, int32_t height, int32_t mode)
{
    if (width <= 1 && height <= 1)
        return;
    uint8_t* out = pixels + static_cast<size_t>(width) * height * 4;
    if (width == 1 || height == 1) {
        downsample_rgba_line(pixels, width > 1 ? width : height, out, mode);
        return;
    }
    const int32_t nw = width / 2, nh = height / 2;
    const size_t row = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < nh; y++) {
        const uint8_t* top = pixels + static_cast<size_t>(2 * y) * row;
        for (int32_t x = 0; x < nw; x++) {
            // Each step spans two source pixels of 4 bytes; adding row reaches the same columns
            // one line down.
            const uint8_t* a = top + static_cast<size_t>(8 * x);
            const uint8_t* block[4] = { a, a + 4, a + row, a + row + 4 };
            blend_rgba(block, 4, out, mode);
            out += 4;
        }
    }
}

namespace {

template <typename F> void for_each_level(uint8_t* pixels, int32_t width, int32_t height, int32_t channels, F step)
{
    int32_t w = width, h = height;
    // The order matters: a step writes its result directly behind its input, and the pointer then
    // moves onto that result as the next input. An 8 x 2 image takes three steps, from 8 x 2, 4 x
    // 1 and 2 x 1, and the last one writes the 1 x 1 level.
    while (w > 1 || h > 1) {
        step(pixels, w, h);
        pixels += static_cast<size_t>(w) * h * channels;
        w = next_level_side(w);
        h = next_level_side(h);
    }
}

} // namespace

void build_rgb_mips(uint8_t* pixels, int32_t width, int32_t height)
{
    for_each_level(pixels, width, height, 3, downsample_rgb_level);
}

void build_rgba_mips_mode(uint8_t* pixels, int32_t width, int32_t height, int32_t mode)
{
    for_each_level(pixels, width, height, 4,
                   [mode](uint8_t* p, int32_t w, int32_t h) { downsample_rgba_level(p, w, h, mode); });
}

void build_rgba_mips(uint8_t* pixels, int32_t width, int32_t height)
{
    build_rgba_mips_mode(pixels, width, height, 0);
}

void build_mips(uint8_t* pixels, int32_t width, int32_t height, int32_t channels)
{
    if (channels == 4) {
        build_rgba_mips(pixels, width, height);
        return;
    }
    for_each_level(pixels, width, height, channels,
                   [channels](uint8_t* p, int32_t w, int32_t h) { downsample_level(p, w, h, channels); });
}

uint8_t* convert_pyramid_channels(const uint8_t* pixels, int32_t width, int32_t height, int32_t from_channels,
                                  int32_t to_channels)
{
    // Asking for one channel gives the pixel count of the whole chain. Levels have no gaps between
    // them, so one flat loop converts them all.
    const uint64_t count = image_pyramid_size(width, height, 1);
    uint8_t* out = static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(count * to_channels)));
    for (uint64_t i = 0; i < count; i++) {
        const uint8_t* s = pixels + i * from_channels;
        uint8_t* d = out + i * to_channels;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        if (to_channels == 4)
            d[3] = from_channels == 4 ? s[3] : 255;
    }
    return out;
}

int32_t mip_flags_from_info_text(const char* info_text)
{
    if (!info_text)
        return 0;
    int32_t flags = 0;
    if (strstr(info_text, "[mip_max_alpha]"))
        flags |= mip_flag_max_alpha;
    if (strstr(info_text, "[mip_custom]"))
        flags |= mip_flag_custom;
    return flags;
}

int apply_custom_mip_map(uint8_t** pixels, int32_t width, int32_t* height, int32_t channels, const char* name)
{
    char message[1024];
    const int32_t file_height = *height;
    if (file_height % 3 != 0 || file_height < 3) {
        // The precision caps the name at 950 characters, so the message text around it still fits
        // the buffer.
        snprintf(message, sizeof message, "Warning: Invalid height for custom MIP map in '%.950s'", name);
        console_print(message);
        return 0;
    }
    // Dividing first is exact, because the height is a multiple of 3 here: 384 gives 256.
    const int32_t top_height = file_height / 3 * 2;
    // The chain must stay inside the file image: a level placed to the right
    // of a narrow image, or below the bottom, is refused before anything is
    // copied.
    int32_t x = 0, y = 0, w = width, h = top_height;
    for (;;) {
        if (x + w > width || y + h > file_height) {
            snprintf(message, sizeof message, "Warning: Invalid custom MIP map in '%.950s'", name);
            console_print(message);
            return 0;
        }
        if (w == 1 && h == 1)
            break;
        // For a 256 x 384 file, level 0 is 256 x 256 and the 128 x 128 level goes to (0, 256).
        // That one reaches the bottom, so the 64 x 64 level moves right to (128, 256), and the 32
        // x 32 level fits below it at (128, 320).
        if (y + h < file_height)
            y += h;
        else
            x += w;
        w = next_level_side(w);
        h = next_level_side(h);
    }

    uint8_t* out = allocate_image_pyramid(width, top_height, channels);
    uint8_t* level = out;
    const size_t file_row = static_cast<size_t>(width) * channels;
    x = 0;
    y = 0;
    w = width;
    h = top_height;
    // This walk must place levels exactly as the checking walk above does, since the copies rely
    // on its bounds checks. Rows are cut from the wide file image and packed tightly in the
    // output.
    for (;;) {
        const size_t row = static_cast<size_t>(w) * channels;
        for (int32_t j = 0; j < h; j++)
            memcpy(level + j * row, *pixels + (y + j) * file_row + static_cast<size_t>(x) * channels, row);
        level += row * h;
        if (w == 1 && h == 1)
            break;
        if (y + h < file_height)
            y += h;
        else
            x += w;
        w = next_level_side(w);
        h = next_level_side(h);
    }
    // The old image is released only after the last copy out of it; the refusals above return
    // before the caller's pointer or height is touched.
    checked_free(*pixels);
    *pixels = out;
    *height = top_height;
    return 1;
}
