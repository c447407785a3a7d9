// Mode 11: picking gates by body, handle and half disc, dragging and aiming
// them, and the switch point marks with their readout.
#include <cmath>
#include <cstring>

#include "editor/timing_gate_edit.h"
#include "race/timing_gates.h"
#include "tests/editor/editor_fixture.h"

namespace {

class GateEditTest : public EditorTest {
protected:
    float px = 0, pz = 0; // the ground under the pointer

    void SetUp() override
    {
        EditorTest::SetUp();
        editor_set_mode(mode_timing_gate);
        cursor_point(&px, &pz);
        clear_timing_gates();
    }
    void TearDown() override
    {
        clear_timing_gates();
        EditorTest::TearDown();
    }
    void gate(int32_t i, float x, float z, float dx, float dz, float radius)
    {
        track_course.timing_gates[i] = {{x, 5, z}, {dx, 0, dz}, radius};
        if (track_course.laps.gate_count <= i) track_course.laps.gate_count = i + 1;
    }
    void entries(std::initializer_list<int32_t> first, std::initializer_list<int32_t> normal)
    {
        int32_t k = 0;
        for (int32_t e : first) track_course.laps.entries[k++] = e;
        for (int32_t e : normal) track_course.laps.entries[k++] = e;
        track_course.laps.first_length = (int32_t)first.size();
        track_course.laps.normal_length = (int32_t)normal.size();
    }
};

TEST_F(GateEditTest, PressPicksBodyThenHandleThenHalfDisc)
{
    const float r = pick_radius();
    const struct {
        float x, z, dx, dz, radius; // gate 0 relative to the pointer
        int32_t selected, target;
    } cases[] = {
        {0.2f * r, 0, 1, 0, 20, 0, 1},          // on its position
        {-20, 0, 2, 0, 20, 0, 2},                // its handle under the pointer
        {-10, 0, 1, 0, 5 * r + 20, 0, 0},        // inside the open side of the disc
        {10 + 4 * r, 0, 1, 0, 5 * r + 20, -1, 0}, // inside the disc but behind it
    };
    for (const auto& c : cases) {
        gate(0, px + c.x, pz + c.z, c.dx, c.dz, c.radius);
        editor.selected_gate = 7;
        timing_gate_press();
        EXPECT_EQ(editor.selected_gate, c.selected) << c.x;
        EXPECT_EQ(editor.drag_target, c.target) << c.x;
    }
}

TEST_F(GateEditTest, DraggingTheHandleAimsAndSizesTheGate)
{
    gate(0, px - 30, pz, 0, 1, 12); // the handle points away from the pointer
    gate(1, px, pz - 30, 0, 1, 30); // its handle lies under the pointer
    t->unsaved_changes = 0;
    timing_gate_press();
    ASSERT_EQ(editor.selected_gate, 1);
    ASSERT_EQ(editor.drag_target, 2);
    move_mouse(450, 330);
    float qx, qz;
    cursor_point(&qx, &qz);
    timing_gate_held();
    const timing_gate& g = track_course.timing_gates[1];
    EXPECT_FLOAT_EQ(g.radius, std::hypot(qx - px, qz - (pz - 30)));
    EXPECT_FLOAT_EQ(g.direction[0], qx - px);
    EXPECT_FLOAT_EQ(g.direction[2], qz - (pz - 30));
    EXPECT_EQ(t->unsaved_changes, 7);
    // Aimed at its own position, the gate keeps its aim and radius.
    track_course.timing_gates[1].position[0] = qx;
    track_course.timing_gates[1].position[2] = qz;
    const timing_gate before = g;
    timing_gate_held();
    EXPECT_EQ(memcmp(&before, &g, sizeof g), 0);
    EXPECT_TRUE(std::isfinite(g.radius) && g.radius > 0);
}

TEST_F(GateEditTest, DraggingTheBodyMovesTheGateUnlessLocked)
{
    gate(0, px, pz, 1, 0, 10);
    timing_gate_press();
    ASSERT_EQ(editor.drag_target, 1);
    move_mouse(420, 280);
    float qx, qz;
    cursor_point(&qx, &qz);
    t->edit_lock = 1;
    timing_gate_held();
    EXPECT_FLOAT_EQ(track_course.timing_gates[0].position[0], px);
    t->edit_lock = 0;
    timing_gate_held();
    EXPECT_FLOAT_EQ(track_course.timing_gates[0].position[0], qx);
    EXPECT_FLOAT_EQ(track_course.timing_gates[0].position[2], qz);
    EXPECT_FLOAT_EQ(track_course.timing_gates[0].position[1], 0);
}

TEST_F(GateEditTest, SwitchPointButtonsAndReadout)
{
    const int32_t m = UNTIMED_GATE_MARK;
    gate(0, 0, 0, 1, 0, 5);
    gate(1, 9, 0, 1, 0, 5);
    gate(2, 19, 0, 1, 0, 5);
    editor.selected_gate = 1;
    EXPECT_STREQ(switch_point_label(), "Gate not referenced"); // no entries at all
    set_switch_point(0);
    EXPECT_EQ(track_course.laps.first_length, 0);
    entries({0, 1 + m, 2}, {0, 1 + m, 2});
    EXPECT_STREQ(switch_point_label(), "Switch Point: No");
    set_switch_point(1);
    EXPECT_STREQ(switch_point_label(), "Switch Point: Yes");
    EXPECT_EQ(track_course.laps.entries[1], 1);
    EXPECT_EQ(track_course.laps.entries[4], 1);
    set_switch_point(0);
    EXPECT_STREQ(switch_point_label(), "Switch Point: No");
    EXPECT_EQ(track_course.laps.entries[0], 0); // other gates untouched
    track_course.laps.entries[4] = 1;
    EXPECT_STREQ(switch_point_label(), "Switch Point: Mixed");
    entries({0, 2, 0}, {2, 0, 2});
    EXPECT_STREQ(switch_point_label(), "Gate not referenced");
}

} // namespace
