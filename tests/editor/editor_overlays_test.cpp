// The overlays of modes 11 to 13 as the GL layer receives them: the gates'
// half discs and handle rings, the track billboards' circles, the statues'
// arrow markers (their handle ring where the press test finds the handle)
// and the statues' collision spheres around their placed centres.
#include <cmath>
#include <vector>

#include "bike/collision_shape.h"
#include "bike/race_shared.h"
#include "core/alloc.h"
#include "editor/billboard_markers.h"
#include "editor/gate_markers.h"
#include "editor/statue_edit.h"
#include "editor/statue_markers.h"
#include "editor/statue_shapes.h"
#include "race/billboards.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "render/command_queue.h"
#include "render/shader_programs.h"
#include "tests/editor/editor_fixture.h"
#include "tests/render/gl_recorder.h"

namespace {

class OverlayTest : public EditorTest {
protected:
    gl_recorder rec;
    float px = 0, pz = 0, s = 0;

    void SetUp() override
    {
        EditorTest::SetUp();
        start_recorded_layer(rec);
        qzglUseProgram(slot_unlit);
        rec.clear();
        cursor_point(&px, &pz);
        s = icon_scale();
    }
    void TearDown() override
    {
        qzglPlayQueue();
        EditorTest::TearDown();
    }
    // The triangles and lines the overlay handed to GL, in drawing order.
    std::vector<recorded_draw> played()
    {
        qzglPlayQueue();
        std::vector<recorded_draw> out = rec.draws;
        rec.clear();
        return out;
    }
};

float distance(const batch_vertex& v, float x, float z)
{
    return std::hypot(v.position[0] - x, v.position[2] - z);
}

// Every vertex between the radii around (x, z), in one grey level.
void expect_band(const recorded_draw& d, float x, float z, float inner, float outer, float grey)
{
    ASSERT_FALSE(d.vertices.empty());
    for (const batch_vertex& v : d.vertices) {
        ASSERT_GE(distance(v, x, z), inner - 1e-3f);
        ASSERT_LE(distance(v, x, z), outer + 1e-3f);
        ASSERT_FLOAT_EQ(v.color[0], grey);
        ASSERT_FLOAT_EQ(v.color[3], 1.0f);
    }
}

TEST_F(OverlayTest, GatesAreHalfDiscsWithRingsOnPositionAndHandle)
{
    const timing_gate saved[2] = {track_course.timing_gates[0], track_course.timing_gates[1]};
    const lap_table saved_laps = track_course.laps;
    track_course.laps.gate_count = 2;
    // Gate 0 opens toward +x +z with radius 10; gate 1 is the selected one.
    track_course.timing_gates[0] = {{px, 0, pz}, {3, 0, 3}, 10};
    track_course.timing_gates[1] = {{px + 100, 0, pz}, {0, 0, -2}, 6};
    editor.selected_gate = 1;
    draw_gate_markers();
    const std::vector<recorded_draw> d = played();
    track_course.laps = saved_laps;
    track_course.timing_gates[0] = saved[0];
    track_course.timing_gates[1] = saved[1];

    ASSERT_GE(d.size(), 10u);
    struct gate_case {
        float x, z, dx, dz, radius, loop, under, over;
    } cases[] = {{px, pz, 3, 3, 10, 0, 0.5f, 0}, {px + 100, pz, 0, -2, 6, 1, 0, 1}};
    for (int g = 0; g < 2; g++) {
        SCOPED_TRACE(g);
        const gate_case& c = cases[g];
        const recorded_draw* loop = &d[g * 5];
        const float length = std::hypot(c.dx, c.dz), ux = c.dx / length, uz = c.dz / length;
        // The line loop: the arc on the side the gate opens to, then its position.
        ASSERT_EQ(loop->mode, (GLenum)GL_LINE_LOOP);
        const batch_vertex& last = loop->vertices.back();
        EXPECT_NEAR(last.position[0], c.x, 1e-3);
        EXPECT_NEAR(last.position[2], c.z, 1e-3);
        for (const batch_vertex& v : loop->vertices) {
            const float along = (v.position[0] - c.x) * ux + (v.position[2] - c.z) * uz;
            EXPECT_GE(along, -1e-3f);
            const float r = distance(v, c.x, c.z);
            EXPECT_TRUE(r < 1e-3f || std::fabs(r - c.radius) < 1e-3f) << r;
            EXPECT_FLOAT_EQ(v.color[0], c.loop);
        }
        // Both arc ends lie across the opening, a quarter turn either side.
        const batch_vertex& first = loop->vertices[0];
        EXPECT_NEAR((first.position[0] - c.x) * ux + (first.position[2] - c.z) * uz, 0, 1e-3);
        const float hx = c.x + ux * c.radius, hz = c.z + uz * c.radius;
        expect_band(d[g * 5 + 1], c.x, c.z, 0.3125f * s, 0.6875f * s, c.under);
        expect_band(d[g * 5 + 2], c.x, c.z, 0.375f * s, 0.625f * s, c.over);
        expect_band(d[g * 5 + 3], hx, hz, 0.3125f * s, 0.6875f * s, c.under);
        expect_band(d[g * 5 + 4], hx, hz, 0.375f * s, 0.625f * s, c.over);
    }
}

TEST_F(OverlayTest, TrackBillboardsAreCirclesOfHalfTheirWidthTheSelectedAgainInWhite)
{
    clear_billboards();
    auto add = [](float x, float z, float size, float aspect) {
        billboard b = {};
        b.x = x;
        b.z = z;
        b.size = size;
        b.aspect = aspect;
        return append_billboard(b);
    };
    add(px - 50, pz, 9, 9); // a dirt particle: the race's own
    billboard_marks.script_base = billboard_list.count;
    add(px, pz, 4, 2);
    editor.selected_billboard = add(px + 40, pz, 6, 0.5f);
    draw_billboard_markers();
    const std::vector<recorded_draw> d = played();
    clear_billboards();
    billboard_marks.script_base = billboard_marks.file_end = 0;

    ASSERT_EQ(d.size(), 9u); // two billboards, then the selected one again
    struct mark {
        float x, z, radius, circle, under, over;
    } marks[] = {{px, pz, 4, 0, 0.5f, 0}, {px + 40, pz, 1.5f, 0, 0.5f, 0}, {px + 40, pz, 1.5f, 1, 0, 1}};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        expect_band(d[k * 3], marks[k].x, marks[k].z, marks[k].radius, marks[k].radius, marks[k].circle);
        expect_band(d[k * 3 + 1], marks[k].x, marks[k].z, 0.3125f * s, 0.6875f * s, marks[k].under);
        expect_band(d[k * 3 + 2], marks[k].x, marks[k].z, 0.375f * s, 0.625f * s, marks[k].over);
    }
}

