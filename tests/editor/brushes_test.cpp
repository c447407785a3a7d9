// The height brushes and Snap on small fields: the weights, the write rules
// of each mode and SubMode, the Smooth and Smudge means, the gradient paint
// rate, the field's edge and the edit lock.
#include "tests/editor/editor_fixture.h"

#include "editor/brush_stroke.h"
#include "editor/gradients.h"
#include "race/billboards.h"
#include "race/start_gate_motion.h"
#include "race/statues.h"
#include "terrain/height_queries.h"

namespace {

// The fixture's 32 ft field made flat at 0, or given a bump, and taken as
// the base heights.
class BrushTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        reshape([](int32_t, int32_t) { return 0.0f; });
        submode_choice.index = 0;
    }
    template <class F>
    void reshape(F height)
    {
        editor_free();
        for (int32_t r = 0; r < t->n; r++)
            for (int32_t c = 0; c < t->n; c++) field.at(c, r) = height(c, r);
        editor_init(nullptr, t);
    }
    float base(int32_t c, int32_t r) const { return editor.base_heights[r * t->n + c]; }
};

// The weight of an element between the radii, written the plain way.
double weight(double d, double outer, double inner)
{
    if (d < inner) return 1.0;
    const double j = (d - inner) / (outer - inner);
    return (2 * j - 3) * j * j + 1;
}

TEST_F(BrushTest, RaiseHeldStillReachesItsStrengthAndStays)
{
    editor.mode = mode_raise;
    // Element (8, 8) is at (16, 16); spacing 2 ft.
    for (int k = 0; k < 6; k++) brush_stroke(16, 16, 16, 16, 8.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(field.at(8, 8), 1.0f);
    EXPECT_FLOAT_EQ(field.at(10, 8), 0.5f); // half the radius out
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++) {
            const double d = std::hypot(c * 2.0 - 16.0, r * 2.0 - 16.0);
            EXPECT_NEAR(field.at(c, r), d < 8.0 ? weight(d, 8.0, 0.0) : 0.0, 1e-6) << c << "," << r;
        }
    EXPECT_EQ(t->unsaved_changes, 7);
    EXPECT_STREQ(editor.status, "Update needed!");
    EXPECT_EQ(editor.changed, 1);
    EXPECT_TRUE(terrain_height_block_dirty(t, 0, 0));
}

TEST_F(BrushTest, SubModesKeepTheBaseOnTheirSide)
{
    struct submode_case {
        int32_t mode, submode;
        float centre;
    };
    const submode_case cases[] = {
        {mode_raise, 0, 2.0f}, {mode_raise, 1, 2.0f}, {mode_raise, 2, 0.0f},
        {mode_lower, 0, -2.0f}, {mode_lower, 1, 0.0f}, {mode_lower, 2, -2.0f},
    };
    for (const submode_case& c : cases) {
        reshape([](int32_t, int32_t) { return 0.0f; });
        editor.mode = c.mode;
        submode_choice.index = c.submode;
        brush_stroke(16, 16, 16, 16, 6.0f, 3.0f, 2.0f);
        EXPECT_FLOAT_EQ(field.at(8, 8), c.centre) << c.mode << " " << c.submode;
    }
}

TEST_F(BrushTest, LowerThenRaiseWithoutASnapshotNeverPassesTheBasePlusStrength)
{
    editor.mode = mode_lower;
    brush_stroke(14, 16, 18, 16, 8.0f, 2.0f, 1.0f);
    editor.mode = mode_raise;
    for (int k = 0; k < 3; k++) brush_stroke(10, 12, 22, 18, 8.0f, 2.0f, 1.0f);
    for (int32_t i = 0; i < t->n * t->n; i++) EXPECT_LE(t->heights[i] - editor.base_heights[i], 1.0f + 1e-6f) << i;
    EXPECT_FLOAT_EQ(field.at(8, 8), -1.0f); // the lowered middle is as far from its base
}

