// PNG through libpng over the file system's streams: the colour reader with
// its info text and custom mip chains, the 16-bit grey reader, and the two
// writers. libpng reports errors by longjmp, so nothing with a destructor
// lives in these functions: what must be released on an error is kept in a
// plain record reachable from before the jump point.
#include "core/alloc.h"
#include "core/vfs.h"
#include "core/vfs_save.h"
#include "platform/log.h"
#include "render/image_pyramid.h"
#include "render/image_readers.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

void png_read_callback(png_structp png, png_bytep data, png_size_t length)
{
    vfs_file* stream = static_cast<vfs_file*>(png_get_io_ptr(png));
    if (length > 0x7fffffff || vfs_read(stream, data, static_cast<int32_t>(length)) != static_cast<int32_t>(length))
        png_error(png, "Read error");
}

void png_write_callback(png_structp png, png_bytep data, png_size_t length)
{
    vfs_file* stream = static_cast<vfs_file*>(png_get_io_ptr(png));
    if (length > 0x7fffffff || vfs_write(stream, data, static_cast<int32_t>(length)) != static_cast<int32_t>(length))
        png_error(png, "Write error");
}

void png_flush_callback(png_structp png)
{
    vfs_flush(static_cast<vfs_file*>(png_get_io_ptr(png)));
}

namespace {

// Text chunks are held by libpng until the read ends, so both the size of one
// (after inflating) and their number are bounded: a small file of many
// compressed chunks could otherwise fill a gigabyte. Chunks past the bounds
// are skipped; the image still reads.
const png_alloc_size_t png_chunk_buffer_limit = 64u << 10;
const png_uint_32 png_chunk_count_limit = 64;

// The info text a picture carries (its chunks and its ".info" sidecar) is a
// few words of flags; more than this is cut off.
const size_t info_text_limit = 64u << 10;

// libpng sizes the buffer of a text chunk from its length field before it
// reads a byte of it, so a damaged file could make it allocate and clear
// gigabytes. Nothing a good file needs comes near this bound: the widest
// row is a few hundred kilobytes.
const png_alloc_size_t png_allocation_limit = 16u << 20;

png_voidp bounded_png_malloc(png_structp, png_alloc_size_t size)
{
    return size > png_allocation_limit ? nullptr : malloc(size);
}

void bounded_png_free(png_structp, png_voidp block)
{
    free(block);
}

// The readers print nothing: an error only ends the read.
void quiet_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void quiet_warning(png_structp, png_const_charp) {}

// Everything a read owns, released on success and on error alike.
struct png_read_state {
    vfs_file* stream;
    png_structp png;
    png_infop info;
    png_infop end_info;
    uint8_t* pixels;
    png_bytep* rows;
    char* text;
    size_t text_length;
    const char* name;
    int text_cut;
};

void release(png_read_state* s)
{
    if (s->png)
        png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, s->end_info ? &s->end_info : nullptr);
    if (s->stream)
        vfs_close(s->stream);
    if (s->pixels)
        checked_free(s->pixels);
    if (s->rows)
        checked_free(s->rows);
    if (s->text)
        checked_free(s->text);
    memset(s, 0, sizeof *s);
}

void append_text(png_read_state* s, const char* data, size_t length)
{
    if (s->text_length + length > info_text_limit) {
        if (!s->text_cut)
            log_printf("%.900s: info text cut at %u bytes\n", s->name ? s->name : "", (unsigned)info_text_limit);
        s->text_cut = 1;
        length = info_text_limit - s->text_length;
    }
    char* grown = static_cast<char*>(checked_realloc(s->text, s->text_length + length + 1));
    if (!grown)
        fatal_out_of_memory();
    memcpy(grown + s->text_length, data, length);
    s->text_length += length;
    grown[s->text_length] = 0;
    s->text = grown;
}

void append_png_text(png_read_state* s, png_infop info)
{
    png_textp text = nullptr;
    int count = png_get_text(s->png, info, &text, nullptr);
    for (int i = 0; i < count; i++)
        append_text(s, text[i].text ? text[i].text : "", text[i].text ? strlen(text[i].text) : 0);
}

void append_sidecar(png_read_state* s, const char* name)
{
    size_t length = strlen(name);
    char* sidecar_name = static_cast<char*>(xmalloc(static_cast<uint32_t>(length + 6)));
    memcpy(sidecar_name, name, length);
    memcpy(sidecar_name + length, ".info", 6);
    vfs_file* sidecar = vfs_open(sidecar_name, "rb");
    checked_free(sidecar_name);
    if (!sidecar)
        return;
    if (!s->text)
        append_text(s, "", 0);
    char buffer[4096];
    int32_t got;
    while (!s->text_cut && (got = vfs_read(sidecar, buffer, sizeof buffer)) > 0)
        append_text(s, buffer, static_cast<size_t>(got));
    vfs_close(sidecar);
}

