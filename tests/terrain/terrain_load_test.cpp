#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/search_roots.h"
#include "core/vfs.h"
#include "core/vfs_stream.h"
#include "terrain/ground_pyramid.h"
#include "terrain/heightfield.h"
#include "terrain/terrain_inputs.h"
#include "terrain/terrain_load.h"
#include "terrain/terrain_record.h"
#include "tests/render/gl_recorder.h"
#include "tests/terrain/console_capture.h"
#include "tests/terrain/track_folder.h"
#include "tools/stock_track.h"

namespace {

// A complete small track: L = 1, two tile kinds, a shadow map and decals.
struct small_track : track_folder_fixture {
    small_track()
    {
        write("terrain.hf", inline_heightfield("1 2.0 -4 12\n", ramp_samples()));
        write("tileinfo", "name Dirt\ntexture @dirt.png\naddtile\nname Grass\naddtile\n");
        write("tilemap", std::string("\x00\x01\x01\x07", 4));
        std::string pgm = "P5 5 5 255\n";
        for (int k = 0; k < 25; k++) pgm += (char)(k == 6 ? 55 : 255);
        write("shadows.pgm", pgm);
        write("decals", "[1 2] 0.5 4 1.5 @arrow.png\n");
    }
};

struct loaded {
    terrain* t = new terrain();
    int result;
    std::string console_text;

