// PPM, PGM and the predictive formats over an opened stream, and the
// dispatch of load_image_rgb / load_image_rgba.
#include "core/alloc.h"
#include "core/vfs.h"
#include "core/vfs_scanf.h"
#include "render/image_predictive.h"
#include "render/image_pyramid.h"
#include "render/image_readers.h"

#include <cstring>

namespace {

// A header number; -1 when it cannot be read.
int32_t read_header_number(vfs_file* stream)
{
    int32_t value = -1;
    if (vfs_scanf(stream, "%d", &value) != 1)
        return -1;
    return value;
}

// Adapts a stream to the byte_source callback, whose context is an untyped pointer.
int next_stream_byte(void* context)
{
    return vfs_getc(static_cast<vfs_file*>(context));
}

// v x 255 / maxval for every byte (nothing to do for 255).
void scale_samples(uint8_t* samples, size_t count, int32_t maxval)
{
    if (maxval == 255)
        return;
    // The division drops the fraction: with maxval 100, a sample of 50 becomes 12750 / 100 = 127.
    for (size_t i = 0; i < count; i++)
        samples[i] = static_cast<uint8_t>(static_cast<uint32_t>(samples[i]) * 255u / static_cast<uint32_t>(maxval));
}

// Text samples: comments may stand between them; a sample that cannot be
// read means the data ended early.
int read_text_samples(vfs_file* stream, uint8_t* out, size_t count, int32_t maxval)
{
    for (size_t i = 0; i < count; i++) {
        skip_image_comments(stream);
        int32_t v = 0;
        if (vfs_scanf(stream, "%d", &v) != 1)
            return 0;
        // The product is formed in 64 bits because a text number may be large enough to overflow
        // 32 bits when multiplied by 255. With maxval 15, a 7 becomes 1785 / 15 = 119.
        out[i] = static_cast<uint8_t>(static_cast<int64_t>(v) * 255 / maxval);
    }
    return 1;
}

// Width, height and maxval after the token, comments allowed before each.
int read_netpbm_header(vfs_file* stream, int32_t* width, int32_t* height, int32_t* maxval, int channels)
{
    skip_image_comments(stream);
    *width = read_header_number(stream);
    skip_image_comments(stream);
    *height = read_header_number(stream);
    // Nothing is skipped after maxval: in a binary file the pixels start one byte later, and a
    // pixel byte may look like white space or '#'.
    skip_image_comments(stream);
    *maxval = read_header_number(stream);
    // A maxval of 0 has no scale; empty images have nothing to show.
    return *maxval > 0 && image_size_acceptable(*width, *height, channels);
}

// The token gives the channels stored in the file (W6 three, W7 four), while out_channels gives
// those written to memory, so either format can be read as RGB or RGBA. The outputs are set only
// on success, and the caller then owns the block.
int read_predictive(const char* token, vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height,
                    int32_t out_channels)
{
    int32_t file_channels;
    if (strcmp(token, "W6") == 0)
        file_channels = 3;
    else if (strcmp(token, "W7") == 0)
        file_channels = 4;
    else
        return 0;
    skip_image_comments(stream);
    int32_t w = read_header_number(stream);
    skip_image_comments(stream);
    int32_t h = read_header_number(stream);
    if (!image_size_acceptable(w, h, out_channels))
        return 0;
    vfs_getc(stream); // the white space after the height
    // The block is sized for the whole mip pyramid; decoding fills the full-size level and the mip
    // builders below derive the rest from it.
    uint8_t* p = allocate_image_pyramid(w, h, out_channels);
    if (!decode_predictive_pixels(byte_source{ next_stream_byte, stream }, w, h, file_channels, p, out_channels)) {
        checked_free(p);
        return 0;
    }
    if (out_channels == 4)
        build_rgba_mips(p, w, h);
    else
        build_mips(p, w, h, 3);
    *pixels = p;
    *width = w;
    *height = h;
    return 1;
}

// Opens the file and dispatches on its first token to the stream readers;
// the RGB result of a PPM becomes RGBA when asked for.
int load_image_from_token(const char* name, uint8_t** pixels, int32_t* width, int32_t* height,
                          int32_t channels)
{
    vfs_file* stream = vfs_open(name, "rb");
    if (!stream)
        return 0;
    // Room for the 15 characters the scan allows and the closing zero.
    char token[16];
    int ok = 0;
    if (vfs_scanf(stream, "%15s", token) == 1) {
        if (strcmp(token, "W6") == 0 || strcmp(token, "W7") == 0)
            ok = read_predictive(token, stream, pixels, width, height, channels);
        else if (strcmp(token, "P3") == 0 || strcmp(token, "P6") == 0) {
            ok = read_ppm(token, stream, pixels, width, height);
            // read_ppm delivers a finished three-channel pyramid, so the conversion covers the
            // pyramid rather than the first level alone. It returns a separate block, and the RGB
            // one is freed here.
            if (ok && channels == 4) {
                uint8_t* rgba = convert_pyramid_channels(*pixels, *width, *height, 3, 4);
                checked_free(*pixels);
                *pixels = rgba;
            }
        }
    }
    vfs_close(stream);
    return ok;
}

// Tries the file as PNG first, whatever its name ends in, and opens it again for the token formats
// when that fails. A PNG's channel count follows its contents, so it is converted when it differs
// from the one asked for.
int load_image(const char* name, uint8_t** pixels, int32_t* width, int32_t* height, int32_t channels)
{
    uint8_t* p = nullptr;
    int32_t w = 0, h = 0, n = 0;
    char* info = nullptr;
    if (read_png(name, &p, &w, &h, &n, &info)) {
        // Callers of this path get no info text, so it is released here; read_png has already
        // applied its mip flags.
        if (info)
            checked_free(info);
        if (n != channels) {
            uint8_t* converted = convert_pyramid_channels(p, w, h, n, channels);
            checked_free(p);
            p = converted;
        }
        *pixels = p;
        *width = w;
        *height = h;
        return 1;
    }
    return load_image_from_token(name, pixels, width, height, channels);
}

} // namespace

