/*
 * Checks the readers and writers of a track's files against files built in a temporary folder: the
 * height field with its inline or image samples, grey images, tile map, decals, tile info and
 * shading pictures. Bytes go into a track_folder_fixture, an `opened` turns one file into a
 * stream, and the reader under test fills a terrain record, a pixel buffer or a list. A terrain
 * record is reset before it is read into, and its arrays are released with free_terrain before it
 * is deleted or used again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/vfs_stream.h"
#include "render/image_readers.h"
#include "terrain/heightfield.h"
#include "terrain/heightfield_file.h"
#include "terrain/shadow_file.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_record.h"
#include "tests/terrain/console_capture.h"
#include "tests/terrain/terrain_fixture.h"
#include "tests/terrain/track_folder.h"

namespace {

// Opens a file of the folder as a stream for the readers.
struct opened {
    // Null once an open has failed, so a test can check it and the destructor has nothing to
    // close.
    vfs_file* stream = (vfs_file*)checked_malloc(sizeof(vfs_file));
    opened(const track_folder_fixture& folder, const std::string& name, const char* mode = "rb")
    {
        if (!open_physical(stream, (folder.path + "/" + name).c_str(), mode)) {
            checked_free(stream);
            stream = nullptr;
        }
    }
    ~opened()
    {
        // Closing comes before freeing, as the stream's state lives in the allocated block.
        if (!stream) return;
        close_physical(stream);
        checked_free(stream);
    }
};

// One complete read of a terrain.hf made of the given bytes. The record, the result and the
// console text outlive the folder and stream, so a test can examine them afterwards.
struct heightfield_read {
    terrain* t = new terrain();
    int result;
    std::string console_text;

    heightfield_read(const std::string& bytes)
    {
        track_folder_fixture folder;
        folder.write("terrain.hf", bytes);
        reset_terrain_record(t);
        console_capture capture;
        opened file(folder, "terrain.hf");
        // The folder's path goes along because a header without inline samples sends the reader to
        // an image there.
        result = read_heightfield(t, file.stream, folder.path.c_str());
        // Copied out now, because the capture ends with the constructor.
        console_text = capture.text();
    }
    ~heightfield_read()
    {
        // Runs after refused reads too, when the record's heights are still null.
        free_terrain(t);
        delete t;
    }
};

TEST(ReadHeightfield, InlineSamplesAfterAnyWhiteSpace)
{
    // The header is size, spacing, lowest and highest height. Size k gives 2^(k+1) cells a side,
    // so 1 makes 4 cells and n = 5. The three spellings differ only in white space and must load
    // alike.
    for (const char* header : {"1 2.0 -4 12", "1 2.0 -4 12\n", "  1\t2.0\r\n-4 12 \n\n  "}) {
        heightfield_read read(inline_heightfield(header, ramp_samples()));
        ASSERT_EQ(read.result, 1) << header;
        const terrain* t = read.t;
        EXPECT_EQ(t->n, 5);
        EXPECT_EQ(t->spacing, 2.0f);
        // The ramp's first sample lands on the minimum and the last of its 25 on the maximum.
        EXPECT_EQ(t->heights[0], -4.0f);
        EXPECT_EQ(t->heights[24], 12.0f);
        EXPECT_FLOAT_EQ(t->heights[7], sample_to_height(ramp_samples()[7], -4, 12));
        EXPECT_EQ(t->loaded_heights[7], t->heights[7]);
        EXPECT_NE(t->node_bits, nullptr);
        EXPECT_NE(t->node_errors, nullptr);
        // The whole load counts as one change, not one for each sample.
        EXPECT_EQ(t->height_change_count, 1);
        EXPECT_EQ(read.console_text, "");
    }
}

TEST(ReadHeightfield, NoInlineSamplesMeansTheImageAndWithoutItAFlatField)
{
    // Nothing but white space after the header: the samples would be
    // "terrain.png", which this folder does not have.
    heightfield_read read("2 1.5 3.25 9\n\n");
    // A missing image is no failure: the read succeeds silently, with all 9 x 9 points at the
    // header's minimum, 3.25.
    ASSERT_EQ(read.result, 1);
    EXPECT_EQ(read.t->n, 9);
    for (int k = 0; k < 81; k++) ASSERT_EQ(read.t->heights[k], 3.25f);
    EXPECT_EQ(read.console_text, "");
}

TEST(ReadHeightfield, AnImageSmallerThanTheFieldRepeatsItsLastRowAndColumn)
{
    track_folder_fixture folder;
    const uint16_t pixels[6] = {0, 1000, 2000, 30000, 40000, 65535};  // 3 x 2
    ASSERT_EQ(write_png_grey16((folder.path + "/terrain.png").c_str(), pixels, 3, 2), 1);
    // With no ':' after the header, the samples come from the terrain.png written above.
    folder.write("terrain.hf", "2 1.0 -10 55525\n");
    terrain* t = new terrain();
    reset_terrain_record(t);
    opened file(folder, "terrain.hf");
    ASSERT_EQ(read_heightfield(t, file.stream, folder.path.c_str()), 1);
    ASSERT_EQ(t->n, 9);
    for (int r = 0; r < 9; r++)
        for (int c = 0; c < 9; c++) {
            // Row and column are clamped separately: point (5, 0) takes pixel 2, which is 2000,
            // and point (8, 8) takes pixel 1 * 3 + 2 = 5, which is 65535.
            const uint16_t s = pixels[std::min(r, 1) * 3 + std::min(c, 2)];
            ASSERT_EQ(t->heights[r * 9 + c], sample_to_height(s, -10, 55525)) << c << " " << r;
        }
    free_terrain(t);
    delete t;
}

TEST(ReadHeightfield, BadHeadersAllocateNothing)
{
    // In order: nothing, a missing number, a size that is no number, sizes 0, 12 and -1, spacings
    // of zero and below, and a maximum under the minimum. A maximum equal to the minimum is
    // allowed, as the flat field reloaded further down shows.
    for (const char* header : {"", "1 2.0 4", "x 1 2 3", "0 1 0 10\n:", "12 1 0 10\n:", "-1 1 0 10\n:",
                               "3 0 0 10\n:", "3 -2 0 10\n:", "3 1 10 9\n:"}) {
        heightfield_read read(header);
        EXPECT_EQ(read.result, 0) << header;
        // The line names the file: "<folder>/terrain.hf: ...".
        const std::string& said = read.console_text;
        const std::string expected = "/terrain.hf: Bad height field parameters";
        // Only the end of the text is compared, since the folder's path varies. The size test
        // comes first so that the subtraction cannot wrap round on a shorter text.
        EXPECT_TRUE(said.size() > expected.size() && said.compare(said.size() - expected.size(), expected.size(), expected) == 0)
            << said << " for " << header;
        EXPECT_EQ(read.t->heights, nullptr);
        EXPECT_EQ(read.t->node_bits, nullptr);
    }
}

TEST(ReadHeightfield, ShortInlineSamplesFail)
{
    std::string bytes = inline_heightfield("1 1 0 10\n", ramp_samples());
    // The last of the 25 samples loses its high byte. Unlike a missing image, this must fail the
    // read and leave no arrays behind, not fall back to a flat field.
    bytes.resize(bytes.size() - 1);
    heightfield_read read(bytes);
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.t->heights, nullptr);
    EXPECT_EQ(read.t->node_errors, nullptr);
}

TEST(ReadHeightfield, SmallerImagesRepeatTheirLastRowAndColumn)
{
    test_terrain field(1, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    // With a range of 0 to 65535 each height equals its sample, so the table below can be written
    // in sample values.
    field.t->min_height = 0.0f;
    field.t->max_height = 65535.0f;
    const uint16_t image[6] = {1, 2, 3, 4, 5, 6}; // 3 x 2
    ripemd160_context digest;
    ripemd160_init(&digest);
    image_samples_to_heights(field.t, image, 3, 2, &digest);
    ripemd160_final(&digest);
    const float expected[5][5] = {
        {1, 2, 3, 3, 3}, {4, 5, 6, 6, 6}, {4, 5, 6, 6, 6}, {4, 5, 6, 6, 6}, {4, 5, 6, 6, 6},
    };
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 5; c++) EXPECT_EQ(field.at(c, r), expected[r][c]) << c << "," << r;
    // The digest covers the 25 samples as used, low byte first.
    ripemd160_context direct;
    ripemd160_init(&direct);
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 5; c++) {
            // The values go no higher than 6, so the high byte is 0. Hashing 25 samples instead of
            // the image's 6 shows that the repeated ones count towards the digest.
            uint8_t bytes[2] = {(uint8_t)expected[r][c], 0};
            ripemd160_update(&direct, bytes, 2);
        }
    ripemd160_final(&direct);
    EXPECT_EQ(memcmp(digest.digest, direct.digest, 20), 0);
}

// Writes the header as saved and the samples inline, then reads both back.
void save_and_reload(test_terrain& field, terrain* back)
{
    float min_height, max_height;
    // The header and the samples must use this same range, or the reader would scale the samples
    // back to other heights.
    height_range(field.t, &min_height, &max_height);
    track_folder_fixture folder;
    {
        // The inner scope closes the written stream before the file is opened again for reading.
        opened file(folder, "terrain.hf", "wb");
        ASSERT_EQ(write_heightfield_header(file.stream, field.t, min_height, max_height), 1);
        uint16_t* samples = heights_as_samples(field.t, min_height, max_height);
        // The ':' tells the reader that samples follow inline.
        vfs_putc(file.stream, ':');
        for (int32_t k = 0; k < field.t->n * field.t->n; k++) {
            // Low byte first: 0x1234 is written as 0x34, then 0x12.
            vfs_putc(file.stream, samples[k] & 0xff);
            vfs_putc(file.stream, samples[k] >> 8);
        }
        checked_free(samples);
    }
    opened file(folder, "terrain.hf");
    // A failed ASSERT here leaves only this helper; the calling test carries on.
    ASSERT_EQ(read_heightfield(back, file.stream, folder.path.c_str()), 1);
}

TEST(ReadHeightfield, SavedHeaderAndSamplesReloadWithinOneStep)
{
    test_terrain field(3, 0.75f, [](int32_t c, int32_t r) { return std::sin(c * 0.7f) * 9.0f + r * 0.31f - 2.0f; });
    terrain* back = new terrain();
    reset_terrain_record(back);
    save_and_reload(field, back);
    // The height one sample step stands for, here about 22.7 / 65535, or 0.00035. Quantising may
    // move a height by up to a step, and the extra 1% below leaves room for float rounding.
    const double step = (back->max_height - back->min_height) / 65535.0;
    EXPECT_EQ(back->spacing, 0.75f);
    for (int32_t k = 0; k < field.t->n * field.t->n; k++)
        ASSERT_NEAR(back->heights[k], field.t->heights[k], step * 1.01) << k;
    free_terrain(back);

    // A flat field has a range of zero, which cannot be divided by. Its samples must all be 0 and
    // read back as the minimum.
    test_terrain flat(2, 1.0f, [](int32_t, int32_t) { return 5.5f; });
    reset_terrain_record(back);
    save_and_reload(flat, back);
    EXPECT_EQ(back->min_height, 5.5f);
    EXPECT_EQ(back->max_height, 5.5f);
    for (int32_t k = 0; k < 81; k++) ASSERT_EQ(back->heights[k], 5.5f);
    uint16_t* samples = heights_as_samples(flat.t, 5.5f, 5.5f);
    for (int32_t k = 0; k < 81; k++) ASSERT_EQ(samples[k], 0);
    checked_free(samples);
    free_terrain(back);
    delete back;
}

TEST(GreyImage, BinaryAndTextWithComments)
{
    track_folder_fixture folder;
    // The length is given because the first pixel is a zero byte, which would end a C string.
    folder.write("a.pgm", std::string("P5\n# made by hand\n3 2\n# more\n255\n") + std::string("\x00\x10\x20\x30\x40\xff", 6));
    folder.write("b.pgm", "P2 3 1 15\n# row\n0 7 15\n");
    // The refused files: 10 bytes where 4 x 4 needs 16, a maximum of 0, a size of 10^10 pixels
    // that overflows 32 bits, and a colour image.
    folder.write("short.pgm", "P5 4 4 255\n" + std::string(10, 'x'));
    folder.write("zero.pgm", "P5 1 1 0\nx");
    folder.write("huge.pgm", "P5 100000 100000 255\nx");
    folder.write("ppm.pgm", "P6 1 1 255\nxyz");
    uint8_t* pixels;
    int32_t w, h;
    {
        opened file(folder, "a.pgm");
        ASSERT_EQ(read_grey_image(file.stream, &pixels, &w, &h), 1);
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(pixels[1], 0x10);
        EXPECT_EQ(pixels[5], 0xff);
        checked_free(pixels);
    }
    {
        opened file(folder, "b.pgm");
        ASSERT_EQ(read_grey_image(file.stream, &pixels, &w, &h), 1);
        // Values are scaled from the file's maximum to 255: 7 * 255 / 15 = 119.
        EXPECT_EQ(pixels[1], 119);
        EXPECT_EQ(pixels[2], 255);
        checked_free(pixels);
    }
    for (const char* name : {"short.pgm", "zero.pgm", "huge.pgm", "ppm.pgm"}) {
        opened file(folder, name);
        EXPECT_EQ(read_grey_image(file.stream, &pixels, &w, &h), 0) << name;
    }
}

TEST(TileMapFile, ClampedOrRefusedWhenShort)
{
    test_terrain field(1, 1.0f, [](int32_t, int32_t) { return 0.0f; });
    track_folder_fixture folder;
    folder.write("tilemap", std::string("\x00\x01\x05\xff", 4));
    folder.write("short", std::string("\x00\x01\x02", 3));
    // Must be set before the read, which clamps to the last kind: with two kinds, 5 and 255 both
    // become 1. A field of size 1 has 2 x 2 tiles, hence four bytes.
    field.t->tile_kind_count = 2;
    {
        opened file(folder, "short");
        EXPECT_EQ(read_tile_map(field.t, file.stream), 0);
        EXPECT_EQ(field.t->tile_map, nullptr);
    }
    opened file(folder, "tilemap");
    ASSERT_EQ(read_tile_map(field.t, file.stream), 1);
    const uint8_t expected[4] = {0, 1, 1, 1};
    EXPECT_EQ(memcmp(field.t->tile_map, expected, 4), 0);
}

// Callback for read_decal_entries; `context` must point to a std::vector<decal_entry>.
void collect(const decal_entry* entry, void* context)
{
    ((std::vector<decal_entry>*)context)->push_back(*entry);
}

TEST(DecalsFile, EntriesUpToTheFirstBadOne)
{
    track_folder_fixture folder;
    // The second entry runs over a line end, which counts as white space. The third lacks one
    // number, so reading stops there and the well-formed fourth is never delivered.
    folder.write("decals", "[1 2] 0.5 4 1.5 @arrow.png\n"
                           "[ 3.5\n 4 ] -1 2 0.25 @marks/skid\n"
                           "[5 6] 1 2 @missing_aspect.png\n"
                           "[7 8] 0 1 1 @after_the_bad_one.png\n");
    std::vector<decal_entry> entries;
    opened file(folder, "decals");
    EXPECT_EQ(read_decal_entries(file.stream, collect, &entries), 2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].x, 1.0f);
    EXPECT_EQ(entries[0].aspect, 1.5f);
    EXPECT_STREQ(entries[0].name, "@arrow.png");
    EXPECT_EQ(entries[1].z, 4.0f);
    EXPECT_EQ(entries[1].angle, -1.0f);
    EXPECT_STREQ(entries[1].name, "@marks/skid");
}

TEST(TileInfoFile, LongLinesAreSkippedWhole)
{
    track_folder_fixture folder;
    // A 1500-character name line is skipped whole: its tail is no line of
    // its own, and the kind keeps the name it has without one.
    std::string name_line = "name " + std::string(1495, 'n') + "\n";
    folder.write("tileinfo", name_line + "texture @dirt.png\naddtile\n");
    // track_terrain is a global, so kinds left from earlier use must be cleared for the count
    // below to be 1.
    reset_terrain_record(&track_terrain);
    tile_kind_reader reader;
    tile_reader_begin(&reader, &track_terrain);
    console_capture capture;
    opened file(folder, "tileinfo");
    read_tileinfo_stream(&reader, file.stream);
    EXPECT_EQ(track_terrain.tile_kind_count, 1);
    // With its name line skipped, the kind goes by its texture's name.
    EXPECT_EQ(std::string(track_terrain.tiles.names[0]), "@dirt.png");
    EXPECT_EQ(capture.lines().size(), 0u) << capture.text();
    tile_reader_free_names(&reader);
}

TEST(ShadingPictures, DoubledIsTheColourTimesTwo)
{
    // Uneven heights give slopes that differ, and so shades that differ.
    test_terrain field(2, 1.0f, [](int32_t c, int32_t r) { return (float)((c * 3 + r * 5) % 4); });
    track_folder_fixture folder;
    for (int doubled : {0, 1}) {
        // The file with x2 in its name holds the plain values; shading.ppm holds the doubled ones.
        opened file(folder, doubled ? "shading.ppm" : "shadingx2.ppm", "wb");
        ASSERT_TRUE(file.stream);
        EXPECT_EQ(write_shading_ppm(file.stream, field.t, doubled), 1);
    }
    std::string plain = folder.read("shadingx2.ppm"), doubled = folder.read("shading.ppm");
    const std::string header = "P6\n9 9\n255\n";
    ASSERT_EQ(plain.size(), header.size() + 81 * 3);
    ASSERT_EQ(plain.substr(0, header.size()), header);
    ASSERT_EQ(doubled.size(), plain.size());
    bool varied = false;
    for (size_t k = header.size(); k < plain.size(); k++) {
        // Through uint8_t, as a plain char may be signed and turn 200 into -56.
        int v = (uint8_t)plain[k];
        // Doubling stops at 255: 100 becomes 200, but 200 becomes 255.
        ASSERT_EQ((uint8_t)doubled[k], std::min(255, 2 * v)) << k;
        varied |= v != (uint8_t)plain[header.size()];
    }
    // A picture of one shade, such as all black, could pass the doubling check without showing
    // anything.
    EXPECT_TRUE(varied);
}

} // namespace