TEST_F(OverlayTest, AStatueMarkerPointsAtTheHandleThePressFinds)
{
    free_statues();
    const float headings[] = {0.0f, 0.7f, -2.5f, 4.0f, -7.0f};
    for (float h : headings) {
        SCOPED_TRACE(h);
        free_statues();
        // Heading h: the marker's handle ring, 4 units back along it.
        editor.selected_statue = create_statue(px, 0, pz, h, nullptr, nullptr, nullptr);
        const float hx = px - 4 * s * std::sin(h), hz = pz - 4 * s * std::cos(h);
        draw_statue_markers();
        const std::vector<recorded_draw> d = played();
        ASSERT_EQ(d.size(), 6u); // outline: two rings and the arrow; then the fill
        expect_band(d[0], px, pz, 0.3125f * s, 0.6875f * s, 0);
        expect_band(d[1], hx, hz, 0.3125f * s, 0.6875f * s, 0);
        expect_band(d[3], px, pz, 0.375f * s, 0.625f * s, 1);
        expect_band(d[4], hx, hz, 0.375f * s, 0.625f * s, 1);
        // The shaft and the head run from the statue to the handle, no wider
        // than the head.
        const float ux = (hx - px) / (4 * s), uz = (hz - pz) / (4 * s);
        for (int pass : {2, 5})
            for (const batch_vertex& v : d[pass].vertices) {
                const float dx = v.position[0] - px, dz = v.position[2] - pz;
                const float along = (dx * ux + dz * uz) / s, across = std::fabs(dx * uz - dz * ux) / s;
                EXPECT_GE(along, 0.5f - 1e-3f);
                EXPECT_LE(along, 3.7652f + 1e-3f);
                EXPECT_LE(across, 1.2652f + 1e-3f);
            }
        // A press on that handle turns this statue.
        editor.selected_statue = -1;
        float cx, cz;
        cursor_point(&cx, &cz);
        statue_at(0)->position[0] += cx - hx;
        statue_at(0)->position[2] += cz - hz;
        statues_press();
        EXPECT_EQ(editor.selected_statue, 0);
        EXPECT_EQ(editor.drag_target, 2);
    }
    free_statues();
}

TEST_F(OverlayTest, CollisionSpheresAreCirclesAroundTheirPlacedCentres)
{
    free_statues();
    const collision_sphere spheres[2] = {{{1, 0, 2}, 0.75f, 1, 1, 1}, {{0, 3, -1}, 0.25f, 1, 1, 1}};
    shape_set* master = make_shape("two balls", spheres, 2);
    const float h = 0.6f;
    const int32_t i = create_statue(px, 0, pz, h, nullptr, nullptr, nullptr);
    statue_at(i)->shape = copy_shape(master);
    // The last contact test left the copy's centres somewhere in the world.
    const float elsewhere[3] = {500, 0, 500}, turn[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    place_shape(statue_at(i)->shape, elsewhere, turn);
    draw_collision_spheres();
    const std::vector<recorded_draw> d = played();
    // On level ground a statue of heading h has x axis (cos h, 0, -sin h)
    // and z axis (sin h, 0, cos h).
    const float c = std::cos(h), sn = std::sin(h);
    const float centres[2][2] = {{px + c * 1 + sn * 2, pz - sn * 1 + c * 2}, {px + sn * -1, pz + c * -1}};
    ASSERT_EQ(d.size(), 2u);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(d[k].mode, (GLenum)GL_LINE_LOOP);
        expect_band(d[k], centres[k][0], centres[k][1], spheres[k].radius, spheres[k].radius, 0);
    }
    free_statues();
    checked_free(master);
}

} // namespace
