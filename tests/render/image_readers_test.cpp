// The image readers and writers on files: PNG kinds made by libpng, text
// chunks and sidecars, the 16-bit grey reader and both writers, PPM, PGM and
// the predictive formats, and the refusals of bad headers and short data.
#include "core/alloc.h"
#include "core/vfs_stream.h"
#include "core/vfs_scanf.h"
#include "core/vfs.h"
#include "render/image_pyramid.h"
#include "render/image_readers.h"
#include "tests/render/image_fixtures.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <sys/resource.h>
#include <string>

using namespace std::string_literals;

namespace {

// googletest builds a new fixture object for each test, so make_temp_folder runs again before
// every test body and the file names below need to be distinct only within one test.
class ImageFiles : public ::testing::Test {
protected:
    std::string folder = make_temp_folder();
    // Callers often use path(...).c_str() inside a call. The temporary string lives until the end
    // of that full expression, so the pointer holds for the call but must not be stored.
    std::string path(const std::string& name) const { return folder + "/" + name; }
};

// Owns the two buffers that read_png hands back. Pass it by address, as the tests do: a copy would
// release the same buffers twice.
struct colour_image {
    int ok = 0;
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0, channels = 0;
    char* info = nullptr;
    // A failed ASSERT returns from the test at once, so the buffers are released here and not at
    // the end of each test. Both may still be null when a read failed or the file had no text.
    ~colour_image()
    {
        if (pixels)
            checked_free(pixels);
        if (info)
            checked_free(info);
    }
    // Reads level 0 only, and checks no bounds. In a 5 x 3 RGB image pixel (4, 2) starts at byte
    // (2 * 5 + 4) * 3 = 42. The channels are widened to int so that a failed comparison prints
    // numbers and not characters.
    std::vector<int> pixel(int x, int y) const
    {
        const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * channels;
        return std::vector<int>(p, p + channels);
    }
};

// Overwrites the pointers without releasing what they held, so give it a fresh colour_image for
// every read.
void read_png_into(const std::string& name, colour_image* image)
{
    image->ok = read_png(name.c_str(), &image->pixels, &image->width, &image->height, &image->channels, &image->info);
}

TEST_F(ImageFiles, PngKindsBecomeRgbOrRgba)
{
    // Low bit depths are stretched to the full byte range: 0x1b holds the 2-bit samples 0, 1, 2,
    // 3, whose ends become 0 and 255, and 0x5f holds 5 and 15, which become 5 * 17 = 85 and 255.
    // Samples of 16 bits keep their high byte, so 0x1234 becomes 0x12. Alpha appears as a fourth
    // channel only where the file has an alpha channel or tRNS entries.
    struct {
        const char* label;
        png_fixture png;
        int channels;
        std::vector<int> first, last;  // pixels (0, 0) and (width - 1, 0)
    } cases[] = {
        { "palette with tRNS", png_of(2, 1, 8, PNG_COLOR_TYPE_PALETTE, { { 0, 1 } }, { 10, 20, 30, 40, 50, 60 }, { 0, 200 }),
          4, { 10, 20, 30, 0 }, { 40, 50, 60, 200 } },
        { "palette", png_of(2, 1, 4, PNG_COLOR_TYPE_PALETTE, { { 0x01 } }, { 10, 20, 30, 40, 50, 60 }, {} ),
          3, { 10, 20, 30 }, { 40, 50, 60 } },
        { "grey 1", png_of(8, 1, 1, PNG_COLOR_TYPE_GRAY, { { 0x81 } } ), 3, { 255, 255, 255 }, { 255, 255, 255 } },
        { "grey 2", png_of(4, 1, 2, PNG_COLOR_TYPE_GRAY, { { 0x1b } } ), 3, { 0, 0, 0 }, { 255, 255, 255 } },
        { "grey 4", png_of(2, 1, 4, PNG_COLOR_TYPE_GRAY, { { 0x5f } } ), 3, { 85, 85, 85 }, { 255, 255, 255 } },
        { "grey 8", png_of(2, 1, 8, PNG_COLOR_TYPE_GRAY, { { 7, 200 } } ), 3, { 7, 7, 7 }, { 200, 200, 200 } },
        { "grey 16", png_of(2, 1, 16, PNG_COLOR_TYPE_GRAY, { { 0x12, 0x34, 0xff, 0x00 } } ), 3, { 0x12, 0x12, 0x12 },
          { 0xff, 0xff, 0xff } },
        { "grey alpha 8", png_of(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, { { 9, 99 } } ), 4, { 9, 9, 9, 99 }, { 9, 9, 9, 99 } },
        { "rgba 16", png_of(1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, { { 1, 2, 3, 4, 5, 6, 7, 8 } } ), 4, { 1, 3, 5, 7 },
          { 1, 3, 5, 7 } },
        { "rgb 8", png_of(2, 1, 8, PNG_COLOR_TYPE_RGB, { { 1, 2, 3, 4, 5, 6 } } ), 3, { 1, 2, 3 }, { 4, 5, 6 } },
    };
    for (auto& c : cases) {
        // Every case overwrites the same file, so the label in the messages is what tells a
        // failing kind apart.
        ASSERT_TRUE(write_png_fixture(path("kind.png"), c.png)) << c.label;
        colour_image image;
        read_png_into(path("kind.png"), &image);
        // Must stop the test on failure, because pixel() below reads through the buffer.
        ASSERT_EQ(image.ok, 1) << c.label;
        EXPECT_EQ(image.channels, c.channels) << c.label;
        EXPECT_EQ(image.width, c.png.width) << c.label;
        EXPECT_EQ(image.pixel(0, 0), c.first) << c.label;
        EXPECT_EQ(image.pixel(image.width - 1, 0), c.last) << c.label;
        // Without text chunks and without a sidecar the info pointer stays null; it is not an
        // empty string.
        EXPECT_EQ(image.info, nullptr) << c.label;
    }
}

TEST_F(ImageFiles, InterlacedPngAndItsLevels)
{
    // The rows start empty and are filled below, before the fixture is written.
    png_fixture png = png_of(5, 3, 8, PNG_COLOR_TYPE_RGB, {});
    png.interlaced = true;
    for (int y = 0; y < 3; y++) {
        std::vector<uint8_t> row;
        // Red encodes the column and green the row, so a pixel put in the wrong place by the
        // interlace passes shows up. The largest values, 4 * 40 and 2 * 80, are both 160 and fit a
        // byte.
        for (int x = 0; x < 5; x++)
            row.insert(row.end(), { uint8_t(x * 40), uint8_t(y * 80), 7 });
        png.rows.push_back(row);
    }
    ASSERT_TRUE(write_png_fixture(path("laced.png"), png));
    colour_image image;
    read_png_into(path("laced.png"), &image);
    ASSERT_EQ(image.ok, 1);
    EXPECT_EQ(image.pixel(4, 2), (std::vector<int>{ 160, 160, 7 }));
    // Level 1 (2 x 1) from the blocks at (0, 0) and (2, 0).
    const uint8_t* level1 = image.pixels + 5 * 3 * 3;
    // Level 0 takes 5 * 3 * 3 = 45 bytes and level 1 follows directly. Each value is the sum of a
    // 2 x 2 block shifted right by two: here 80 >> 2 = 20. The odd fifth column and third row take
    // no part.
    EXPECT_EQ(level1[0], (0 + 40 + 0 + 40) >> 2);
    // Byte 3 is the red of the second pixel, from columns 2 and 3: 400 >> 2 = 100. Byte 4 is its
    // green, from rows 0 and 1: 160 >> 2 = 40.
    EXPECT_EQ(level1[3], (80 + 120 + 80 + 120) >> 2);
    EXPECT_EQ(level1[4], (0 + 0 + 80 + 80) >> 2);
}

TEST_F(ImageFiles, InfoTextIsChunksBeforeThenAfterThenTheSidecar)
{
    png_fixture png = png_of(2, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, {});
    // One opaque red pixel and three fully clear ones, so that the highest alpha (255) and the
    // average alpha (63) of the block differ clearly.
    png.rows = { { 255, 0, 0, 255, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0 } };
    // The keywords Comment and Title do not reach the info text; just the chunk values are joined,
    // with no separator between them.
    png.text_before = { { "Comment", "[numberbackground:1]" }, { "Title", "A" } };
    png.text_after = { { "Comment", "B" } };
    ASSERT_TRUE(write_png_fixture(path("sign.png"), png));
    // The sidecar is found by adding .info to the full image name, extension included. Its newline
    // is kept in the expected text.
    ASSERT_TRUE(write_file(path("sign.png.info"), "[mip_max_alpha]\n"));
    colour_image image;
    read_png_into(path("sign.png"), &image);
    ASSERT_EQ(image.ok, 1);
    ASSERT_NE(image.info, nullptr);
    EXPECT_STREQ(image.info, "[numberbackground:1]AB[mip_max_alpha]\n");
    // The sidecar's tag keeps the opaque red pixel's coverage.
    EXPECT_EQ(image.pixel(0, 0), (std::vector<int>{ 255, 0, 0, 255 }));
    // Level 0 is 2 * 2 * 4 = 16 bytes, so the single pixel of level 1 starts at byte 16.
    const uint8_t* level1 = image.pixels + 16;
    EXPECT_EQ(std::vector<int>(level1, level1 + 4), (std::vector<int>{ 255, 0, 0, 255 }));

    // A sidecar alone is the whole info text.
    png.text_before.clear();
    png.text_after.clear();
    // A new file name is needed here, since sign.png.info is still in the folder and would be
    // joined to a rewritten sign.png.
    ASSERT_TRUE(write_png_fixture(path("plain.png"), png));
    ASSERT_TRUE(write_file(path("plain.png.info"), "[compress]"));
    colour_image plain;
    read_png_into(path("plain.png"), &plain);
    EXPECT_STREQ(plain.info, "[compress]");
    // Byte 19 is the alpha of the level 1 pixel: 16 bytes of level 0, then three colour bytes.
    // (255 + 0 + 0 + 0) / 4 is 63.75, cut to 63.
    EXPECT_EQ(plain.pixels[19], 63) << "average alpha without the tag";
}

TEST_F(ImageFiles, CustomMipChainFromTheInfoText)
{
    // The file is half as high again as the picture: rows 0 to 3 are level 0 and rows 4 and 5 hold
    // the smaller levels.
    png_fixture png = png_of(4, 6, 8, PNG_COLOR_TYPE_RGB, {});
    for (int y = 0; y < 6; y++) {
        std::vector<uint8_t> row;
        // Each pixel stores its own coordinates, so any output pixel names the place in the file
        // it was cut from.
        for (int x = 0; x < 4; x++)
            row.insert(row.end(), { uint8_t(x), uint8_t(y), 0 });
        png.rows.push_back(row);
    }
    png.text_before = { { "Comment", "[mip_custom]" } };
    ASSERT_TRUE(write_png_fixture(path("chain.png"), png));
    colour_image image;
    read_png_into(path("chain.png"), &image);
    ASSERT_EQ(image.ok, 1);
    // The reported height is that of level 0, not the 6 rows of the file.
    EXPECT_EQ(image.height, 4);
    // Level 1 (2 x 2) is cut at (0, 4); level 2 at (2, 4).
    const uint8_t* level1 = image.pixels + 4 * 4 * 3;
    // Averaging level 0 would give green 0 here; the 4 proves that the pixel came from row 4 of
    // the file.
    EXPECT_EQ(std::vector<int>(level1, level1 + 3), (std::vector<int>{ 0, 4, 0 }));
    // Level 1 takes 2 * 2 * 3 = 12 bytes, so level 2 begins 12 bytes after it.
    EXPECT_EQ(std::vector<int>(level1 + 12, level1 + 15), (std::vector<int>{ 2, 4, 0 }));
}

TEST_F(ImageFiles, Grey16ReaderWidensAndReducesColour)
{
    // An 8-bit sample is multiplied by 257, which maps 255 to 65535 exactly and 10 to 2570. The
    // grey alpha case has alpha 0 and still gives 2570, so alpha is dropped and not multiplied in.
    struct {
        const char* label;
        png_fixture png;
        std::vector<int> samples;
    } cases[] = {
        { "grey 8", png_of(2, 1, 8, PNG_COLOR_TYPE_GRAY, { { 255, 0 } } ), { 65535, 0 } },
        { "grey 16", png_of(2, 1, 16, PNG_COLOR_TYPE_GRAY, { { 0x12, 0x34, 0xab, 0xcd } } ), { 0x1234, 0xabcd } },
        { "grey 4", png_of(2, 1, 4, PNG_COLOR_TYPE_GRAY, { { 0xf0 } } ), { 65535, 0 } },
        { "grey alpha", png_of(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, { { 10, 0 } } ), { 10 * 257 } },
        { "rgb white", png_of(1, 1, 8, PNG_COLOR_TYPE_RGB, { { 255, 255, 255 } } ), { 65535 } },
        { "palette", png_of(1, 1, 8, PNG_COLOR_TYPE_PALETTE, { { 0 } }, { 0, 0, 0 } ), { 0 } },
    };
    for (auto& c : cases) {
        ASSERT_TRUE(write_png_fixture(path("height.png"), c.png)) << c.label;
        uint16_t* samples = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_EQ(read_png_grey16(path("height.png").c_str(), &samples, &w, &h), 1) << c.label;
        // The vector is built from the returned width and height, so a wrong size fails the
        // comparison as well as a wrong sample.
        EXPECT_EQ(std::vector<int>(samples, samples + w * h), c.samples) << c.label;
        // The sample buffer passes to the caller, who releases it with checked_free.
        checked_free(samples);
    }
}

TEST_F(ImageFiles, WritersRoundTrip)
{
    const int w = 3, h = 2;
    // The values cover both ends of the range, the top bit alone, and 0x1234, which would come
    // back as 0x3412 if the bytes were swapped on one side.
    const uint16_t heights[w * h] = { 0, 1, 0x1234, 0xffff, 0x8000, 77 };
    ASSERT_EQ(write_png_grey16(path("out.png").c_str(), heights, w, h), 1);
    uint16_t* back = nullptr;
    int32_t bw = 0, bh = 0;
    ASSERT_EQ(read_png_grey16(path("out.png").c_str(), &back, &bw, &bh), 1);
    EXPECT_EQ(std::vector<uint16_t>(back, back + w * h), std::vector<uint16_t>(heights, heights + w * h));
    checked_free(back);
    // Big-endian in the file: the 8-bit reader sees the high bytes.
    colour_image high;
    read_png_into(path("out.png"), &high);
    // Column 2 of row 0 is heights[2], 0x1234, whose high byte is 0x12.
    EXPECT_EQ(high.pixel(2, 0), (std::vector<int>{ 0x12, 0x12, 0x12 }));

    // Screenshots: the buffer's last row is the file's first.
    std::vector<uint8_t> bottom_up = noise_image(w, h, 3);
    ASSERT_EQ(write_png_rgb(path("shot.png").c_str(), bottom_up.data(), w, h), 1);
    colour_image shot;
    read_png_into(path("shot.png"), &shot);
    ASSERT_EQ(shot.ok, 1);
    // A row is w * 3 = 9 bytes, so the first row read back must equal the second row of the
    // buffer, and the reverse on the next line.
    EXPECT_EQ(0, memcmp(shot.pixels, bottom_up.data() + w * 3, w * 3));
    EXPECT_EQ(0, memcmp(shot.pixels + w * 3, bottom_up.data(), w * 3));

    // The literal is converted to std::string through a char pointer and ends at the embedded
    // zero, so the name is no/such under the test folder, where no folder called no was made. The
    // size is 0 x 0 as well. The writer must return 0.
    EXPECT_EQ(write_png_rgb(path("no/such\0folder").c_str(), bottom_up.data(), 0, 0), 0);
}

// load_image_rgb / load_image_rgba on a file of these bytes.
struct loaded {
    // Holds a copy of level 0, so callers have no buffer to release. After a failed load level0 is
    // empty.
    int ok;
    std::vector<uint8_t> level0;
    int32_t width, height;
};

// Four channels select the RGBA loader and any other count the RGB loader. The count also sets how
// many bytes are copied, so pass 3 or 4.
loaded load(const std::string& file, int channels)
{
    uint8_t* p = nullptr;
    loaded out{ 0, {}, 0, 0 };
    out.ok = channels == 4 ? load_image_rgba(file.c_str(), &p, &out.width, &out.height)
                           : load_image_rgb(file.c_str(), &p, &out.width, &out.height);
    if (out.ok) {
        // Only the first width * height * channels bytes are kept; smaller levels behind them are
        // not looked at by tests that use load().
        out.level0.assign(p, p + static_cast<size_t>(out.width) * out.height * channels);
        checked_free(p);
    }
    return out;
}

TEST_F(ImageFiles, PpmScalingAndComments)
{
    // With a maximum of 15 each sample is multiplied by 255 / 15 = 17, so 7 becomes 119. The s
    // suffix gives the string its full length; without it the data would end at the zero byte.
    ASSERT_TRUE(write_file(path("a.ppm"), "P6\n# made here\n2 1\n15\n\x0f\x07\x00\x01\x02\x03"s));
    loaded a = load(path("a.ppm"), 3);
    ASSERT_EQ(a.ok, 1);
    EXPECT_EQ(a.level0, (std::vector<uint8_t>{ 255, 119, 0, 17, 34, 51 }));
    // The file has no alpha, so the RGBA loader fills in 255.
    loaded rgba = load(path("a.ppm"), 4);
    EXPECT_EQ(rgba.level0, (std::vector<uint8_t>{ 255, 119, 0, 255, 17, 34, 51, 255 }));

    // Comments stand before the width, after it on the same line, before the maximum and between
    // samples, and must be skipped in each place.
    ASSERT_TRUE(write_file(path("b.ppm"), "P3\n#c\n 1 #w\n 2\n# max\n255\n1 2 3\n# between\n 4 5 6\n"));
    loaded b = load(path("b.ppm"), 3);
    ASSERT_EQ(b.ok, 1);
    EXPECT_EQ(b.width, 1);
    EXPECT_EQ(b.height, 2);
    EXPECT_EQ(b.level0, (std::vector<uint8_t>{ 1, 2, 3, 4, 5, 6 }));
}

TEST_F(ImageFiles, BadHeadersAndShortDataAreRefused)
{
    // The cases with the s suffix are built with their full length, so zero bytes in them count as
    // data. A 2 x 1 binary picture needs 6 bytes and gets 4; the 1 x 2 text picture needs 6
    // numbers and gets 5.
    const std::string cases[] = {
        "P6\n2 1\n0\n\1\2\3\4\5\6"s,   // maxval 0
        "P6\n-2 1\n255\n",                             // negative width
        "P6\n2 1\n255\n\1\2\3\4",                      // short binary data
        "P3\n1 2\n255\n1 2 3 4 5",                     // short text data
        "P6\n100000 100000\n255\n",                    // past the size limit
        "P6\n0 0\n255\n",                              // nothing to show
        "W6\n2\n",                                     // no height
        "W7\n1 1\n\1\2\3"s,            // short predictive data
        "W6\n0 5\n",
        "W8\n1 1\n\0\0\0"s,
        "",
    };
    // Both loaders must refuse each case.
    for (const std::string& bytes : cases) {
        ASSERT_TRUE(write_file(path("bad"), bytes));
        EXPECT_EQ(load(path("bad"), 3).ok, 0) << bytes;
        EXPECT_EQ(load(path("bad"), 4).ok, 0) << bytes;
    }
    EXPECT_EQ(load(path("missing.png"), 3).ok, 0);
    // A PNG header past the side limit.
    png_fixture wide = png_of(16385, 1, 1, PNG_COLOR_TYPE_GRAY, { std::vector<uint8_t>(2049, 0) } );
    ASSERT_TRUE(write_png_fixture(path("wide.png"), wide));
    colour_image image;
    read_png_into(path("wide.png"), &image);
    EXPECT_EQ(image.ok, 0);
    // A cut PNG.
    png_fixture small = png_of(2, 2, 8, PNG_COLOR_TYPE_RGB, { { 1, 2, 3, 4, 5, 6 }, { 7, 8, 9, 1, 2, 3 } } );
    ASSERT_TRUE(write_png_fixture(path("small.png"), small));
    std::string whole = read_whole_file(path("small.png"));
    // The closing IEND chunk is 12 bytes long, so cutting 20 removes it and the last 8 bytes of
    // the chunk before it.
    ASSERT_TRUE(write_file(path("cut.png"), whole.substr(0, whole.size() - 20)));
    EXPECT_EQ(load(path("cut.png"), 3).ok, 0);
}

// A damaged length field after the pixels claims a text chunk of 1.8 GB.
// The read fails, and does so without allocating and clearing the claim.
TEST_F(ImageFiles, HugeChunkLengthIsRefusedWithoutAllocatingIt)
{
    png_fixture small = png_of(1, 1, 8, PNG_COLOR_TYPE_RGB, { { 1, 2, 3 } });
    ASSERT_TRUE(write_png_fixture(path("small.png"), small));
    std::string bytes = read_whole_file(path("small.png"));
    bytes.resize(bytes.size() - 12);  // drop IEND
    // Chunk lengths are big-endian: 0x6e000000 is 1845493760 bytes, while just the seven letters
    // of Comment follow the chunk type.
    bytes += "\x6e\x00\x00\x00tEXtComment"s;
    ASSERT_TRUE(write_file(path("huge_text.png"), bytes));
    const std::string name = path("huge_text.png");
    // ru_maxrss is a peak that does not fall again, so memory used by earlier tests in the same
    // process could hide the growth. The read is therefore measured in a process of its own.
    subprocess_result result = run_in_subprocess([&] {
        rusage before {}, after {};
        getrusage(RUSAGE_SELF, &before);
        colour_image image;
        read_png_into(name, &image);
        getrusage(RUSAGE_SELF, &after);
        if (image.ok)
            return 2;
        // Exit code 2 means the file was accepted and 3 that the peak grew by more than 256 MB.
        // Clearing the claimed length would touch all its pages and go far past that.
        return after.ru_maxrss - before.ru_maxrss > 256 * 1024 ? 3 : 0;  // kilobytes
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
}

TEST_F(ImageFiles, PredictiveFilesThroughTheLoaders)
{
    std::vector<uint8_t> rgba = noise_image(5, 3, 4, 11);
    ASSERT_TRUE(write_file(path("pic.w7"), predictive_file(rgba, 5, 3, 4, "a comment")));
    loaded four = load(path("pic.w7"), 4);
    ASSERT_EQ(four.ok, 1);
    EXPECT_EQ(four.level0, rgba);
    loaded three = load(path("pic.w7"), 3);
    ASSERT_EQ(three.ok, 1);
    // Reading the four-channel file as RGB must keep the 5 * 3 = 15 colours and leave out every
    // fourth byte.
    for (int i = 0; i < 15; i++)
        ASSERT_EQ(0, memcmp(&three.level0[i * 3], &rgba[i * 4], 3));

    // The reverse direction: a three-channel file read as RGBA gets alpha 255 in all 16 pixels.
    std::vector<uint8_t> rgb = noise_image(4, 4, 3, 12);
    ASSERT_TRUE(write_file(path("pic.w6"), predictive_file(rgb, 4, 4, 3)));
    loaded opaque = load(path("pic.w6"), 4);
    ASSERT_EQ(opaque.ok, 1);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(opaque.level0[i * 4 + 3], 255);
    // PNG comes first: an RGBA PNG read as RGB drops alpha on every level.
    png_fixture png = png_of(1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, { { 1, 2, 3, 4 } } );
    ASSERT_TRUE(write_png_fixture(path("one.png"), png));
    EXPECT_EQ(load(path("one.png"), 3).level0, (std::vector<uint8_t>{ 1, 2, 3 }));
}

TEST_F(ImageFiles, PgmIsOneLevelOfScaledGrey)
{
    // Scaling cuts the fraction: 0x40 is 64, and 64 * 255 / 127 is 128.5, giving 128. The refused
    // cases are a maximum of 0, two bytes where a 2 x 2 picture needs four, and an empty file.
    struct {
        std::string bytes;
        int ok;
        std::vector<uint8_t> grey;
    } cases[] = {
        { "P5\n# shadow\n3 1\n127\n\x7f\x00\x40"s, 1, { 255, 0, 128 } },
        { "P2 2 1 255 9 # c\n 10", 1, { 9, 10 } },
        { "P2 2 1 0 1 1", 0, {} },
        { "P5 2 2 255 ab", 0, {} },
        { "", 0, {} },
    };
    for (auto& c : cases) {
        ASSERT_TRUE(write_file(path("shadows.pgm"), c.bytes));
        // read_pgm takes an open stream and not a name, and the test closes the stream itself
        // whatever the result.
        vfs_file* stream = vfs_open(path("shadows.pgm").c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        uint8_t* p = nullptr;
        int32_t w = 0, h = 0;
        EXPECT_EQ(read_pgm(stream, &p, &w, &h), c.ok) << c.bytes;
        vfs_close(stream);
        // The pointer starts as null, so a refused file that produced no buffer skips both the
        // comparison and the release.
        if (p) {
            EXPECT_EQ(std::vector<uint8_t>(p, p + w * h), c.grey);
            checked_free(p);
        }
    }
}

} // namespace