// The leading space in the format skips white space even when no comment follows. The scan counts
// only the '#', so a bare '#' with nothing after it still returns 1 and the loop goes on to the
// next line; the first other character ends it.
void skip_image_comments(vfs_file* stream)
{
    char hash[2];
    while (vfs_scanf(stream, " %1[#]%*[^\n]", hash) == 1) {
    }
}

// The caller has already read the token from the stream, which must stand just after it. On
// success the caller owns a three-channel pyramid; on failure the outputs are left alone.
int read_ppm(const char* token, vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height)
{
    const bool binary = strcmp(token, "P6") == 0;
    if (!binary && strcmp(token, "P3") != 0)
        return 0;
    int32_t w, h, maxval;
    if (!read_netpbm_header(stream, &w, &h, &maxval, 3))
        return 0;
    uint8_t* p = allocate_image_pyramid(w, h, 3);
    const size_t count = static_cast<size_t>(w) * h * 3;
    int ok;
    if (binary) {
        // Exactly one white space byte separates maxval from the binary samples; leaving it in
        // place would shift every colour by one channel.
        vfs_getc(stream);
        // A short read counts as failure, so a truncated file never yields a partly filled
        // picture.
        ok = vfs_read(stream, p, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
        scale_samples(p, count, maxval);
    } else
        ok = read_text_samples(stream, p, count, maxval);
    if (!ok) {
        checked_free(p);
        return 0;
    }
    build_rgb_mips(p, w, h);
    *pixels = p;
    *width = w;
    *height = h;
    return 1;
}

// Unlike read_ppm, this reads the token itself, so the stream must stand before it. The result is
// a single level of one byte per pixel with no mip chain, owned by the caller.
int read_pgm(vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height)
{
    char token[16];
    if (vfs_scanf(stream, "%15s", token) != 1)
        return 0;
    int32_t w, h, maxval;
    if (!read_netpbm_header(stream, &w, &h, &maxval, 1))
        return 0;
    const size_t count = static_cast<size_t>(w) * h;
    uint8_t* p = static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(count)));
    int ok;
    // The second character picks the sample form: "P5" holds raw bytes after one white space,
    // while "P2" holds decimal text.
    if (token[1] == '5') {
        vfs_getc(stream);
        ok = vfs_read(stream, p, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
        scale_samples(p, count, maxval);
    } else
        ok = read_text_samples(stream, p, count, maxval);
    if (!ok) {
        checked_free(p);
        return 0;
    }
    *pixels = p;
    *width = w;
    *height = h;
    return 1;
}

// Takes W6 and W7 alike; the alpha of a W7 file has no place in the three-channel result.
int read_predictive_rgb(const char* token, vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height)
{
    return read_predictive(token, stream, pixels, width, height, 3);
}

int read_predictive_rgba(const char* token, vfs_file* stream, uint8_t** pixels, int32_t* width, int32_t* height)
{
    return read_predictive(token, stream, pixels, width, height, 4);
}

int load_image_rgb(const char* name, uint8_t** pixels, int32_t* width, int32_t* height)
{
    return load_image(name, pixels, width, height, 3);
}

// The result has four channels whatever the file stores, so callers can upload it without asking
// for its format.
int load_image_rgba(const char* name, uint8_t** pixels, int32_t* width, int32_t* height)
{
    return load_image(name, pixels, width, height, 4);
}