// Opens the file, checks the signature and reads the header. 1 with the
// state ready for transforms; 0 with everything released.
int start_png_read(png_read_state* s, const char* name)
{
    memset(s, 0, sizeof *s);
    s->name = name;
    s->stream = vfs_open(name, "rb");
    if (!s->stream)
        return 0;
    png_byte signature[8];
    if (vfs_read(s->stream, signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        release(s);
        return 0;
    }
    s->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning, nullptr,
                                      bounded_png_malloc, bounded_png_free);
    if (s->png) {
        s->info = png_create_info_struct(s->png);
        s->end_info = png_create_info_struct(s->png);
    }
    if (!s->png || !s->info || !s->end_info) {
        release(s);
        return 0;
    }
    // A damaged length field can claim a chunk of up to 2 GB; our files only
    // carry short text beside the pixels, so refuse to buffer anything big.
    png_set_chunk_malloc_max(s->png, png_chunk_buffer_limit);
    png_set_chunk_cache_max(s->png, png_chunk_count_limit);
    return 1;
}

} // namespace

int read_png(const char* name, uint8_t** pixels, int32_t* width, int32_t* height, int32_t* channels,
             char** info_text)
{
    png_read_state state;
    png_read_state* s = &state;
    if (!start_png_read(s, name))
        return 0;
    if (setjmp(png_jmpbuf(s->png))) {
        release(s);
        return 0;
    }
    png_set_read_fn(s->png, s->stream, png_read_callback);
    png_set_sig_bytes(s->png, 8);
    png_read_info(s->png, s->info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(s->png, s->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);

    int32_t n = (colour & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(s->png);
        n = 4;
    }
    if (w > static_cast<png_uint_32>(image_side_limit) || h > static_cast<png_uint_32>(image_side_limit) ||
        !image_size_acceptable(static_cast<int32_t>(w), static_cast<int32_t>(h), n)) {
        release(s);
        return 0;
    }
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s->png);
    if ((colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) && depth < 8)
        png_set_expand_gray_1_2_4_to_8(s->png);
    if (depth == 16)
        png_set_strip_16(s->png);
    // Grey of every depth becomes RGB, so the rows hold the channels counted.
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s->png);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);

    const int32_t iw = static_cast<int32_t>(w), ih = static_cast<int32_t>(h);
    const size_t row_bytes = static_cast<size_t>(iw) * n;
    if (png_get_rowbytes(s->png, s->info) != row_bytes) {
        release(s);
        return 0;
    }
    s->pixels = allocate_image_pyramid(iw, ih, n);
    s->rows = static_cast<png_bytep*>(xmalloc(static_cast<uint32_t>(sizeof(png_bytep) * ih)));
    for (int32_t i = 0; i < ih; i++)
        s->rows[i] = s->pixels + i * row_bytes;
    png_read_image(s->png, s->rows);
    png_read_end(s->png, s->end_info);

    append_png_text(s, s->info);
    append_png_text(s, s->end_info);
    append_sidecar(s, name);

    int32_t height_out = ih;
    const int32_t flags = mip_flags_from_info_text(s->text);
    uint8_t* p = s->pixels;
    s->pixels = nullptr;
    if (!(flags & mip_flag_custom) || !apply_custom_mip_map(&p, iw, &height_out, n, name)) {
        if (n == 4)
            build_rgba_mips_mode(p, iw, ih, flags & mip_flag_max_alpha);
        else
            build_mips(p, iw, ih, 3);
    }
    *pixels = p;
    *width = iw;
    *height = height_out;
    *channels = n;
    *info_text = s->text;
    s->text = nullptr;
    release(s);
    return 1;
}

