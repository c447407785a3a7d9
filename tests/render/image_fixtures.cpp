/*
 * Builds the picture data that the image tests feed to the readers, in memory or as files on disk.
 * Raw pixels, often hashed noise, are turned into a predictive body and then a whole file, or
 * extended into a mip pyramid by the program's own mip builder. PNG files start as a plain
 * description, which one function fills and another opens a file for and passes through libpng.
 * The functions share no state, so the same arguments give the same bytes on each run.
 */
#include "tests/render/image_fixtures.h"

#include "render/image_predictive.h"
#include "render/image_pyramid.h"

#include <cstring>

// Predicts from the original pixels and stores the difference modulo 256. A value of 10 predicted
// as 25 gives -15, stored as 241; adding 25 back gives 266, which wraps to 10.
std::vector<uint8_t> encode_predictive(const std::vector<uint8_t>& pixels, int width, int height, int channels)
{
    std::vector<uint8_t> out(pixels.size());
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < channels; c++) {
                auto at = [&](int px, int py) { return pixels[(static_cast<size_t>(py) * width + px) * channels + c]; };
                // Neighbours outside the picture are passed as 0, so the lookup never indexes
                // before the buffer.
                int left = x > 0 ? at(x - 1, y) : 0;
                int above = y > 0 ? at(x, y - 1) : 0;
                int above_left = x > 0 && y > 0 ? at(x - 1, y - 1) : 0;
                int prediction = predict_channel(x, y, left, above, above_left);
                out[(static_cast<size_t>(y) * width + x) * channels + c] =
                    static_cast<uint8_t>(at(x, y) - prediction);
            }
    return out;
}

std::string predictive_file(const std::vector<uint8_t>& pixels, int width, int height, int channels,
                            const std::string& header_comment)
{
    // The header is plain text: a 3 x 2 picture with four channels and the comment "hi" starts
    // "W7\n# hi\n3 2\n", and the body follows directly.
    std::string text = channels == 4 ? "W7\n" : "W6\n";
    if (!header_comment.empty())
        text += "# " + header_comment + "\n";
    text += std::to_string(width) + " " + std::to_string(height) + "\n";
    std::vector<uint8_t> body = encode_predictive(pixels, width, height, channels);
    // The length is given explicitly because the body can hold zero bytes, which would end a C
    // string early.
    text.append(reinterpret_cast<const char*>(body.data()), body.size());
    return text;
}

std::vector<uint8_t> noise_image(int width, int height, int channels, uint32_t seed)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < out.size(); i++) {
        // Hashes the byte index with the seed in unsigned 32-bit arithmetic, where overflow wraps
        // by definition. The shifts below fold high bits into the low ones, so neighbouring bytes
        // look unrelated.
        uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ seed * 40503u;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        out[i] = static_cast<uint8_t>(h >> 7);
    }
    return out;
}

// `level0` must hold exactly width * height * channels bytes: the copy uses its own size, and the
// mip builder reads level 0 from the start of the same buffer.
std::vector<uint8_t> pyramid_of(const std::vector<uint8_t>& level0, int width, int height, int channels)
{
    std::vector<uint8_t> out(image_pyramid_size(width, height, channels));
    memcpy(out.data(), level0.data(), level0.size());
    build_mips(out.data(), width, height, channels);
    return out;
}

#include <png.h>

#include <cstdio>

namespace {

// Puts everything libpng needs into vectors first, then sets the jump target and writes. The
// caller keeps ownership of the file and closes it.
bool write_png_rows(FILE* file, const png_fixture& f)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    for (const auto& r : f.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    std::vector<png_color> palette;
    // Takes whole RGB triples only; one or two leftover bytes at the end are ignored.
    for (size_t i = 0; i + 2 < f.palette.size(); i += 3)
        palette.push_back({ f.palette[i], f.palette[i + 1], f.palette[i + 2] });
    auto texts = [](const std::vector<std::pair<std::string, std::string>>& list) {
        std::vector<png_text> out;
        for (const auto& [key, value] : list) {
            png_text t{};
            t.compression = PNG_TEXT_COMPRESSION_NONE;
            // Key and text point into the fixture's own strings, so the fixture must outlive the
            // write. The casts are there because libpng's struct has non-const pointers.
            t.key = const_cast<char*>(key.c_str());
            t.text = const_cast<char*>(value.c_str());
            out.push_back(t);
        }
        return out;
    };
    std::vector<png_text> before = texts(f.text_before), after = texts(f.text_after);
    // setjmp returns 0 at first; a libpng error in a later call jumps back here with a non-zero
    // value. The vectors are built above this point so that no such jump skips their construction.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.colour_type,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!f.transparency.empty())
        png_set_tRNS(png, info, f.transparency.data(), static_cast<int>(f.transparency.size()), nullptr);
    if (!before.empty())
        png_set_text(png, info, before.data(), static_cast<int>(before.size()));
    // Text set before this call lands ahead of the image data. Text set after the rows is written
    // by png_write_end, which is why that call gets `info` too.
    png_write_info(png, info);
    png_write_image(png, rows.data());
    if (!after.empty())
        png_set_text(png, info, after.data(), static_cast<int>(after.size()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_png_fixture(const std::string& path, const png_fixture& png)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = write_png_rows(file, png);
    // fclose comes first in the condition so the file is closed even when writing the rows failed.
    // Its result counts because buffered bytes may only reach the disk here.
    return fclose(file) == 0 && ok;
}

// Interlacing and the text lists keep their defaults; a test that wants them sets them on the
// returned fixture.
png_fixture png_of(int width, int height, int bit_depth, int colour_type, std::vector<std::vector<uint8_t>> rows,
                   std::vector<uint8_t> palette, std::vector<uint8_t> transparency)
{
    png_fixture f;
    f.width = width;
    f.height = height;
    f.bit_depth = bit_depth;
    f.colour_type = colour_type;
    f.rows = std::move(rows);
    f.palette = std::move(palette);
    f.transparency = std::move(transparency);
    return f;
}

bool write_file(const std::string& path, const std::string& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // A short write or a failed close both give false, and the partial file stays on disk.
    return fclose(file) == 0 && ok;
}
