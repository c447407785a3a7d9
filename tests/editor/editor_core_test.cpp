// The editor's undo ring, mode changes, zoom and strength keys, the window to
// ground mapping, the pan and the routing of keys.
#include "tests/editor/editor_fixture.h"

#include <string>

#include "terrain/height_queries.h"

namespace {

// Depth counts the entry for the current heights too, so a fresh editor has depth 1 and depth - 1
// undos. The typed code 8 is Backspace, not the digit '8', which chooses a mode.
TEST_F(EditorTest, RightAfterStartThereIsNothingToUndo)
{
    EXPECT_STREQ(editor.status, "OK");
    EXPECT_EQ(editor.undo_depth, 1);
    const std::vector<float> before = heights();
    type(8);
    EXPECT_STREQ(editor.status, "No more undo levels!");
    EXPECT_EQ(heights(), before);
    EXPECT_EQ(editor.undo_depth, 1);
}

TEST_F(EditorTest, UndoRestoresTheHeightsBeforeTheStroke)
{
    const std::vector<float> before = heights();
    stroke(2.0f);
    EXPECT_NE(heights(), before);
    EXPECT_EQ(editor.undo_depth, 2);
    type(8);
    EXPECT_STREQ(editor.status, "Undo!");
    EXPECT_EQ(heights(), before);
    // base_heights has to come back together with the live heights; restoring one alone would
    // leave the two disagreeing.
    EXPECT_EQ(std::vector<float>(editor.base_heights, editor.base_heights + t->n * t->n), before);
    type(8);
    EXPECT_STREQ(editor.status, "No more undo levels!");
    EXPECT_EQ(heights(), before);
}

// Nine strokes and the starting state make ten states, of which the ring keeps the newest eight,
// after[2] to after[9]. The newest is the current one, so seven undos lead from after[8] (k = 1)
// back to after[2] (k = 7).
TEST_F(EditorTest, AFullRingUndoesSevenStrokesAndNoFurther)
{
    std::vector<std::vector<float>> after; // after[k]: the heights after stroke k
    after.push_back(heights());
    for (int k = 1; k <= 9; k++) {
        // Each stroke raises the same element further, so no two states are equal and a wrong ring
        // slot would show.
        stroke(0.5f * (float)k);
        after.push_back(heights());
    }
    EXPECT_EQ(editor.undo_depth, 8);
    for (int k = 1; k <= 7; k++) {
        type(8);
        ASSERT_STREQ(editor.status, "Undo!") << k;
        EXPECT_EQ(heights(), after[9 - k]) << k;
    }
    EXPECT_EQ(heights(), after[2]);
    type(8);
    EXPECT_STREQ(editor.status, "No more undo levels!");
    EXPECT_EQ(heights(), after[2]);
}

TEST_F(EditorTest, UndoMarksTheTrackChangedSinceItsSaveButNotTheSnapshot)
{
    stroke(1.0f);
    t->unsaved_changes = 0; // as a save leaves it
    EXPECT_EQ(editor_modified_since_save(), 0);
    const int64_t count = t->height_change_count;
    // The save holds the heights being undone, so going back must count as an unsaved change, and
    // as exactly one height change with its block marked dirty.
    type(8);
    EXPECT_NE(editor_modified_since_save(), 0);
    EXPECT_EQ(t->height_change_count, count + 1);
    EXPECT_TRUE(terrain_height_block_dirty(t, 0, 0));
    // The ring matches the heights: the next tic asks for no update.
    editor_tic();
    // Had the tic seen a difference from the ring, it would have replaced this status with "Update
    // needed!".
    EXPECT_STREQ(editor.status, "Undo!");
}

// The edit comes without a mouse press, so no stroke stores it; the tic only raises the changed
// flag, and 'u' then takes the snapshot and clears bit 4 of the mask.
TEST_F(EditorTest, AnEditAfterTheSnapshotAsksForAnUpdate)
{
    edit_heights(1.0f);
    editor_tic();
    EXPECT_STREQ(editor.status, "Update needed!");
    EXPECT_EQ(editor.changed, 1);
    type('u');
    EXPECT_EQ(editor.undo_depth, 2);
    EXPECT_EQ(t->unsaved_changes & 4, 0);
}

TEST_F(EditorTest, TheEditLockKeepsTheHeightsOnUndo)
{
    stroke(1.0f);
    const std::vector<float> edited = heights();
    // Locked only after the stroke, so the ring has an entry to go back to and the refusal comes
    // from the lock.
    t->edit_lock = 1;
    type(8);
    EXPECT_EQ(heights(), edited);
    EXPECT_STRNE(editor.status, "Undo!");
}

TEST_F(EditorTest, DigitsChooseModesWithASnapshotOnlyWhenTheModeChanges)
{
    // Mode 3 has no digit: '1' gives 2, while '2' to '9' give the digit plus 2.
    const int expected[9] = {2, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int d = 0; d < 9; d++) {
        type('1' + d);
        EXPECT_EQ(editor.mode, expected[d]) << (char)('1' + d);
    }
    type('1');
    ASSERT_EQ(editor.mode, mode_smooth);
    edit_heights(1.0f);
    // The tic notices the edit and sets changed, which the repeated '1' must leave at 1.
    editor_tic();
    const int32_t depth = editor.undo_depth;
    type('1'); // Smooth again: no snapshot
    EXPECT_EQ(editor.undo_depth, depth);
    EXPECT_EQ(editor.changed, 1);
    type('2');
    EXPECT_EQ(editor.mode, mode_snap);
    EXPECT_EQ(editor.undo_depth, depth + 1);
    EXPECT_EQ(editor.changed, 0);
}

TEST_F(EditorTest, ZoomKeysStepByHalvesPastTheSliderTopButNotBelowItsBottom)
{
    // From 1, twenty steps of 0.5 reach 11, past the slider's top of 8.
    for (int i = 0; i < 20; i++) type('=');
    EXPECT_EQ(zoom_slider.value, 11.0);
    // A release carries the code too.
    EXPECT_EQ(editor_key('=', 0), 1);
    EXPECT_EQ(zoom_slider.value, 11.5);
    // Unclamped this would be 11.5 - 20 = -8.5; it stops at -3.
    for (int i = 0; i < 40; i++) type('-');
    EXPECT_EQ(zoom_slider.value, -3.0);
    for (int i = 0; i < 30; i++) type(']');
    EXPECT_EQ(strength_slider.value, 5.0);
    for (int i = 0; i < 50; i++) type('[');
    EXPECT_EQ(strength_slider.value, -5.0);
    // The stop at -5 is the stored value, so one step of 0.25 up shows at once, with no excess to
    // work off.
    type(']');
    EXPECT_EQ(strength_slider.value, -4.75);
}

TEST_F(EditorTest, TheCentrePixelIsTheViewCentreAndPixelsSpanTheVisibleHeight)
{
    struct view_case {
        int32_t w, h;
        double zoom;
    };
    // Odd sizes check that the centre pixel is the rounded-down half, 641 / 2 = 320. The scale
    // comes from the height alone: 640 x 480 at zoom 1 shows 16 ft, 1/30 ft per pixel, so column 0
    // lies at 7.25 - 320 / 30 = -3.42. Points off the field are not clamped.
    const view_case cases[] = {{640, 480, 1.0}, {641, 481, -3.0}, {320, 239, 2.5}, {100, 800, 8.0}};
    editor.view_centre[0] = 7.25f;
    editor.view_centre[1] = 19.5f;
    for (const view_case& c : cases) {
        client_width = c.w;
        client_height = c.h;
        zoom_slider.value = c.zoom;
        float x, z;
        screen_to_ground(c.w / 2, c.h / 2, &x, &z);
        EXPECT_EQ(x, 7.25f) << c.w;
        EXPECT_EQ(z, 19.5f) << c.w;
        // The window's height shows extent / 2^zoom feet (32 ft here).
        const double feet_per_pixel = 32.0 / std::pow(2.0, c.zoom) / c.h;
        screen_to_ground(0, c.h - 1, &x, &z);
        EXPECT_NEAR(x, 7.25 - (c.w / 2) * feet_per_pixel, 1e-4 * (1 + c.w * feet_per_pixel)) << c.w;
        EXPECT_NEAR(z, 19.5 + (c.h - 1 - c.h / 2) * feet_per_pixel, 1e-4 * (1 + c.h * feet_per_pixel)) << c.w;
        EXPECT_NEAR(editor_visible_height(), 32.0 / std::pow(2.0, c.zoom), 1e-4);
    }
}

TEST_F(EditorTest, ArrowsMoveAQuarterOfTheViewAndTheRightButtonDragsTheGround)
{
    const float quarter = 32.0f / 2.0f / 4.0f; // Zoom 1
    const float x0 = editor.view_centre[0], z0 = editor.view_centre[1];
    EXPECT_EQ(editor_key(key_right, 1), 1);
    // An arrow's release is handed on and must not move the view a second time.
    EXPECT_EQ(editor_key(key_right, 0), 0);
    EXPECT_EQ(editor_key(key_down, 1), 1);
    EXPECT_FLOAT_EQ(editor.view_centre[0], x0 + quarter);
    EXPECT_FLOAT_EQ(editor.view_centre[1], z0 + quarter);
    editor_key(key_left, 1);
    editor_key(key_up, 1);
    EXPECT_FLOAT_EQ(editor.view_centre[0], x0);
    EXPECT_FLOAT_EQ(editor.view_centre[1], z0);

    // The ground point under the mouse stays under it as it moves.
    float gx, gz;
    // This is where the fixture left the mouse, so the press grabs this very ground point.
    screen_to_ground(400, 300, &gx, &gz);
    EXPECT_EQ(editor_key(mouse_right, 1), 1);
    move_mouse(371, 288);
    editor_tic();
    move_mouse(330, 250);
    editor_tic();
    float x, z;
    cursor_point(&x, &z);
    EXPECT_NEAR(x, gx, 1e-4);
    EXPECT_NEAR(z, gz, 1e-4);
    EXPECT_EQ(editor_key(mouse_right, 0), 1);
    move_mouse(500, 100);
    editor_tic();
    cursor_point(&x, &z);
    EXPECT_GT(x, gx + 1.0f); // released: the view stays put
}

TEST_F(EditorTest, KeysItDoesNotUseGoOnToTheGame)
{
    struct routing_case {
        uint32_t code;
        int32_t pressed;
        int32_t mode;
        int used;
    };
    // The mouse is over the ground and the panel has no hit areas, so no widget takes these codes.
    // Releases differ: those of 'u' and the mouse buttons are used up, an arrow's is not.
    const routing_case cases[] = {
        {9, 1, mode_raise, 0},       {9, 0, mode_decals, 0},     {'a', 1, mode_raise, 0},
        {'a', 1, mode_tilemap, 0},   {'z', 1, mode_timing_gate, 0}, {0x1029, 1, mode_snap, 0},
        {key_up, 0, mode_raise, 0},  {key_up, 1, mode_raise, 1}, {'u', 0, mode_raise, 1},
        {mouse_left, 0, mode_raise, 1}, {mouse_right, 0, mode_raise, 1},
    };
    for (const routing_case& c : cases) {
        editor.mode = c.mode;
        EXPECT_EQ(editor_key(c.code, c.pressed), c.used) << std::hex << c.code << " " << c.pressed;
    }
}

TEST_F(EditorTest, TheStatusNamesTheTypedCharacter)
{
    // Raise mode does not use 'a' and passes it on, yet the status still reports it.
    type('a');
    EXPECT_STREQ(editor.status, "Pressed 0x61 ('a')");
    type(1);
    EXPECT_STREQ(editor.status, "Pressed 0x01");
    editor_key('b', 0);
    EXPECT_STREQ(editor.status, "Pressed 0x01");
}

TEST_F(EditorTest, TheLineKeySetsAndClearsTheStrokeStartAtTheCursor)
{
    float x, z;
    cursor_point(&x, &z);
    type('l');
    EXPECT_EQ(editor.last_point[0], x);
    EXPECT_EQ(editor.last_point[1], z);
    type('l');
    // An x of -1 means that no stroke start is set.
    EXPECT_EQ(editor.last_point[0], -1.0f);
    editor.mode = mode_snap; // no stroke line in Snap
    type('l');
    EXPECT_EQ(editor.last_point[0], -1.0f);
}

TEST_F(EditorTest, AFreshStartClearsTheChangeMaskAndFitsTheTileRange)
{
    // The fixture has already started the editor, so it is freed before the second start; TearDown
    // frees that one.
    editor_free();
    t->unsaved_changes = 7;
    t->tile_kind_count = 6;
    // Beyond the last of six kinds, so the start must lower the value to 5 as well as the maximum.
    tile_slider.value = 200;
    editor_init(nullptr, t);
    EXPECT_EQ(t->unsaved_changes, 0);
    EXPECT_EQ(tile_slider.max, 5.0);
    EXPECT_EQ(tile_slider.value, 5.0);
    EXPECT_EQ(editor.view_centre[0], 16.0f);
    EXPECT_EQ(editor.view_centre[1], 16.0f);
    EXPECT_EQ(editor.mode, mode_raise);
}

} // namespace
