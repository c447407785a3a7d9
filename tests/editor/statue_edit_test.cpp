// Mode 13: picking, dragging and turning statues, 'd' copies, 'x' deletes
// (never a start-gate statue) and 'i' spacing.
#include <cmath>

#include "editor/statue_edit.h"
#include "race/statues.h"
#include "tests/editor/editor_fixture.h"

namespace {

class StatueEditTest : public EditorTest {
protected:
    float px = 0, pz = 0; // the ground under the pointer

    void SetUp() override
    {
        EditorTest::SetUp();
        free_statues();
        editor_set_mode(mode_statues);
        cursor_point(&px, &pz);
    }
    void TearDown() override
    {
        free_statues();
        EditorTest::TearDown();
    }
    int32_t statue(float x, float z, float heading, const char* shape = nullptr)
    {
        return create_statue(x, 0, z, heading, nullptr, nullptr, shape);
    }
};

TEST_F(StatueEditTest, DeletingSkipsTheGateStatuesAndKeepsTheFileEnd)
{
    statue(px, pz, 0); // a start-gate statue under the pointer
    statue_marks.script_base = statue_count();
    statue(px + 1000, pz, 0);
    statue(px, pz, 0); // the first file statue under the pointer
    statue(px + 2000, pz, 0);
    statue_marks.file_end = statue_count();
    statue(px, pz, 0); // added in the editor
    t->unsaved_changes = 0;
    ASSERT_EQ(editor_key('x', 1), 1);
    ASSERT_EQ(statue_count(), 4);
    EXPECT_FLOAT_EQ(statue_at(0)->position[0], px); // the gate's stays
    EXPECT_FLOAT_EQ(statue_at(2)->position[0], px + 2000); // later ones moved down
    EXPECT_EQ(statue_marks.file_end, 3);
    EXPECT_EQ(t->unsaved_changes, 7);
    ASSERT_EQ(editor_key(127, 1), 1); // Delete takes the editor's one
    EXPECT_EQ(statue_count(), 3);
    EXPECT_EQ(statue_marks.file_end, 3);
    ASSERT_EQ(editor_key('x', 1), 1); // only the gate's is left under the pointer
    EXPECT_EQ(statue_count(), 3);
}

TEST_F(StatueEditTest, InterpolateSpacesTheRunEvenlyOrRefusesAMismatch)
{
    statue(0, 0, 0.5f);
    statue(99, 3, 0.5f);
    statue(7, 7, 0.25f);
    statue(30, 60, 0.5f);
    editor.selected_statue = 0;
    interpolate_statues();
    EXPECT_FLOAT_EQ(statue_at(1)->position[0], 10);
    EXPECT_FLOAT_EQ(statue_at(1)->position[2], 20);
    EXPECT_FLOAT_EQ(statue_at(2)->position[0], 20);
    EXPECT_FLOAT_EQ(statue_at(2)->position[2], 40);
    EXPECT_FLOAT_EQ(statue_art_at(2)->heading, 0.25f); // headings stay
    // Another texture in the run: nothing moves.
    statue_art_at(3)->diffuse = 5;
    statue_at(1)->position[0] = 55;
    interpolate_statues();
    EXPECT_STREQ(editor.status, "Bad match for interpolate!");
    EXPECT_FLOAT_EQ(statue_at(1)->position[0], 55);
}

TEST_F(StatueEditTest, DragMovesTheHandleTurnsAndUprightStatuesStay)
{
    const float s = icon_scale();
    // The handle of a statue facing +z lies 4 icon units behind it (toward -z).
    const int32_t turned = statue(px, pz + 4 * s, 0);
    statues_press();
    ASSERT_EQ(editor.selected_statue, turned);
    ASSERT_EQ(editor.drag_target, 2);
    move_mouse(450, 300);
    float qx, qz;
    cursor_point(&qx, &qz);
    statues_held();
    const float expected = std::atan2(px - qx, pz + 4 * s - qz);
    EXPECT_NEAR(statue_art_at(turned)->heading, expected, 1e-5);
    // An upright statue is not turned; a body drag moves it.
    statue_art_at(turned)->heading = 4;
    statues_held();
    EXPECT_FLOAT_EQ(statue_art_at(turned)->heading, 4);
    editor.drag_target = 1;
    statues_held();
    EXPECT_FLOAT_EQ(statue_at(turned)->position[0], qx);
    EXPECT_FLOAT_EQ(statue_at(turned)->position[2], qz);
    // 'd' copies it under the pointer with its heading and names.
    statue_art_at(turned)->heading = 1;
    ASSERT_EQ(editor_key('d', 1), 1);
    ASSERT_EQ(statue_count(), 2);
    EXPECT_FLOAT_EQ(statue_art_at(1)->heading, 1);
    EXPECT_EQ(editor.selected_statue, turned);
    // A start gate's statue keeps its place.
    statue_marks.script_base = 1;
    editor.selected_statue = 0;
    move_mouse(500, 350);
    statues_held();
    EXPECT_FLOAT_EQ(statue_at(0)->position[0], qx);
}

} // namespace
