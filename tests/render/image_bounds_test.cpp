// Small files that claim a great deal of memory: text chunks, a sidecar and
// a font picture of nothing but markers are each taken in a small bound.
#include "core/alloc.h"
#include "render/font.h"
#include "render/image_readers.h"
#include "tests/render/image_fixtures.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

long status_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(strlen(field)));
    return -1;
}

// How far the peak resident memory rose, in MB, while `work` ran, measured
// in a child of its own.
long peak_rise_mb(const std::function<int()>& work)
{
    auto r = run_in_subprocess([&] {
        long before = status_kb("VmRSS:");
        int result = work();
        printf("%ld\n", (status_kb("VmHWM:") - before) / 1024);
        return result;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return std::stol(r.output.substr(r.output.rfind('\n', r.output.size() - 2) + 1));
}

std::string big_endian(uint32_t value)
{
    return { (char)(value >> 24), (char)(value >> 16), (char)(value >> 8), (char)value };
}

// A PNG of one pixel with `count` zTXt chunks after its header, each of
// which inflates to `length` bytes.
std::string png_with_text_chunks(int count, size_t length)
{
    const std::string folder = make_temp_folder();
    write_png_fixture(folder + "/base.png", png_of(1, 1, 8, PNG_COLOR_TYPE_RGB, { { 1, 2, 3 } }));
    std::string base = read_whole_file(folder + "/base.png");
    std::filesystem::remove_all(folder);
    std::string plain(length, 'c');
    std::vector<uint8_t> packed(compressBound((uLong)length));
    uLongf packed_length = (uLongf)packed.size();
    compress2(packed.data(), &packed_length, (const Bytef*)plain.data(), (uLong)length, 9);
    std::string body = std::string("zTXtComment\0\0", 13) + std::string((const char*)packed.data(), packed_length);
    std::string chunk = big_endian((uint32_t)body.size() - 4) + body +
                        big_endian((uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
    std::string chunks;
    for (int i = 0; i < count; i++)
        chunks += chunk;
    const size_t after_header = 8 + 25;
    return base.substr(0, after_header) + chunks + base.substr(after_header);
}

std::string gzip_of(const std::string& plain)
{
    z_stream z = {};
    deflateInit2(&z, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = (Bytef*)plain.data();
    z.avail_in = (uInt)plain.size();
    z.next_out = (Bytef*)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Reads the PNG and prints the length of its info text.
int read_and_show_text(const std::string& path)
{
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, channels = 0;
    char* info = nullptr;
    if (!read_png(path.c_str(), &pixels, &width, &height, &channels, &info))
        return 1;
    printf("text %zu\n", info ? strlen(info) : 0);
    checked_free(pixels);
    checked_free(info);
    return 0;
}

TEST(ImageBounds, ManyCompressedTextChunksStaySmall)
{
    const std::string folder = make_temp_folder();
    const std::string path = folder + "/chunks.png";
    std::string bytes = png_with_text_chunks(200, 1000000);
    ASSERT_LT(bytes.size(), 1u << 20);
    ASSERT_TRUE(write_file(path, bytes));
    EXPECT_LT(peak_rise_mb([&] { return read_and_show_text(path); }), 48);
    std::filesystem::remove_all(folder);
}

TEST(ImageBounds, AHugeSidecarIsCut)
{
    const std::string folder = make_temp_folder();
    const std::string path = folder + "/sign.png";
    ASSERT_TRUE(write_png_fixture(path, png_of(1, 1, 8, PNG_COLOR_TYPE_RGB, { { 1, 2, 3 } })));
    ASSERT_TRUE(write_file(path + ".info.gz", gzip_of(std::string(size_t(16) << 20, 'i'))));
    auto r = run_in_subprocess([&] { return read_and_show_text(path); });
    EXPECT_NE(r.output.find("text 65536\n"), std::string::npos) << r.output.substr(0, 200);
    EXPECT_LT(peak_rise_mb([&] { return read_and_show_text(path); }), 48);
    std::filesystem::remove_all(folder);
}

// Every pixel of the picture is a marker: the font keeps a cell per
// character, not one per pixel.
TEST(ImageBounds, AFontOfMarkersKeepsOnlyTheCellsItUses)
{
    const int32_t side = 2048;
    std::vector<uint8_t> pixels((size_t)side * side * 4, 7);
    long rise = peak_rise_mb([&] {
        static font f;
        return cut_font_cells(&f, pixels.data(), side, side, "abc") == 1 ? 0 : 1;
    });
    EXPECT_LT(rise, 32);
}

} // namespace