TEST_F(BrushTest, SmoothTakesTheMeanOfItsDiscOfBaseHeights)
{
    reshape([](int32_t c, int32_t r) { return (float)((c * 7 + r * 3) % 5) + (c == 8 && r == 8 ? 6.0f : 0.0f); });
    editor.mode = mode_smooth;
    // Strength below 0: a disc of one element, the element and its two
    // neighbours on its row.
    brush_stroke(16, 16, 16, 16, 0.5f, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(field.at(8, 8), (base(7, 8) + base(8, 8) + base(9, 8)) / 3.0f);

    // A disc of 3 elements over a whole brush, against the mean summed
    // afresh for each element (edge elements count again).
    reshape([](int32_t c, int32_t r) { return (float)((c * 7 + r * 3) % 5) + (c == 8 && r == 8 ? 6.0f : 0.0f); });
    editor.mode = mode_smooth;
    brush_stroke(4, 16, 26, 18, 9.0f, 9.0f, 3.7f);
    const int half[3] = {3, 2, 2}; // trunc(sqrt(9 - k^2))
    for (int32_t r = 0; r < t->n; r++)
        for (int32_t c = 0; c < t->n; c++) {
            double sum = 0;
            int count = 0;
            for (int k = -2; k <= 2; k++)
                for (int x = c - half[std::abs(k)]; x <= c + half[std::abs(k)]; x++) {
                    sum += base(std::clamp(x, 0, t->n - 1), std::clamp(r + k, 0, t->n - 1));
                    count++;
                }
            const double mean = sum / count;
            const double qx = c * 2.0, qz = r * 2.0;
            // Distance to the stroke's segment from (4, 16) to (26, 18).
            const double wx = 22, wz = 2, along = ((qx - 4) * wx + (qz - 16) * wz) / (wx * wx + wz * wz);
            const double f = std::clamp(along, 0.0, 1.0);
            const double d = std::hypot(qx - 4 - f * wx, qz - 16 - f * wz);
            const double expected = d < 9.0 && std::fabs(mean - base(c, r)) > 0 ? mean : base(c, r);
            EXPECT_NEAR(field.at(c, r), expected, 2e-5) << c << "," << r;
        }
}

TEST_F(BrushTest, SmudgeHeldStillDoesNothingAndDragsTheGroundBehindTheCursor)
{
    reshape([](int32_t c, int32_t) { return c >= 8 ? 4.0f : 0.0f; });
    editor.mode = mode_smudge;
    strength_slider.value = 2; // samples over 4 spacings
    radius_slider.value = 90;  // 3 ft at this zoom
    focus_slider.value = 0.5;
    move_mouse(320 + 30, 240); // (17, 16): on the high side
    editor_key(mouse_left, 1);
    for (int k = 0; k < 5; k++) editor_tic();
    const std::vector<float> still = heights();
    EXPECT_EQ(still, std::vector<float>(editor.base_heights, editor.base_heights + t->n * t->n));
    // Moving 3 ft toward the low side drags the high ground over it.
    move_mouse(320 - 60, 240);
    editor_tic();
    EXPECT_GT(field.at(7, 8), 1.0f);
    EXPECT_EQ(field.at(3, 8), 0.0f);
    editor_key(mouse_left, 0);
}

TEST_F(BrushTest, SnapMakesTheCellUnderTheCursorPlanarTriangles)
{
    reshape([](int32_t c, int32_t r) { return (float)((c * 5 + r * 11) % 7) * 0.5f; });
    strength_slider.value = 3; // s = 8 with spacing 2: a step of 4 elements
    EXPECT_EQ(snap_grid_step(8.0f, 2.0f), 4);
    EXPECT_EQ(snap_grid_step(2.0f, 2.0f), 1);
    snap_cell_at(9.0f * 2.0f + 1.0f, 5.0f * 2.0f); // element (9.5, 5): cell from (8, 4)
    const float h00 = base(8, 4), h10 = base(12, 4), h01 = base(8, 8), h11 = base(12, 8);
    // Cell (2, 1) of the coarse grid: odd, split from (12, 4) to (8, 8) as
    // the terrain splits its odd cells.
    for (int32_t r = 4; r <= 8; r++)
        for (int32_t c = 8; c <= 12; c++) {
            const float fu = (c - 8) / 4.0f, fv = (r - 4) / 4.0f;
            const float expected = fu + fv <= 1.0f ? h00 + fu * (h10 - h00) + fv * (h01 - h00)
                                                   : h11 + (1 - fu) * (h01 - h11) + (1 - fv) * (h10 - h11);
            EXPECT_NEAR(field.at(c, r), expected, 1e-5) << c << "," << r;
        }
    EXPECT_EQ(field.at(7, 4), base(7, 4));
    EXPECT_EQ(field.at(13, 8), base(13, 8));
    // At the far corner the cell reads the field's last elements.
    snap_cell_at(31.9f, 31.9f);
    EXPECT_EQ(field.at(16, 16), base(16, 16));
    EXPECT_EQ(field.at(12, 12), base(12, 12));
}

TEST_F(BrushTest, GradientPaintStepsByStrengthTowardTheProfile)
{
    // A profile 4 ft high all along; the editor's start forgets gradients.
    auto level_gradient = [] {
        editor.selected_gradient = append_gradient(0, 16, 32, 16);
        gradient_append_point(selected_gradient_record(), 0, 4, segment_line);
        gradient_append_point(selected_gradient_record(), 32, 4, segment_line);
    };
    level_gradient();
    editor.mode = mode_linear_paint;
    // Strength -1: each step is half of the change from the base.
    brush_stroke(16, 16, 16, 16, 4.0f, 4.0f, 0.5f);
    EXPECT_FLOAT_EQ(field.at(8, 8), 2.0f);
    brush_stroke(16, 16, 16, 16, 4.0f, 4.0f, 0.5f);
    EXPECT_FLOAT_EQ(field.at(8, 8), 4.0f);
    brush_stroke(16, 16, 16, 16, 4.0f, 4.0f, 0.5f);
    EXPECT_FLOAT_EQ(field.at(8, 8), 4.0f);
    // Add puts the profile on top of the base; with no gradient, nothing.
    reshape([](int32_t, int32_t) { return 1.0f; });
    level_gradient();
    editor.mode = mode_radial_add;
    brush_stroke(16, 16, 16, 16, 4.0f, 4.0f, 8.0f);
    EXPECT_FLOAT_EQ(field.at(8, 8), 5.0f);
    editor.selected_gradient = -1;
    brush_stroke(20, 20, 20, 20, 4.0f, 4.0f, 8.0f);
    EXPECT_FLOAT_EQ(field.at(10, 10), 1.0f);
}

TEST_F(BrushTest, StrokesOffTheEdgeWriteOnlyInsideAndTheLockWritesNothing)
{
    editor.mode = mode_raise;
    brush_stroke(-3, -3, -1, 40, 6.0f, 4.0f, 1.0f);
    EXPECT_FLOAT_EQ(field.at(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(field.at(0, 16), 1.0f);
    EXPECT_EQ(field.at(4, 8), 0.0f);
    brush_stroke(1000, 1000, 2000, -5000, 6.0f, 2.0f, 1.0f);
    brush_stroke(std::nanf(""), 0, 0, std::nanf(""), 6.0f, 2.0f, 1.0f);

    reshape([](int32_t, int32_t) { return 0.0f; });
    editor.mode = mode_raise;
    t->edit_lock = 1;
    const int64_t count = t->height_change_count;
    brush_stroke(16, 16, 16, 16, 6.0f, 2.0f, 1.0f);
    EXPECT_EQ(heights(), std::vector<float>(t->n * t->n, 0.0f));
    EXPECT_STREQ(editor.status, "Update needed!");
    EXPECT_EQ(editor.changed, 1);
    EXPECT_EQ(t->height_change_count, count + 1);
    t->edit_lock = 0;
}

TEST_F(BrushTest, AHeldStrokeIsOneUndoStep)
{
    editor.mode = mode_raise;
    strength_slider.value = 0;
    move_mouse(320, 240);
    editor_key(mouse_left, 1);
    for (int k = 0; k < 3; k++) editor_tic();
    move_mouse(380, 240);
    editor_tic();
    editor_key(mouse_left, 0);
    EXPECT_FLOAT_EQ(field.at(8, 8), 1.0f);
    EXPECT_FLOAT_EQ(field.at(9, 8), 1.0f); // the band from the press to the cursor
    type(8);
    EXPECT_STREQ(editor.status, "Undo!");
    EXPECT_EQ(heights(), std::vector<float>(t->n * t->n, 0.0f));
}

// A stroke sets the statues and billboards standing on the ground it changed
// on the new ground, and an undo sets them back; the start gate's statues
// and the script's objects are left where they are.
TEST_F(BrushTest, ObjectsOnTheChangedGroundStandOnItAgain)
{
    terrain* const ground_before = race.ground;
    race.ground = t;
    free_statues();
    clear_billboards();
    const int32_t gate = create_statue(16, 0, 16, 0, nullptr, nullptr, nullptr);
    statue_marks.script_base = statue_count();
    const int32_t under = create_statue(16, 2, 16, 0.5f, nullptr, nullptr, nullptr);
    const int32_t upright = create_statue(17, 1, 15, facing_heading, nullptr, nullptr, nullptr);
    const int32_t far_away = create_statue(30, 2, 2, 0, nullptr, nullptr, nullptr);
    const int32_t scripted = create_statue(16, 2, 17, 0, nullptr, nullptr, nullptr);
    statue_art_at(scripted)->scripted = 1;
    billboard_marks.script_base = billboard_list.count;
    const int32_t board = create_billboard(15, 1, 16, 2, 1, nullptr);
    const int32_t far_board = create_billboard(2, 1, 30, 2, 1, nullptr);

    editor.mode = mode_raise;
    move_mouse(320, 240); // the middle of the field, (16, 16)
    editor_key(mouse_left, 1);
    editor_tic();
    editor_key(mouse_left, 0);
    ASSERT_GT(terrain_height(t, 16, 16), 0.5f);
    EXPECT_FLOAT_EQ(statue_at(under)->position[1], terrain_height(t, 16, 16) + 2);
    EXPECT_FLOAT_EQ(statue_at(upright)->position[1], terrain_height(t, 17, 15) + 1);
    EXPECT_FLOAT_EQ(billboard_at(board)->y, terrain_height(t, 15, 16) + 1);
    // The statue follows the new ground's slope.
    float leaning[9];
    terrain_aligned_orientation(leaning, 16, 16, 0.5f);
    for (int k = 0; k < 9; k++) EXPECT_FLOAT_EQ(statue_at(under)->orientation[k], leaning[k]) << k;
    EXPECT_FLOAT_EQ(statue_at(upright)->orientation[4], 1.0f);
    EXPECT_FLOAT_EQ(statue_at(far_away)->position[1], 2.0f);
    EXPECT_FLOAT_EQ(billboard_at(far_board)->y, 1.0f);
    EXPECT_FLOAT_EQ(statue_at(gate)->position[1], 0.0f);
    EXPECT_FLOAT_EQ(statue_at(scripted)->position[1], 2.0f);

    type(8); // undo
    EXPECT_STREQ(editor.status, "Undo!");
    EXPECT_FLOAT_EQ(statue_at(under)->position[1], 2.0f);
    EXPECT_FLOAT_EQ(billboard_at(board)->y, 1.0f);
    EXPECT_FLOAT_EQ(statue_at(under)->orientation[4], 1.0f);

    free_statues();
    clear_billboards();
    race.ground = ground_before;
}

} // namespace
