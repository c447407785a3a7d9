// Mode 15: picking, stamping, dragging and turning decals with their
// selection, copies by orientation and level, the keys, and the markers.
// After every operation the decal buckets must equal a fresh rebuild.
#include <cmath>
#include <vector>

#include "core/array.h"
#include "editor/decal_edit.h"
#include "editor/decal_markers.h"
#include "editor/decal_selection.h"
#include "render/command_queue.h"
#include "render/shader_programs.h"
#include "terrain/decal_entries.h"
#include "terrain/decals.h"
#include "tests/editor/editor_fixture.h"
#include "tests/render/gl_recorder.h"

namespace {

const double pi = 3.14159265358979323846;

class DecalEditTest : public EditorTest {
protected:
    gl_recorder& gl_log = shared_recorder();
    float px = 0, pz = 0; // the ground under the pointer

    static gl_recorder& shared_recorder()
    {
        static gl_recorder r;
        start_recorded_layer(r);
        return r;
    }
    void SetUp() override
    {
        EditorTest::SetUp();
        create_decal_buffers(t);
        editor_set_mode(mode_decals);
        decal_spacing_slider.value = 1;
        orientation_choice.index = 0;
        hide_different_choice.index = 0;
        level_choice.index = 2;
        cursor_point(&px, &pz);
        gl_log.clear();
    }
    int32_t add(float x, float z, float angle = 0, float size = 2, texture_id colour = 1)
    {
        const int32_t i = decal_count(t);
        decal_insert(t, make_decal(colour, 0, 0, x, z, angle, size, 1), i);
        return i;
    }
    const decal& at(int32_t i) const { return *decal_at(t, i); }
    void select(std::vector<int32_t> entries)
    {
        editor.decal_selection.count = 0;
        for (int32_t e : entries) array_append(&editor.decal_selection, &e);
    }
    std::vector<int32_t> selection() const
    {
        const int32_t* s = array_items<int32_t>(&editor.decal_selection);
        return std::vector<int32_t>(s, s + editor.decal_selection.count);
    }
    // Puts the pointer over the ground point (x, z).
    void point_at(float x, float z)
    {
        const float p = editor_pixel_size();
        move_mouse((int32_t)std::lround(client_width / 2 + (x - editor.view_centre[0]) / p),
                   (int32_t)std::lround(client_height / 2 + (z - editor.view_centre[1]) / p));
        cursor_point(&px, &pz);
    }
    // The buckets as the edits left them equal the buckets built afresh.
    void expect_buckets_as_rebuilt(const char* after)
    {
        std::vector<std::vector<int32_t>> kept;
        for (int b = 0; b < decal_buckets; b++) {
            const int32_t* items = array_items<int32_t>(&t->decals.buckets[b]);
            kept.emplace_back(items, items + t->decals.buckets[b].count);
        }
        rebuild_decal_buckets(t);
        for (int b = 0; b < decal_buckets; b++) {
            const int32_t* items = array_items<int32_t>(&t->decals.buckets[b]);
            EXPECT_EQ(kept[(size_t)b], std::vector<int32_t>(items, items + t->decals.buckets[b].count))
                << "bucket " << b << " after " << after;
        }
    }
};

TEST_F(DecalEditTest, ACopyGoesWhereTheLevelSays)
{
    for (texture_id colour : {1, 1, 2, 1, 1}) add(0, 0, 0, 1, colour);
    const struct {
        int32_t level, i, index;
    } cases[] = {
        {0, 1, 5}, {0, -1, 5},                                        // Top
        {1, 1, 0}, {1, 2, 2}, {1, 4, 3}, {1, -1, 0}, {1, 7, 7},       // Under Current
        {2, 0, 2}, {2, 2, 3}, {2, 3, 5}, {2, -1, 0}, {2, 9, 10},      // Over Current
        {3, 4, 0},                                                    // Bottom
    };
    for (const auto& c : cases) {
        level_choice.index = c.level;
        EXPECT_EQ(decal_insert_index(c.i), c.index) << "level " << c.level << " from " << c.i;
    }
}

TEST_F(DecalEditTest, APressPicksByCentreThenByHandleElseStampsACopy)
{
    const float s = icon_scale();
    const int32_t first = add(px, pz, 0.3f, 2, 1);
    const int32_t second = add(px + 3, pz, 1.2f, 2, 2);
    add(px + 3, pz + 5, 0, 2, 2);
    add(px - 6, pz, 0, 2, 1);
    editor.current_decal = second;
    select({3});
    decals_press();
    EXPECT_EQ(editor.current_decal, first);
    EXPECT_EQ(editor.drag_target, 1);
    EXPECT_TRUE(selection().empty()); // another decal became current

    // The second's handle lies 4 icon units behind it.
    point_at(px + 3 - std::sin(1.2f) * 4 * s, pz - std::cos(1.2f) * 4 * s);
    select({3});
    decals_press();
    EXPECT_EQ(editor.current_decal, second);
    EXPECT_EQ(editor.drag_target, 2);
    EXPECT_TRUE(selection().empty());
    select({0});
    decals_press(); // the same decal again: the selection stays
    EXPECT_EQ(selection(), std::vector<int32_t>{0});

    // Empty ground: a copy of the current decal at the pointer, just over
    // the run of its texture, becomes current.
    point_at(20, 20);
    t->unsaved_changes = 0;
    select({});
    decals_press();
    ASSERT_EQ(decal_count(t), 5);
    EXPECT_EQ(editor.current_decal, 3);
    EXPECT_EQ(editor.drag_target, 0);
    EXPECT_FLOAT_EQ(at(3).x, px);
    EXPECT_FLOAT_EQ(at(3).z, pz);
    EXPECT_FLOAT_EQ(at(3).angle, 1.2f);
    EXPECT_EQ(at(3).colour, 2u);
    EXPECT_EQ(at(4).colour, 1u); // the decal that was there moved up
    EXPECT_EQ(t->unsaved_changes, 7);
    expect_buckets_as_rebuilt("stamping");

    // "Hide different": the texture-2 decal under the pointer is not picked
    // while a texture-1 decal is current; a copy of that one is stamped.
    hide_different_choice.index = 1;
    editor.current_decal = first;
    decals_press();
    EXPECT_EQ(decal_count(t), 6);
    EXPECT_EQ(at(editor.current_decal).colour, 1u);
    // With no current decal every decal is hidden and nothing is stamped.
    editor.current_decal = -1;
    decals_press();
    EXPECT_EQ(decal_count(t), 6);
    expect_buckets_as_rebuilt("hidden presses");
}

TEST_F(DecalEditTest, DraggingAndTurningCarryTheSelectionAlong)
{
    // A selected decal 3 ft in front of the current one (angle 0 faces +z).
    const int32_t current = add(px, pz, 0, 2, 1);
    const int32_t ahead = add(px, pz + 3, 0.2f, 1.5f, 2);
    decals_press();
    ASSERT_EQ(editor.current_decal, current);
    select({ahead});
    point_at(14, 12);
    decals_held();
    EXPECT_FLOAT_EQ(at(current).x, px);
    EXPECT_FLOAT_EQ(at(current).z, pz);
    EXPECT_NEAR(at(ahead).x, px, 1e-5);
    EXPECT_NEAR(at(ahead).z, pz + 3, 1e-5);
    expect_buckets_as_rebuilt("dragging");

    // Turning by the handle: the follower swings round on its circle and
    // turns by the same angle; its size stays.
    const float cx = at(current).x, cz = at(current).z;
    editor.drag_target = 2;
    point_at(cx + 3, cz + 1);
    decals_held();
    const double a = std::atan2(cx - px, cz - pz);
    EXPECT_NEAR(at(current).angle, a, 1e-6);
    EXPECT_NEAR(at(ahead).x, cx + 3 * std::sin(a), 1e-4);
    EXPECT_NEAR(at(ahead).z, cz + 3 * std::cos(a), 1e-4);
    double turned = 0.2 + a;
    if (turned < -pi || turned > pi) turned -= 2 * pi * std::floor((turned + pi) / (2 * pi));
    EXPECT_NEAR(at(ahead).angle, turned, 1e-5);
    EXPECT_NEAR(at(ahead).sin_angle, std::sin(turned), 1e-5);
    EXPECT_FLOAT_EQ(at(ahead).size, 1.5f);
    expect_buckets_as_rebuilt("turning");
}

TEST_F(DecalEditTest, TheOrientationTurnsAndPlacesTheCopy)
{
    // 4 ft decals with Spacing 1: 'd' steps 4 ft from the decal toward the pointer.
    const float cx = 7, cz = 12, ca = 0.5f;
    const float ux = (px - cx) / std::hypot(px - cx, pz - cz), uz = (pz - cz) / std::hypot(px - cx, pz - cz);
    const float bx = cx - std::sin(ca) * 2, bz = cz - std::cos(ca) * 2; // the decal's back point
    const double uphill = std::atan2(-0.125, 0.0625); // the hill rises 0.125 per ft along x, falls 0.0625 along z
    const struct {
        int32_t orientation;
        double angle, x, z; // NAN: checked below
    } cases[] = {
        {0, ca, cx + 4 * ux, cz + 4 * uz},
        {2, std::atan2(cx - px, cz - pz), cx + 4 * ux, cz + 4 * uz},
        {3, std::atan2(bx - px, bz - pz), NAN, NAN},
        {4, uphill, cx + 4 * ux, cz + 4 * uz},
        {1, NAN, cx + 4 * ux, cz + 4 * uz},
    };
    for (const auto& c : cases) {
        t->decals.decals.count = 0;
        rebuild_decal_buckets(t);
        editor.current_decal = add(cx, cz, ca, 4, 1);
        orientation_choice.index = c.orientation;
        ASSERT_EQ(editor_key('d', 1), 1);
        ASSERT_EQ(decal_count(t), 2);
        ASSERT_EQ(editor.current_decal, 1);
        const decal& n = at(1);
        if (std::isnan(c.angle)) {
            EXPECT_TRUE(n.angle >= -pi - 1e-6 && n.angle <= pi + 1e-6) << n.angle;
        } else {
            EXPECT_NEAR(n.angle, c.angle, 1e-5) << "orientation " << c.orientation;
        }
        EXPECT_NEAR(n.sin_angle, std::sin(n.angle), 1e-6);
        EXPECT_NEAR(n.cos_angle, std::cos(n.angle), 1e-6);
        if (!std::isnan(c.x)) {
            EXPECT_NEAR(n.x, c.x, 1e-4) << "orientation " << c.orientation;
            EXPECT_NEAR(n.z, c.z, 1e-4) << "orientation " << c.orientation;
        } else {
            // Flow2: the copy's front edge meets the decal's back edge.
            EXPECT_NEAR(n.x + n.sin_angle * 2, bx, 1e-4);
            EXPECT_NEAR(n.z + n.cos_angle * 2, bz, 1e-4);
        }
        EXPECT_FLOAT_EQ(n.size, 4);
        expect_buckets_as_rebuilt("a copy");
    }
    // With the pointer right on the decal the step goes the way it faces.
    t->decals.decals.count = 0;
    rebuild_decal_buckets(t);
    orientation_choice.index = 0;
    editor.current_decal = add(px, pz, ca, 4, 1);
    editor_key('d', 1);
    ASSERT_EQ(decal_count(t), 2);
    EXPECT_NEAR(at(1).x, px + 4 * std::sin(ca), 1e-4);
    EXPECT_NEAR(at(1).z, pz + 4 * std::cos(ca), 1e-4);
    // 'd' without a current decal does nothing.
    editor.current_decal = -1;
    editor_key('d', 1);
    EXPECT_EQ(decal_count(t), 2);
}

TEST_F(DecalEditTest, CopyingTakesTheSelectionAlongEachAtItsOwnLevel)
{
    const int32_t current = add(5, 5, 0, 2, 1);
    const int32_t e1 = add(8, 5, 0.1f, 1, 2);
    add(30, 30, 0, 1, 2);
    const int32_t e2 = add(5, 9, -0.4f, 1, 1);
    editor.current_decal = current;
    select({e1, e2});
    point_at(5, 20);
    ASSERT_EQ(editor_key('d', 1), 1);
    // [current, copy, e1, other, e1's copy, e2, e2's copy]
    ASSERT_EQ(decal_count(t), 7);
    EXPECT_EQ(editor.current_decal, 1);
    EXPECT_EQ(selection(), (std::vector<int32_t>{4, 6}));
    const float dx = at(1).x - 5, dz = at(1).z - 5; // the copy is 2 ft on toward the pointer
    EXPECT_NEAR(dx, 0, 1e-5);
    EXPECT_NEAR(dz, 2, 1e-5);
    EXPECT_FLOAT_EQ(at(2).x, 8); // the originals stay
    EXPECT_FLOAT_EQ(at(5).z, 9);
    EXPECT_NEAR(at(4).x, 8 + dx, 1e-5);
    EXPECT_NEAR(at(4).z, 5 + dz, 1e-5);
    EXPECT_NEAR(at(6).x, 5 + dx, 1e-5);
    EXPECT_NEAR(at(6).z, 9 + dz, 1e-5);
    EXPECT_FLOAT_EQ(at(6).angle, -0.4f);
    EXPECT_EQ(at(4).colour, 2u);
    EXPECT_EQ(at(6).colour, 1u);
    expect_buckets_as_rebuilt("copying the selection");

    // On the bottom level every copy goes under everything.
    level_choice.index = 3;
    editor_key('d', 1);
    ASSERT_EQ(decal_count(t), 10);
    EXPECT_EQ(editor.current_decal, 2);
    EXPECT_EQ(selection(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(at(0).colour, 1u); // e2's copy's copy
    EXPECT_EQ(at(1).colour, 2u);
    expect_buckets_as_rebuilt("copying to the bottom");
}

TEST_F(DecalEditTest, FlowTwoPaintingChainsCopiesEndToEnd)
{
    orientation_choice.index = 3;
    decal_spacing_slider.value = 0.75;
    editor.current_decal = add(28, 28, 0, 1, 1); // far from the pointer
    ASSERT_EQ(editor_key(mouse_left, 1), 1);      // stamps the first copy
    ASSERT_EQ(decal_count(t), 2);
    const float step = editor_pixel_size();
    for (int k = 1; k <= 180; k++) {
        move_mouse(400 - k, 300 - k / 2);
        editor_tic();
    }
    editor_key(mouse_left, 0);
    ASSERT_GE(decal_count(t), 6);
    // Copies go over the run of their texture: the list is the chain in order.
    const float q = 0.75f;
    for (int32_t i = 2; i < decal_count(t); i++) {
        const decal& n = at(i);
        const decal& before = at(i - 1);
        const float fx = n.x + n.sin_angle * q / 2, fz = n.z + n.cos_angle * q / 2;
        const float bx = before.x - before.sin_angle * q / 2, bz = before.z - before.cos_angle * q / 2;
        EXPECT_LE(std::hypot(fx - bx, fz - bz), 1.5f * step + 1e-4f) << i;
        // Each copy lies a whole step from the one before.
        EXPECT_GE(std::hypot(n.x - before.x, n.z - before.z), q * 0.9f) << i;
    }
    expect_buckets_as_rebuilt("painting");
}

TEST_F(DecalEditTest, SelectingTogglesOnlyWithTheSmallKey)
{
    const float far = 1.5f; // within the brush radius (2.13 ft), beyond the pick radius
    const int32_t current = add(px, pz, 0, 2, 1);
    const int32_t under = add(px, pz, 0, 2, 2);
    const int32_t near = add(px + far, pz, 0, 2, 1);
    editor.current_decal = current;
    ASSERT_EQ(editor_key('m', 1), 1);
    EXPECT_EQ(selection(), std::vector<int32_t>{under}); // never the current one
    editor_key('m', 1);
    EXPECT_TRUE(selection().empty());
    editor_key('M', 1);
    EXPECT_EQ(selection(), (std::vector<int32_t>{under, near}));
    editor_key('M', 1);
    EXPECT_EQ(selection(), (std::vector<int32_t>{under, near}));
    editor_key('m', 1);
    EXPECT_EQ(selection(), std::vector<int32_t>{near});
    // Hide different: only decals of the current texture are taken.
    hide_different_choice.index = 1;
    select({});
    editor_key('M', 1);
    EXPECT_EQ(selection(), std::vector<int32_t>{near});
    // Other keys are not the mode's; a release is taken and does nothing.
    EXPECT_EQ(editor_key('q', 1), 0);
    EXPECT_EQ(editor_key('M', 0), 1);
}

TEST_F(DecalEditTest, DeletingRenumbersTheSelectionAndFindsANewCurrentDecal)
{
    add(px + 9, pz, 0, 2, 1);                 // 0
    add(px, pz, 0, 2, 2);                     // 1: under the pointer, another texture
    const int32_t current = add(px, pz, 0, 2, 1); // 2: under the pointer
    add(px + 1.5f, pz, 0, 2, 1);              // 3: within the brush radius
    add(px + 6, pz, 0, 2, 1);                 // 4
    add(px - 6, pz, 0, 2, 2);                 // 5
    editor.current_decal = current;
    select({1, 3, 4});
    t->unsaved_changes = 0;
    ASSERT_EQ(editor_key('x', 1), 1); // both decals under the pointer go
    ASSERT_EQ(decal_count(t), 4);
    // The current decal went: the topmost of its texture is current, and the
    // selection is emptied.
    EXPECT_EQ(editor.current_decal, 2);
    EXPECT_FLOAT_EQ(at(2).x, px + 6);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(t->unsaved_changes, 7);
    expect_buckets_as_rebuilt("'x'");

    // 'X' takes the brush radius; the current decal survives, the selection
    // follows the renumbering.
    add(px, pz, 0, 2, 1); // 4
    select({2, 3});
    editor.current_decal = 2;
    ASSERT_EQ(editor_key('X', 1), 1); // 1 (at 1.5 ft) and 4 go
    ASSERT_EQ(decal_count(t), 3);
    EXPECT_EQ(editor.current_decal, 1);
    EXPECT_EQ(selection(), (std::vector<int32_t>{1, 2}));
    expect_buckets_as_rebuilt("'X'");

    // Hide different: Delete spares the other texture under the pointer.
    add(px, pz, 0, 2, 2);
    add(px, pz, 0, 2, 1);
    hide_different_choice.index = 1;
    editor.current_decal = 1;
    editor_key(127, 1);
    ASSERT_EQ(decal_count(t), 4);
    EXPECT_EQ(at(3).colour, 2u);
    EXPECT_EQ(editor.current_decal, 1);
    expect_buckets_as_rebuilt("Delete");
}

TEST_F(DecalEditTest, BracesPullAndPushTheSelectionWithoutResizingIt)
{
    editor.current_decal = add(10, 10, 0.7f, 2, 1);
    add(16, 10, 0.1f, 3, 2);
    add(10, 2, -1.0f, 1, 1);
    select({1, 2});
    for (int k = 0; k < 8; k++) ASSERT_EQ(editor_key('{', 1), 1);
    const double f = std::pow(15.0 / 16.0, 8); // about 0.6
    EXPECT_NEAR(at(1).x, 10 + 6 * f, 1e-4);
    EXPECT_NEAR(at(1).z, 10, 1e-4);
    EXPECT_NEAR(at(2).z, 10 - 8 * f, 1e-4);
    EXPECT_FLOAT_EQ(at(1).size, 3);
    EXPECT_FLOAT_EQ(at(1).angle, 0.1f);
    EXPECT_FLOAT_EQ(at(0).x, 10);
    editor_key('}', 1);
    EXPECT_NEAR(at(1).x, 10 + 6 * f * 1.0666667, 1e-4);
    expect_buckets_as_rebuilt("scaling");
}

TEST_F(DecalEditTest, MarkersShowTheCurrentTheSelectedAndTheRestNearThePointer)
{
    editor.current_decal = add(px, pz, 0, 2, 1);
    add(px + 3, pz, 0, 2, 1);
    add(px, pz + 3, 0, 2, 1);
    add(px - 3, pz, 0, 2, 2);   // hidden below
    add(px + 150, pz, 0, 2, 1); // too far from the pointer
    select({2});
    hide_different_choice.index = 1;
    qzglUseProgram(slot_unlit); // as the editor's frame leaves it for the overlays
    gl_log.clear();
    draw_decal_markers();
    qzglPlayQueue();
    // Each marker: an outline (two rings and the arrow) under a fill.
    std::vector<std::vector<float>> colours;
    for (const recorded_draw& d : gl_log.draws) {
        ASSERT_FALSE(d.vertices.empty());
        const float* c = d.vertices[0].color;
        colours.push_back({c[0], c[1], c[2], c[3]});
    }
    const std::vector<float> black{0, 0, 0, 1}, white{1, 1, 1, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    std::vector<std::vector<float>> expected;
    for (const auto* pair : {&black, &white, &grey, &black, &black, &grey})
        for (int k = 0; k < 3; k++) expected.push_back(*pair);
    EXPECT_EQ(colours, expected);
}

} // namespace