    explicit loaded(const std::string& folder)
    {
        console_capture capture;
        // A record left with decals hidden: loading clears the flag.
        t->decals_hidden = 1;
        result = load_terrain(t, folder.c_str());
        console_text = capture.text();
    }
    ~loaded()
    {
        free_terrain(t);
        delete t;
    }
    bool empty() const
    {
        return !t->heights && !t->shadows && !t->tile_map && !t->dirty_blocks && !t->node_bits && !t->node_errors &&
               !t->decals.decals.items;
    }
};

TEST(LoadTerrain, SmallTrack)
{
    small_track track;
    loaded load(track.path);
    ASSERT_EQ(load.result, 1) << load.console_text;
    const terrain* t = load.t;
    EXPECT_EQ(t->n, 5);
    EXPECT_EQ(t->heights[24], 12.0f);
    EXPECT_EQ(t->tile_kind_count, 2);
    EXPECT_STREQ(t->tiles.names[1], "Grass");
    const uint8_t tiles[4] = {0, 1, 1, 1};
    EXPECT_EQ(memcmp(t->tile_map, tiles, 4), 0);
    EXPECT_EQ(t->shadows[6], 200);
    EXPECT_EQ(t->shadows[7], 0);
    EXPECT_NE(t->dirty_blocks, nullptr);
    EXPECT_EQ(t->decals_hidden, 0);
    EXPECT_EQ(t->viewer_cell[0], -1000000);
    EXPECT_EQ(t->pyramid_current, 16);
    // The decal's texture does not load here, so the entry is skipped.
    EXPECT_EQ(t->decals.decals.count, 0);
    EXPECT_NE(t->decals.decals.items, nullptr);
    // The rebuild that ends loading built every bucket and left no recent list.
    EXPECT_EQ(t->decals.changed_buckets, 0u);
    EXPECT_EQ(t->decals.recent_count, 0);
}

TEST(LoadTerrain, TexturesOfHeightsShadowsAndTiles)
{
    small_track track;
    free_spare_pyramid_textures(); // none kept from an earlier load
    recorder().clear();
    loaded load(track.path);
    ASSERT_EQ(load.result, 1);
    std::vector<gl_call> images = recorder().named("TexImage2D");
    // Heights, shadows, the tile atlas's nine levels and the tile map, then
    // three for each pyramid level and the spare set, each with every mip
    // level down to one texel.
    const size_t pyramid_textures = 3 * (size_t)(load.t->pyramid_level_count + 1);
    const size_t atlas_levels = 9;
    const int32_t resolution = load.t->tile_resolution;
    size_t mip_levels = 0;
    for (int32_t side = resolution; side >= 1; side /= 2) mip_levels++;
    ASSERT_EQ(images.size(), 3u + atlas_levels + pyramid_textures * mip_levels);
    for (size_t k = 0; k < pyramid_textures * mip_levels; k++) {
        const gl_call& image = images[3 + atlas_levels + k];
        EXPECT_EQ(image.args[1], (double)(k % mip_levels)) << k;
        EXPECT_EQ(image.args[3], (double)(resolution >> (k % mip_levels))) << k;
    }
    // Heights: 32-bit floats, one texel less than the elements a side.
    EXPECT_EQ(images[0].args[2], GL_R32F);
    EXPECT_EQ(images[0].args[3], 4);
    EXPECT_EQ(images[0].args[4], 4);
    EXPECT_EQ(images[0].args[7], GL_FLOAT);
    EXPECT_EQ(images[1].args[2], GL_R8);
    EXPECT_EQ(images[1].args[3], 4);
    for (size_t level = 0; level < atlas_levels; level++) {
        EXPECT_EQ(images[2 + level].args[1], (double)level);
        EXPECT_EQ(images[2 + level].args[3], (double)(256 >> level));
        EXPECT_EQ(images[2 + level].args[6], GL_RGB);
    }
    EXPECT_EQ(images[2 + atlas_levels].args[3], 2); // the 2 x 2 tile map
    // Rows are read N elements apart, and the setting is put back after each.
    std::vector<gl_call> rows = recorder().named("PixelStorei");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].args[0], GL_UNPACK_ROW_LENGTH);
    EXPECT_EQ(rows[0].args[1], 5);
    EXPECT_EQ(rows[1].args[1], 0);
    // Only the shadows' mipmaps are filtered: every mip level of every
    // pyramid texture is cleared on its own (mipmaps are on) by uploading
    // zeros in bands of whole rows that cover it once, none through the
    // framebuffer.
    EXPECT_EQ(recorder().count("GenerateMipmap"), 1u);
    EXPECT_EQ(recorder().count("Clear"), 0u);
    const std::vector<gl_call> zeros = recorder().named("TexSubImage2D");
    size_t next = 0;
    for (size_t texture = 0; texture < pyramid_textures; texture++) {
        for (size_t level = 0; level < mip_levels; level++) {
            const int32_t side = resolution >> level;
            for (int32_t row = 0; row < side; next++) {
                ASSERT_LT(next, zeros.size()) << texture << " " << level;
                const gl_call& band = zeros[next];
                ASSERT_EQ(band.args[1], (double)level) << texture << " " << row;
                EXPECT_EQ(band.args[2], 0.0);
                ASSERT_EQ(band.args[3], (double)row) << texture << " " << level;
                EXPECT_EQ(band.args[4], (double)side);
                ASSERT_GE(band.args[5], 1.0);
                row += (int32_t)band.args[5];
                ASSERT_LE(row, side) << texture << " " << level;
            }
        }
    }
    EXPECT_EQ(next, zeros.size());
    const size_t zero_uploads = zeros.size();
    EXPECT_NE(load.t->height_texture, 0u);
    EXPECT_NE(load.t->shadow_texture, load.t->height_texture);
    // Freeing deletes the others and keeps the pyramid's for the next load of
    // the same resolution, which makes none and clears them again.
    recorder().clear();
    free_terrain(load.t);
    EXPECT_EQ(recorder().count("DeleteTextures"), 4u);
    EXPECT_EQ(load.t->height_texture, 0u);
    recorder().clear();
    {
        loaded again(track.path);
        ASSERT_EQ(again.result, 1);
        EXPECT_EQ(recorder().named("TexImage2D").size(), 3u + atlas_levels);
        EXPECT_EQ(recorder().count("Clear"), 0u);
        EXPECT_EQ(recorder().count("TexSubImage2D"), zero_uploads);
    }
    // The kept textures go when the display does.
    recorder().clear();
    free_spare_pyramid_textures();
    std::vector<gl_call> deleted = recorder().named("DeleteTextures");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].args[0], (double)pyramid_textures);
}

