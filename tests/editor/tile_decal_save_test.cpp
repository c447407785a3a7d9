// Tiles painted and decals stamped, moved and deleted in the editor reach
// the track's "tilemap" and "decals" through the save and come back on the
// next load as they were left.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/decal_edit.h"
#include "editor/decal_selection.h"
#include "editor/editor_input.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/tile_paint.h"
#include "frontend/widgets.h"
#include "render/texture_registry.h"
#include "terrain/decals.h"
#include "terrain/terrain.h"
#include "terrain/terrain_inputs.h"
#include "terrain/tile_map.h"
#include "tests/race/track_home.h"
#include "tests/terrain/console_capture.h"

namespace {

struct saved_decal {
    float x, z, angle, size, aspect;
    std::string texture;
};

std::vector<saved_decal> decals_of(const terrain* t)
{
    std::vector<saved_decal> out;
    for (int32_t i = 0; i < decal_count(t); i++) {
        const decal& d = *decal_at(t, i);
        const char* name = get_texture_name(d.colour);
        out.push_back({d.x, d.z, d.angle, d.size, d.aspect, name ? name : ""});
    }
    return out;
}

const char* const folder = "tracks/one";

// A small track with two tile kinds and three decals of two textures.
void write_small_track(const track_home& home)
{
    home.small_track(folder);
    home.write(std::string(folder) + "/tileinfo", "name Dirt\naddtile\nname Grass\naddtile\n");
    const std::string mark = "P6\n2 2\n255\n" + std::string(12, '\x80');
    home.write(std::string(folder) + "/mark.ppm", mark);
    home.write(std::string(folder) + "/line.ppm", mark);
    home.write(std::string(folder) + "/decals", "[10 10] 0.5 4 1 @tracks/one/mark.ppm\n"
                                                "[30 12] -1 3 2 @tracks/one/line.ppm\n"
                                                "[40 40] 2 6 0.5 @tracks/one/mark.ppm\n");
}

bool load_track(track_home& home)
{
    editor_free();
    track_load_state.track_reload_pending = 1;
    if (home.scan() < 1 || !home.choose(folder)) return false;
    home.reset();
    editor_init(nullptr, &track_terrain);
    return true;
}

TEST(TileDecalSave, EditedTilesAndDecalsComeBackAfterSavingAndReloading)
{
    track_home home;
    write_small_track(home);
    client_width = 640;
    client_height = 480;
    mouse_x = 400;
    mouse_y = 300;
    console_capture capture;
    ASSERT_TRUE(load_track(home)) << capture.text();
    terrain* t = &track_terrain;
    ASSERT_EQ(decal_count(t), 3);
    ASSERT_EQ(t->tile_kind_count, 2);

    // Grass on the two tiles of the top row (their middles at 16 and 48 ft).
    const int32_t side = tile_map_side(t);
    paint_tiles(10, 16, 54, 16, 4, 1);
    EXPECT_EQ(std::vector<uint8_t>(t->tile_map, t->tile_map + side * side), (std::vector<uint8_t>{1, 1, 0, 0}));

    // A copy of the first decal stamped where the cursor is, the second one
    // moved, the third deleted.
    editor_set_mode(mode_decals);
    level_choice.index = 0;
    orientation_choice.index = 1;
    editor.current_decal = 0;
    duplicate_decal(0);
    EXPECT_EQ(editor.current_decal, decal_count(t) - 1);
    decal moved = *decal_at(t, 1);
    moved.x += 3.5f;
    decal_replace(t, moved, 1);
    const int32_t before = decal_count(t);
    decal_delete(t, 2);
    decal_shift_indices(t, 2, -1);
    ASSERT_EQ(decal_count(t), before - 1);

    const std::vector<uint8_t> tiles(t->tile_map, t->tile_map + side * side);
    const std::vector<saved_decal> decals = decals_of(t);
    ASSERT_EQ(editor_key('s', 1), 1);
    ASSERT_STREQ(editor.status, "Saved!") << capture.text();

    ASSERT_TRUE(load_track(home)) << capture.text();
    t = &track_terrain;
    EXPECT_EQ(std::vector<uint8_t>(t->tile_map, t->tile_map + side * side), tiles);
    const std::vector<saved_decal> reloaded = decals_of(t);
    ASSERT_EQ(reloaded.size(), decals.size());
    for (size_t i = 0; i < decals.size(); i++) {
        // The file keeps six decimals.
        EXPECT_NEAR(reloaded[i].x, decals[i].x, 1e-5) << i;
        EXPECT_NEAR(reloaded[i].z, decals[i].z, 1e-5) << i;
        EXPECT_NEAR(reloaded[i].angle, decals[i].angle, 1e-6) << i;
        EXPECT_NEAR(reloaded[i].size, decals[i].size, 1e-6) << i;
        EXPECT_NEAR(reloaded[i].aspect, decals[i].aspect, 1e-6) << i;
        EXPECT_EQ(reloaded[i].texture, decals[i].texture) << i;
    }
    editor_free();
}

} // namespace
