// Mode 12: picking in turn, painting trails of copies, and deleting, with
// the race's own billboards (dirt particles, flaggers) left alone.
#include <cmath>

#include "editor/billboard_edit.h"
#include "race/billboards.h"
#include "tests/editor/editor_fixture.h"

namespace {

class BillboardEditTest : public EditorTest {
protected:
    float px = 0, pz = 0; // the ground under the pointer

    void SetUp() override
    {
        EditorTest::SetUp();
        clear_billboards();
        editor_set_mode(mode_billboards);
        cursor_point(&px, &pz);
        billboard_spacing_slider.value = 1;
        // Two of the race's own under the pointer, then the track's.
        add(px, pz, 1, 1);
        add(px, pz, 1, 1);
        billboard_marks.script_base = billboard_list.count;
    }
    void TearDown() override
    {
        clear_billboards();
        billboard_marks.script_base = billboard_marks.file_end = 0;
        EditorTest::TearDown();
    }
    int32_t add(float x, float z, float size, float aspect)
    {
        billboard b = {};
        b.x = x;
        b.z = z;
        b.size = size;
        b.aspect = aspect;
        b.height_above_terrain = (float)billboard_list.count;
        b.colour[0] = 10;
        return append_billboard(b);
    }
};

TEST_F(BillboardEditTest, PressesPickOverlappingTrackBillboardsInTurn)
{
    const int32_t a = add(px, pz, 1, 1), b = add(px + 0.01f, pz, 1, 1);
    add(px + 1000, pz, 1, 1);
    editor.selected_billboard = -1;
    std::vector<int32_t> picked;
    for (int k = 0; k < 3; k++) {
        billboards_press();
        picked.push_back(editor.selected_billboard);
    }
    EXPECT_EQ(picked, (std::vector<int32_t>{b, a, b})); // from the second on, never the race's
    EXPECT_FLOAT_EQ(billboard_height_slider.value, billboard_at(b)->height_above_terrain);
    EXPECT_EQ(editor.painted_billboard, -1);
}

TEST_F(BillboardEditTest, HoldingPaintsATrailOfCopiesAtLeastTheirWidthApart)
{
    const int32_t source = add(px - 500, pz, 2, 1);
    editor.selected_billboard = source;
    billboards_press(); // empty ground: the first copy
    ASSERT_EQ(billboard_list.count, source + 2);
    EXPECT_EQ(billboard_at(source + 1)->colour[0], 10);
    EXPECT_FLOAT_EQ(billboard_at(source + 1)->size, 2);
    for (int32_t x = 400; x <= 600; x++) {
        move_mouse(x, 300);
        billboards_held();
    }
    ASSERT_GT(billboard_list.count, source + 3);
    for (int32_t i = source + 1; i < billboard_list.count; i++)
        for (int32_t j = i + 1; j < billboard_list.count; j++)
            EXPECT_GT(std::hypot(billboard_at(i)->x - billboard_at(j)->x, billboard_at(i)->z - billboard_at(j)->z), 2.0f);
    // Without a selection nothing is painted.
    const int32_t count = billboard_list.count;
    editor.selected_billboard = -1;
    move_mouse(300, 200);
    billboards_press();
    EXPECT_EQ(billboard_list.count, count);
}

TEST_F(BillboardEditTest, DeletingTakesTrackBillboardsOnly)
{
    add(px, pz, 1, 1);
    billboard_marks.file_end = billboard_list.count;
    const int32_t sort_entries = depth_sort_scratch.count;
    ASSERT_EQ(editor_key('x', 1), 1);
    EXPECT_EQ(billboard_list.count, 2);
    EXPECT_EQ(billboard_marks.file_end, 2);
    EXPECT_EQ(depth_sort_scratch.count, sort_entries - 2);
    ASSERT_EQ(editor_key(127, 1), 1); // only the race's are left under the pointer
    EXPECT_EQ(billboard_list.count, 2);
}

} // namespace