TEST(LoadTerrain, TexturelistStandsInForTileinfo)
{
    small_track track;
    std::filesystem::remove(track.path + "/tileinfo");
    track.write("texturelist", "dirt.png\n0.9 4 12 mud.png\n");
    loaded load(track.path);
    ASSERT_EQ(load.result, 1);
    EXPECT_EQ(load.t->tile_kind_count, 2);
    EXPECT_EQ(load.t->tiles.friction[1][0], 0.9f);
}

TEST(LoadTerrain, NoTileKindsMakeEveryTile255)
{
    small_track track;
    track.write("tileinfo", "texture @dirt.png\n");
    loaded load(track.path);
    ASSERT_EQ(load.result, 1);
    EXPECT_EQ(load.t->tile_kind_count, 0);
    for (int k = 0; k < 4; k++) EXPECT_EQ(load.t->tile_map[k], 255);
}

struct failure_case {
    const char* remove;
    const char* file;
    std::string bytes;
    const char* message;
};

TEST(LoadTerrain, FailuresLeaveTheRecordEmpty)
{
    const failure_case cases[] = {
        {"terrain.hf", nullptr, "", "Can't open '"},
        {nullptr, "terrain.hf", "1 2.0\n", "Bad height field parameters"},
        {nullptr, "terrain.hf", inline_heightfield("1 2.0 0 1\n", ramp_samples()).substr(0, 30), "Error reading heights"},
        {nullptr, "shadows.pgm", "P5 5", "Error reading shadows"},
        {nullptr, "shadows.pgm", "P5 4 5 255\n" + std::string(20, 'x'), "Bad shadow dimensions (4x5)"},
        {"tileinfo", nullptr, "", "/texturelist'"},
        {"tilemap", nullptr, "", "/tilemap'"},
        {nullptr, "tilemap", "abc", "Error reading tilemap"},
    };
    for (const failure_case& c : cases) {
        small_track track;
        if (c.remove) std::filesystem::remove(track.path + "/" + c.remove);
        if (c.file) track.write(c.file, c.bytes);
        loaded load(track.path);
        EXPECT_EQ(load.result, 0) << c.message;
        EXPECT_NE(load.console_text.find(c.message), std::string::npos) << load.console_text;
        // A file that opened but was wrong is named on the line that says so.
        if (c.file) {
            EXPECT_NE(load.console_text.find(track.path + "/" + c.file + ": " + c.message), std::string::npos)
                << load.console_text;
        }
        EXPECT_TRUE(load.empty()) << c.message;
    }
}

TEST(LoadTerrain, PyramidLevelsBelowTheWholeField)
{
    terrain t = {};
    struct row {
        int32_t n;
        float spacing;
        int32_t mask;
        std::vector<int32_t> sides;
    } rows[] = {
        {1025, 1.0f, 5, {64, 256, 1024}},
        {1025, 1.0f, 15, {64, 128, 256, 512, 1024}},
        {257, 1.0f, 15, {64, 128, 256}},  // 256 is the whole field: made once
        {1025, 0.25f, 1, {256, 1024}},    // 256 elements of a quarter foot
        {129, 1.0f, 0, {128}},
    };
    int32_t saved = render_options.ground_texture_levels;
    for (const row& r : rows) {
        t.n = r.n;
        t.spacing = r.spacing;
        render_options.ground_texture_levels = r.mask;
        choose_pyramid_levels(&t);
        ASSERT_EQ(t.pyramid_level_count, (int32_t)r.sides.size()) << r.n << " " << r.mask;
        for (size_t k = 0; k < r.sides.size(); k++) EXPECT_EQ(t.pyramid[k].side, r.sides[k]);
    }
    render_options.ground_texture_levels = saved;
}

