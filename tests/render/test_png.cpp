/*
 * Builds an RGBA PNG in memory and writes it to disk in one go. The rows are compressed with zlib
 * into a single IDAT chunk, and each chunk is framed with its length, type and checksum.
 */
#include "tests/render/test_png.h"

#include <zlib.h>

#include <cstdio>

namespace {

// Most significant byte first, as PNG wants: 256 becomes 0, 0, 1, 0.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // The length covers the data alone, while the CRC below covers type and data: 13 and 17 bytes
    // for IHDR.
    put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

} // namespace

bool write_test_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> raw;
    // PNG stores the top row first, so the bottom-up input is read from its last row; rgba must
    // hold width * height * 4 bytes.
    for (int y = height - 1; y >= 0; y--) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        return false;
    packed.resize(packed_size);

    std::vector<uint8_t> file = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<uint8_t> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), { 8, 6, 0, 0, 0 }); // 8-bit RGBA
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
    // Closes the file even after a short write, and counts a failed close as failure.
    return fclose(f) == 0 && ok;
}
