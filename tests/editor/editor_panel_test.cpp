// The side panel under the mouse: presses that stay on the panel, slider
// drags that follow the mouse only over their slider, the mode buttons, and
// the widgets whose actions reach the track's objects.
#include "tests/editor/editor_fixture.h"

#include "race/billboards.h"
#include "terrain/height_queries.h"

namespace {

// The strip as the panel lays it out in a 640 x 480 window: 150 pixels wide,
// a Zoom slider with its bar from x = 80 to 150, a mode button and the
// billboard Height slider further down.
class PanelTest : public EditorTest {
protected:
    // The widgets' rectangles are the panel's layout, which later tests that
    // never draw the panel still hit-test the mouse against.
    menu_button dummy_before = dummy_button;
    menu_slider zoom_before = zoom_slider;
    menu_button smudge_before = mode_buttons[mode_smudge];
    menu_button copy_gradient_before = copy_gradient_button;
    menu_slider billboard_height_before = billboard_height_slider;
    menu_slider tile_before = tile_slider;

    void SetUp() override
    {
        EditorTest::SetUp();
        dummy_button.rect = {0, 0, 150, 480};
        zoom_slider.rect = {4, 200, 150, 210};
        zoom_slider.bar_left = 80;
        zoom_slider.bar_right = 150;
        mode_buttons[mode_smudge].rect = {4, 40, 150, 50};
        editor_forget_hover();
    }
    void TearDown() override
    {
        dummy_button = dummy_before;
        zoom_slider = zoom_before;
        mode_buttons[mode_smudge] = smudge_before;
        copy_gradient_button = copy_gradient_before;
        billboard_height_slider = billboard_height_before;
        tile_slider = tile_before;
        editor_forget_hover();
        EditorTest::TearDown();
    }
    // Heights changed since the last snapshot, so a snapshot would store one.
    void unsnapshotted_edit()
    {
        edit_heights(1.0f);
        editor_tic();
        ASSERT_EQ(editor.changed, 1);
    }
};

TEST_F(PanelTest, APressBetweenWidgetsIsUsedUpAndStartsNoStroke)
{
    unsnapshotted_edit();
    const int32_t depth = editor.undo_depth;
    move_mouse(60, 300); // on the strip, over no widget
    EXPECT_EQ(editor_key(mouse_left, 1), 1);
    EXPECT_EQ(editor.press_state, press_widget | panel_dummy);
    for (int i = 0; i < 5; i++) editor_tic();
    EXPECT_EQ(editor.held_tics, 0);
    EXPECT_EQ(editor_key(mouse_left, 0), 1);
    EXPECT_EQ(editor.undo_depth, depth);
    EXPECT_EQ(editor.press_state, press_none);

    // The same press on the ground starts a stroke with its snapshot.
    move_mouse(400, 300);
    EXPECT_EQ(editor_key(mouse_left, 1), 1);
    EXPECT_EQ(editor.undo_depth, depth + 1);
    editor_tic();
    EXPECT_EQ(editor.held_tics, 1);
}

TEST_F(PanelTest, AHeldPressOnTheGroundNeverReachesThePanel)
{
    EXPECT_EQ(editor_key(mouse_left, 1), 1);
    move_mouse(115, 205); // over the Zoom bar
    editor_tic();
    EXPECT_EQ(zoom_slider.value, 1.0);
    EXPECT_EQ(editor.held_tics, 1);
    // Keys over the panel go to the hovered widget, not the view.
    EXPECT_EQ(editor_key(key_right, 1), 1);
    EXPECT_EQ(zoom_slider.value, 1.125);
    EXPECT_EQ(editor_key('=', 1), 1);
    EXPECT_EQ(zoom_slider.value, 1.125);
}

TEST_F(PanelTest, TheZoomDragFollowsTheMouseOnlyOverItsSlider)
{
    // Zoom runs from -3 to 8 in steps of 1/8 along the 70 pixel bar.
    move_mouse(115, 205);
    EXPECT_EQ(editor_key(mouse_left, 1), 1);
    EXPECT_EQ(zoom_slider.value, 2.5);
    move_mouse(150 - 1, 205);
    editor_tic();
    EXPECT_EQ(zoom_slider.value, 8.0 - 0.125);
    move_mouse(80, 300); // off the slider, still on the panel
    editor_tic();
    editor_tic();
    EXPECT_EQ(zoom_slider.value, 8.0 - 0.125);
    move_mouse(80, 205); // back over it with the button still down
    editor_tic();
    EXPECT_EQ(zoom_slider.value, -3.0);
    editor_key(mouse_left, 0);
    move_mouse(115, 205);
    editor_tic();
    EXPECT_EQ(zoom_slider.value, -3.0);
}

TEST_F(PanelTest, ModeButtonsTakeEnterSpaceAndClicks)
{
    unsnapshotted_edit();
    const int32_t depth = editor.undo_depth;
    move_mouse(60, 45);
    EXPECT_EQ(editor_key(key_enter, 1), 1);
    EXPECT_EQ(editor.mode, mode_smudge);
    EXPECT_EQ(editor.undo_depth, depth + 1);
    editor.mode = mode_raise;
    EXPECT_EQ(editor_key(' ', 1), 1);
    EXPECT_EQ(editor.mode, mode_smudge);
    editor.mode = mode_raise;
    EXPECT_EQ(editor_key(mouse_left, 1), 1);
    EXPECT_EQ(editor.mode, mode_smudge);
    // A press on a mode button is no press on the ground.
    EXPECT_EQ(editor.press_state, press_widget | mode_smudge);
    EXPECT_EQ(editor_key(mouse_left, 0), 1);
}

TEST_F(PanelTest, AModeChangeDropsTheWidgetsOfTheOldMode)
{
    editor.mode = mode_billboards;
    billboard_height_slider.rect = {4, 300, 150, 310};
    move_mouse(60, 305);
    editor_tic();
    ASSERT_EQ(hovered_widget, panel_billboard_height);
    editor_set_mode(mode_timing_gate);
    EXPECT_EQ(hovered_widget, panel_dummy);
    EXPECT_EQ(billboard_height_slider.rect.x0, -1);
    billboard_height_slider.value = 0;
    editor_key(key_right, 1);
    EXPECT_EQ(billboard_height_slider.value, 0.0);
}

TEST_F(PanelTest, TheHeightSliderLiftsTheSelectedBillboardAboveTheGround)
{
    clear_billboards();
    billboard b = {};
    b.x = 10.0f;
    b.z = 12.0f;
    b.size = 3.0f;
    b.aspect = 1.0f;
    const int32_t index = append_billboard(b);
    ASSERT_GE(index, 0);
    editor.mode = mode_billboards;
    editor.selected_billboard = index;
    billboard_height_slider.rect = {4, 300, 150, 310};
    billboard_height_slider.bar_left = 50;
    billboard_height_slider.bar_right = 150;
    t->unsaved_changes = 0;
    const float ground = terrain_height(t, 10.0f, 12.0f);

    // Height runs from -50 to 50 in quarter feet along the 100 pixel bar.
    move_mouse(125, 305);
    editor_key(mouse_left, 1);
    EXPECT_EQ(billboard_height_slider.value, 25.0);
    EXPECT_EQ(billboard_at(index)->height_above_terrain, 25.0f);
    EXPECT_FLOAT_EQ(billboard_at(index)->y, ground + 25.0f);
    EXPECT_EQ(t->unsaved_changes, 7);
    move_mouse(90, 305);
    editor_tic();
    EXPECT_EQ(billboard_at(index)->height_above_terrain, -10.0f);
    EXPECT_FLOAT_EQ(billboard_at(index)->y, ground - 10.0f);
    editor_key(mouse_left, 0);

    // With no billboard there, nothing is moved.
    editor.selected_billboard = index + 1;
    move_mouse(140, 305);
    editor_key(mouse_left, 1);
    editor_key(mouse_left, 0);
    EXPECT_EQ(billboard_at(index)->height_above_terrain, -10.0f);
    free_billboards();
}

TEST_F(PanelTest, TheTileSliderEndsAtTheLastTileKind)
{
    editor.mode = mode_tilemap;
    tile_slider.rect = {4, 300, 150, 310};
    move_mouse(60, 305);
    editor_key(key_right, 1);
    EXPECT_EQ(tile_slider.value, 0.0); // one kind: 0 to 0
    editor_free();
    t->tile_kind_count = 3;
    editor_init(nullptr, t);
    editor.mode = mode_tilemap;
    for (int i = 0; i < 5; i++) editor_key(key_right, 1);
    EXPECT_EQ(tile_slider.value, 2.0);
}

TEST_F(PanelTest, CopyGradientWithoutASelectionSaysSoAndAddsNothing)
{
    editor.mode = mode_gradient_placement;
    copy_gradient_button.rect = {4, 300, 150, 310};
    move_mouse(60, 305);
    editor_key(key_enter, 1);
    EXPECT_STREQ(editor.status, "No gradient selected");
    EXPECT_EQ(editor.gradients.count, 0);
}

} // namespace