// The home folder of the saves: a fresh root 0, and the track folder in it.
// The game-data root is a plain file, so no write can fall through to it.
struct home_folder {
    std::string path = make_temp_folder();
    std::string saved_xdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    std::string saved_qz_home = getenv("QZ_HOME") ? getenv("QZ_HOME") : "";

    home_folder()
    {
        setenv("XDG_DATA_HOME", path.c_str(), 1);
        std::ofstream(path + "/game_data") << "not a folder";
        setenv("QZ_HOME", (path + "/game_data").c_str(), 1);
        free_search_roots();
        snprintf(track_folder, sizeof track_folder, "saved");
    }
    static void restore(const char* name, const std::string& value)
    {
        if (value.empty()) {
            unsetenv(name);
        } else {
            setenv(name, value.c_str(), 1);
        }
    }
    ~home_folder()
    {
        restore("XDG_DATA_HOME", saved_xdg);
        restore("QZ_HOME", saved_qz_home);
        free_search_roots();
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string file(const std::string& name) const { return path + "/Velmoor/saved/" + name; }
};

TEST(SaveTerrain, NeverLeavesAHeaderWithoutItsSamples)
{
    small_track track;
    loaded load(track.path);
    ASSERT_EQ(load.result, 1);
    home_folder home;
    std::filesystem::create_directories(home.file(""));
    std::ofstream(home.file("terrain.hf")) << "1 2.0 0 1\n";
    // A folder in the way of the tile map's temporary file: the save must
    // fail at "tilemap", say so, keep the old header and leave no new file
    // and no temporary beside it.
    std::filesystem::create_directories(home.file("tilemap.tmp"));
    console_capture capture;
    EXPECT_EQ(save_terrain(load.t), 0);
    EXPECT_NE(capture.text().find("Can't open 'tilemap'"), std::string::npos) << capture.text();
    EXPECT_EQ(read_whole_file(home.file("terrain.hf")), "1 2.0 0 1\n");
    for (const char* name : { "terrain.png", "terrain.png.tmp", "terrain.hf.tmp", "shading.ppm", "shading.ppm.tmp" })
        EXPECT_FALSE(std::filesystem::exists(home.file(name))) << name;
}

// A write that fails anywhere in the set, in the first file or the last,
// leaves every file of the last good save as it was and no temporary.
TEST(SaveTerrain, AFailedWriteKeepsTheOldSetWhole)
{
    small_track track;
    loaded load(track.path);
    ASSERT_EQ(load.result, 1);
    home_folder home;
    ASSERT_EQ(save_terrain(load.t), 1);
    const char* names[] = { "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap" };
    std::vector<std::string> saved;
    for (const char* name : names)
        saved.push_back(read_whole_file(home.file(name)));
    load.t->heights[0] += 3;
    for (int64_t budget : { int64_t(0), int64_t(40), int64_t(saved[0].size() + saved[1].size() + 100) }) {
        vfs_fail_writes_after(budget);
        console_capture capture;
        EXPECT_EQ(save_terrain(load.t), 0) << budget;
        vfs_fail_writes_after(-1);
        for (size_t i = 0; i < saved.size(); i++) {
            EXPECT_EQ(read_whole_file(home.file(names[i])), saved[i]) << names[i] << " " << budget;
            EXPECT_FALSE(std::filesystem::exists(home.file(std::string(names[i]) + ".tmp"))) << names[i];
        }
    }
}

// A save cut short among its renames (a kill there) leaves new heights
// beside old shading on disk; the next load of the folder finishes it first,
// so what it reads, and what stays on disk, is the new set whole. Cut before
// the first rename, the old set stays.
TEST(SaveTerrain, ASaveKilledAmongItsRenamesIsFinishedByTheNextLoad)
{
    small_track track;
    loaded load(track.path);
    ASSERT_EQ(load.result, 1);
    home_folder home;
    const char* names[] = { "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap", "decals" };
    auto read_set = [&] {
        std::vector<std::string> set;
        for (const char* name : names) set.push_back(read_whole_file(home.file(name)));
        return set;
    };
    ASSERT_EQ(save_terrain(load.t), 1);
    const std::vector<std::string> old_set = read_set();
    std::ofstream(home.file("tileinfo")) << "name Dirt\ntexture @dirt.png\naddtile\nname Grass\naddtile\n";
    load.t->heights[0] += 3;
    load.t->tile_map[0] = 1;
    ASSERT_EQ(save_terrain(load.t), 1);
    const std::vector<std::string> new_set = read_set();
    for (int renames : { 0, 1, 4 }) {
        for (size_t i = 0; i < old_set.size(); i++) std::ofstream(home.file(names[i])) << old_set[i];
        vfs_fail_renames_after(renames);
        {
            console_capture capture;
            EXPECT_EQ(save_terrain(load.t), 0) << renames;
        }
        vfs_fail_renames_after(-1);
        loaded again("@saved");
        EXPECT_EQ(again.result, 1) << renames << again.console_text;
        const std::vector<std::string>& expected = renames == 0 ? old_set : new_set;
        const std::vector<std::string> on_disk = read_set();
        for (size_t i = 0; i < on_disk.size(); i++) EXPECT_TRUE(on_disk[i] == expected[i]) << names[i] << " " << renames;
        EXPECT_EQ(again.t->tile_map[0], renames == 0 ? 0 : 1) << renames;
        EXPECT_FALSE(std::filesystem::exists(home.file("terrain.saving"))) << renames;
        for (const char* name : names)
            EXPECT_FALSE(std::filesystem::exists(home.file(std::string(name) + ".tmp"))) << name << " " << renames;
    }
}

TEST(SaveTerrain, UnwritableFolderFailsAtTheHeader)
{
    small_track track;
    loaded load(track.path);
    ASSERT_EQ(load.result, 1);
    home_folder home;
    // A file where the track folder should be: nothing can be created in it.
    std::filesystem::create_directories(home.path + "/Velmoor");
    std::ofstream(home.path + "/Velmoor/saved") << "in the way";
    console_capture capture;
    EXPECT_EQ(save_terrain(load.t), 0);
    EXPECT_NE(capture.text().find("Can't open 'terrain.hf'"), std::string::npos) << capture.text();
}

TEST(StockTrackFiles, GeneratedFilesLoad)
{
    track_folder_fixture folder;
    ASSERT_TRUE(stock_track::write_track(folder.path, "stock"));
    loaded load(folder.path);
    ASSERT_EQ(load.result, 1) << load.console_text;
    const terrain* t = load.t;
    EXPECT_EQ(t->n, stock_track::n);
    EXPECT_EQ(t->tile_kind_count, 3);
    EXPECT_STREQ(t->tiles.names[1], "Loam");
    EXPECT_EQ(t->tiles.slip_function[1], 1);
    EXPECT_EQ(t->tiles.erosion[0].limit_count, 3);
    EXPECT_EQ(t->tiles.roost[2][0].colour[1], 140);
    EXPECT_EQ(load.console_text.find("warning"), std::string::npos) << load.console_text;
    // Heights within one step of what the generator made.
    stock_track::terrain_data data = stock_track::make_terrain();
    const double step = (data.max_height - data.min_height) / 65535.0;
    for (size_t k = 0; k < data.heights.size(); k += 97) ASSERT_NEAR(t->heights[k], data.heights[k], step);
    int lit_differs = 0;
    for (size_t k = 0; k < data.shadow.size(); k++) lit_differs += t->shadows[k] != data.shadow[k];
    EXPECT_EQ(lit_differs, 0);
    EXPECT_EQ(memcmp(t->tile_map, data.tile_map.data(), data.tile_map.size()), 0);
}

} // namespace
