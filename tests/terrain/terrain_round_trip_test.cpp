// Saving a loaded track and loading what was saved gives the same terrain,
// and saving that again writes the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "core/array.h"
#include "render/image_readers.h"
#include "terrain/decals.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"
#include "terrain/terrain_record.h"
#include "tests/terrain/ground_view.h"
#include "tests/terrain/console_capture.h"
#include "tests/terrain/stock_data_root.h"

namespace {

// Two round trips run here through load, save and a second load: a generated stock track with
// decals, then a hand-written field whose heights are all equal. Both records stay in memory
// together, so the reloaded one can be checked against the first. The order of this list matters:
// index 0 must stay the header, because the search for inline samples looks there.
const char* const saved_files[] = {"terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap", "decals"};

// Frees the record's contents before the record itself, also when a failed ASSERT returns early
// from the test.
struct held_terrain {
    terrain* t = new terrain();
    ~held_terrain()
    {
        free_terrain(t);
        delete t;
    }
};

TEST(TerrainRoundTrip, TheStockTrackSavesAndReloadsIdentically)
{
    stock_data_root root;
    ASSERT_TRUE(root.written);
    console_capture capture;
    held_terrain first;
    ASSERT_EQ(load_terrain_view(first.t, stock_track::folder_name), 1) << capture.text();
    ASSERT_EQ(decal_count(first.t), 5) << capture.text();  // every decal texture loaded
    ASSERT_NE(first.t->tile_atlas, 0u);
    ASSERT_EQ(save_terrain(first.t), 1) << capture.text();
    std::vector<std::string> written;
    for (const char* name : saved_files) {
        written.push_back(read_whole_file(root.saved(name)));
        EXPECT_FALSE(written.back().empty()) << name;
        EXPECT_FALSE(std::filesystem::exists(root.saved(std::string(name) + ".tmp"))) << name;
    }
    // The header goes with the image: no inline samples.
    EXPECT_EQ(written[0].find(':'), std::string::npos);

    // The saved files are found first in the home folder.
    held_terrain second;
    ASSERT_EQ(load_terrain_view(second.t, stock_track::folder_name), 1) << capture.text();
    const terrain* a = first.t;
    const terrain* b = second.t;
    ASSERT_EQ(b->n, a->n);
    EXPECT_EQ(b->spacing, a->spacing);
    EXPECT_EQ(b->min_height, a->min_height);
    EXPECT_EQ(b->max_height, a->max_height);
    // Heights are saved as 16-bit samples spread over the height range, so a reload may move one
    // by up to a step. A range of -4 to 12 would give 16 / 65535, about 0.00024.
    const double step = (a->max_height - a->min_height) / 65535.0;
    double worst = 0;
    for (int64_t k = 0; k < (int64_t)a->n * a->n; k++) worst = std::max(worst, std::fabs((double)b->heights[k] - a->heights[k]));
    EXPECT_LE(worst, step);
    // One byte a tile and 2^level tiles a side: level 1 gives 1 << 2 = 4 bytes. Shadows have one
    // byte for each height element instead, n * n.
    EXPECT_EQ(memcmp(a->tile_map, b->tile_map, (size_t)1 << (2 * a->level)), 0);
    EXPECT_EQ(memcmp(a->shadows, b->shadows, (size_t)a->n * a->n), 0);
    ASSERT_EQ(decal_count(b), decal_count(a));
    const decal* da = array_items<decal>(&a->decals.decals);
    const decal* db = array_items<decal>(&b->decals.decals);
    for (int32_t k = 0; k < decal_count(a); k++) {
        EXPECT_EQ(db[k].colour, da[k].colour) << k;  // the same registered texture
        EXPECT_NEAR(db[k].x, da[k].x, 1e-4f);
        EXPECT_NEAR(db[k].z, da[k].z, 1e-4f);
        EXPECT_NEAR(db[k].angle, da[k].angle, 1e-6f);
        EXPECT_NEAR(db[k].size, da[k].size, 1e-6f);
        EXPECT_NEAR(db[k].aspect, da[k].aspect, 1e-6f);
    }

    // Saving what was reloaded writes the very same bytes.
    ASSERT_EQ(save_terrain(second.t), 1) << capture.text();
    // The second save overwrote the same paths, so the comparison needs the bytes read into memory
    // after the first.
    for (size_t k = 0; k < written.size(); k++)
        EXPECT_TRUE(read_whole_file(root.saved(saved_files[k])) == written[k]) << saved_files[k];
}

// With minimum equal to maximum the height range is zero, so scaling by it must not disturb the
// samples or the heights.
TEST(TerrainRoundTrip, AFlatFieldStaysFlat)
{
    stock_data_root root;
    const std::string folder = root.path + "/data/flat";
    std::filesystem::create_directories(folder);
    std::string hf = "1 2.0 7.5 7.5\n:";
    // Level 1 has 5 x 5 = 25 elements of two bytes each, 50 zero bytes after the colon.
    hf += std::string(2 * 25, '\0');
    std::ofstream(folder + "/terrain.hf", std::ios::binary) << hf;
    std::ofstream(folder + "/tileinfo") << "name Dirt\naddtile\n";
    // Four tiles, all of kind 0, the only kind tileinfo adds.
    std::ofstream(folder + "/tilemap", std::ios::binary) << std::string(4, '\0');
    held_terrain first;
    ASSERT_EQ(load_terrain_view(first.t, "flat"), 1);
    ASSERT_EQ(save_terrain(first.t), 1);
    const std::string saved = root.path + "/home/Velmoor/flat/";
    EXPECT_EQ(read_whole_file(saved + "terrain.hf"), "1 2.000000 7.500000 7.500000\n");
    uint16_t* samples = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(read_png_grey16((saved + "terrain.png").c_str(), &samples, &w, &h), 1);
    ASSERT_EQ(w * h, 25);
    for (int k = 0; k < 25; k++) EXPECT_EQ(samples[k], 0) << k;
    checked_free(samples);
    held_terrain second;
    ASSERT_EQ(load_terrain_view(second.t, "flat"), 1);
    // Exact equality holds because sample 0 adds nothing to the minimum, and 7.5 has an exact
    // float value.
    for (int k = 0; k < 25; k++) ASSERT_EQ(second.t->heights[k], 7.5f) << k;
}

} // namespace