int read_png_grey16(const char* name, uint16_t** samples, int32_t* width, int32_t* height)
{
    png_read_state state;
    png_read_state* s = &state;
    if (!start_png_read(s, name))
        return 0;
    if (setjmp(png_jmpbuf(s->png))) {
        release(s);
        return 0;
    }
    png_set_read_fn(s->png, s->stream, png_read_callback);
    png_set_sig_bytes(s->png, 8);
    png_read_info(s->png, s->info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(s->png, s->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    if (w > static_cast<png_uint_32>(image_side_limit) || h > static_cast<png_uint_32>(image_side_limit) ||
        static_cast<uint64_t>(w) * h * 2 > image_pyramid_byte_limit) {
        release(s);
        return 0;
    }
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s->png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(s->png);
    if (depth == 16)
        png_set_swap(s->png);
    if (colour & PNG_COLOR_MASK_ALPHA)
        png_set_strip_alpha(s->png);
    if (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_RGB_ALPHA || colour == PNG_COLOR_TYPE_PALETTE)
        png_set_rgb_to_gray_fixed(s->png, 1, -1, -1);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);

    const int32_t iw = static_cast<int32_t>(w), ih = static_cast<int32_t>(h);
    const size_t sample_bytes = depth == 16 ? 2 : 1;
    if (png_get_rowbytes(s->png, s->info) != static_cast<size_t>(iw) * sample_bytes) {
        release(s);
        return 0;
    }
    s->pixels = static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(static_cast<size_t>(iw) * ih * 2)));
    s->rows = static_cast<png_bytep*>(xmalloc(static_cast<uint32_t>(sizeof(png_bytep) * ih)));
    for (int32_t i = 0; i < ih; i++)
        s->rows[i] = s->pixels + static_cast<size_t>(i) * iw * 2;
    png_read_image(s->png, s->rows);
    png_read_end(s->png, s->end_info);

    uint16_t* out = reinterpret_cast<uint16_t*>(s->pixels);
    if (sample_bytes == 1) {
        // Widen each row in place from its end: v becomes v x 257.
        for (int32_t i = 0; i < ih; i++) {
            uint8_t* row = s->rows[i];
            uint16_t* wide = out + static_cast<size_t>(i) * iw;
            for (int32_t x = iw - 1; x >= 0; x--)
                wide[x] = static_cast<uint16_t>(row[x] * 257);
        }
    }
    s->pixels = nullptr;
    release(s);
    *samples = out;
    *width = iw;
    *height = ih;
    return 1;
}

namespace {

// Writes one image of 8 or 16-bit samples; `rows` are the file's rows top
// to bottom.
struct png_write_state {
    png_structp png;
    png_infop info;
    png_bytep* rows;
};

void release_write(png_write_state* s)
{
    if (s->png)
        png_destroy_write_struct(&s->png, s->info ? &s->info : nullptr);
    if (s->rows)
        checked_free(s->rows);
    memset(s, 0, sizeof *s);
}

// The whole image onto the stream; 1 when libpng finished it.
int write_png_stream(vfs_file* stream, const uint8_t* data, int32_t width, int32_t height, int depth, int colour,
                     size_t row_bytes, bool bottom_up, int transforms)
{
    if (width < 1 || height < 1)
        return 0;
    png_write_state state;
    png_write_state* s = &state;
    memset(s, 0, sizeof *s);
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (s->png)
        s->info = png_create_info_struct(s->png);
    if (!s->png || !s->info) {
        release_write(s);
        return 0;
    }
    s->rows = static_cast<png_bytep*>(xmalloc(static_cast<uint32_t>(sizeof(png_bytep) * height)));
    for (int32_t i = 0; i < height; i++)
        s->rows[i] = const_cast<png_bytep>(data) + static_cast<size_t>(bottom_up ? height - 1 - i : i) * row_bytes;
    if (setjmp(png_jmpbuf(s->png))) {
        release_write(s);
        return 0;
    }
    png_set_write_fn(s->png, stream, png_write_callback, png_flush_callback);
    png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colour,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(s->png, s->info, s->rows);
    png_write_png(s->png, s->info, transforms, nullptr);
    release_write(s);
    return 1;
}

// The image saved whole under `name`, or nothing: a failed write leaves no
// partial file and keeps an older one.
int write_png(const char* name, const uint8_t* data, int32_t width, int32_t height, int depth, int colour,
              size_t row_bytes, bool bottom_up, int transforms)
{
    if (width < 1 || height < 1)
        return 0;
    vfs_save save;
    if (!vfs_save_begin(&save, name))
        return 0;
    if (!write_png_stream(save.stream, data, width, height, depth, colour, row_bytes, bottom_up, transforms)) {
        vfs_save_abort(&save);
        return 0;
    }
    return vfs_save_commit(&save);
}

} // namespace

int write_png_grey16(const char* name, const uint16_t* samples, int32_t width, int32_t height)
{
    return write_png(name, reinterpret_cast<const uint8_t*>(samples), width, height, 16, PNG_COLOR_TYPE_GRAY,
                     static_cast<size_t>(width) * 2, false, PNG_TRANSFORM_SWAP_ENDIAN);
}

int write_png_grey16_stream(vfs_file* stream, const uint16_t* samples, int32_t width, int32_t height)
{
    return write_png_stream(stream, reinterpret_cast<const uint8_t*>(samples), width, height, 16, PNG_COLOR_TYPE_GRAY,
                            static_cast<size_t>(width) * 2, false, PNG_TRANSFORM_SWAP_ENDIAN);
}

int write_png_rgb(const char* name, const uint8_t* pixels, int32_t width, int32_t height)
{
    return write_png(name, pixels, width, height, 8, PNG_COLOR_TYPE_RGB, static_cast<size_t>(width) * 3, true,
                     PNG_TRANSFORM_IDENTITY);
}
