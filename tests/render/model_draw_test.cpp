// Model drawing: the level-of-detail walk, the uniforms of the normal and
// reflection passes (captured through the recording GL table) and the
// wireframe.
#include "render/model_draw.h"

#include "render/command_queue.h"
#include "render/model.h"
#include "render/model_lod_files.h"
#include "render/render_options.h"
#include "render/shader_programs.h"
#include "render/vertex_batch.h"
#include "tests/render/gl_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A part whose arrays hold zeros.
mesh_part* zeroed_part(int32_t vertices, int32_t triangles, const char* name)
{
    // One memset clears all the arrays, which relies on allocate_mesh_part placing them in a
    // single block that starts at positions: 44 bytes for a vertex and 12 for a triangle. A change
    // to that layout must be matched here.
    mesh_part* p = allocate_mesh_part(vertices, triangles, 0, name);
    memset(p->positions, 0, static_cast<size_t>(vertices) * 44 + static_cast<size_t>(triangles) * 12);
    return p;
}

// A level without geometry is enough, since the tests that use it look at nothing but the
// switching distance.
model* level_with_distance(float distance)
{
    model* m = allocate_mesh_part(0, 0, 0, "level");
    m->lod_distance = distance;
    return m;
}

TEST(ModelLevelOfDetail, WalkStopsBeforeTheFirstLevelStillOutOfReach)
{
    // Levels at 2, 8 and 32 feet.
    model* m = level_with_distance(0);
    model* l2 = level_with_distance(2);
    model* l8 = level_with_distance(8);
    model* l32 = level_with_distance(32);
    // Inserting hands the level over to m: the single free_model(m) at the end releases the whole
    // chain.
    insert_lod_level(m, l2);
    insert_lod_level(m, l8);
    insert_lod_level(m, l32);
    // The camera position is global state, so it is set before the cases and put back to 0
    // afterwards.
    model_camera_position[0] = model_camera_position[1] = model_camera_position[2] = 0;
    // A level is reached when distance * scale >= D - bias, the limit included: 2 selects the
    // level at 2 while 1.9 does not. With scale 2 a distance of 4 counts as 8.
    struct lod_case {
        float distance, scale, bias;
        const model* expected;
    } cases[] = {
        { 0, 1, 0, m },      { 1.9f, 1, 0, m },   { 2, 1, 0, l2 },    { 7.9f, 1, 0, l2 },
        { 8, 1, 0, l8 },     { 100, 1, 0, l32 },  { 4, 2, 0, l8 },    // scale 2 doubles the distance
        // The bias brings levels nearer: 2 - 4 <= 0 is always used, 8 - 4 is
        // reached at 4, 32 - 4 not yet.
        { 4, 1, 4, l8 },     { 3.9f, 1, 4, l2 },
        // With scale 0 only levels with D <= bias are used.
        { 1000, 0, 0, m },   { 1000, 0, 8, l8 },  { 1000, 0, 7.9f, l2 },
    };
    for (const lod_case& c : cases) {
        // The point lies straight along z from the camera at the origin, so its distance is
        // exactly the number in the case.
        const float position[3] = { 0, 0, c.distance };
        EXPECT_EQ(choose_model_level(m, position, c.scale, c.bias), c.expected)
            << "distance " << c.distance << " scale " << c.scale << " bias " << c.bias;
    }
    // The distance is measured from the camera.
    model_camera_position[0] = 10;
    // This point is 1 from the camera but about 10.05 from the origin, which would have selected
    // the level at 8.
    const float beside_camera[3] = { 10, 0, 1 };
    EXPECT_EQ(choose_model_level(m, beside_camera, 1, 0), m);
    model_camera_position[0] = 0;
    free_model(m);
}

// What one draw was given: the uniforms set since the last draw.
struct captured_draw {
    std::map<std::string, std::vector<float>> uniforms;
    double index_count;
    double program; // the last program made current before the draw, 0 none
};

// The lighting, the specular map flag and the two counters are globals that the drawing code reads
// or adds to, so SetUp gives them known values for each test.
class ModelDrawing : public ::testing::Test {
protected:
    gl_recorder rec;
    void SetUp() override
    {
        start_recorded_layer(rec);
        model_lighting = { { 0.8f, 0.7f, 0.6f }, { 0.1f, 0.2f, 0.3f }, { 0.05f, 0.05f, 0.05f } };
        specular_map_bound = 0;
        model_triangle_count = model_vertex_count = 0;
    }
    void TearDown() override { qzglPlayQueue(); }

    // Looks the location up among those given to rec.program, the program current once the queue
    // has been played. Names are therefore resolved for that program only, and a location it was
    // not given yields "?".
    std::string uniform_name(double location)
    {
        for (const auto& [key, given] : rec.locations_given)
            if (key.first == rec.program && given == location)
                return key.second;
        return "?";
    }

    // Plays the queue, then walks the calls in order and gathers uniforms until a DrawElements
    // closes the group. Uniforms set after the last draw are dropped.
    std::vector<captured_draw> draws()
    {
        qzglPlayQueue();
        std::vector<captured_draw> out;
        captured_draw current{};
        double program = 0;
        for (const gl_call& c : rec.calls) {
            // The program outlives the reset after each draw, because one UseProgram can serve
            // several draws.
            if (c.name == "UseProgram")
                program = c.args[0];
            if (c.name == "Uniform1f")
                current.uniforms[uniform_name(c.args[0])] = { static_cast<float>(c.args[1]) };
            else if (c.name == "Uniform3fv" || c.name == "Uniform4fv")
                current.uniforms[uniform_name(c.args[0])] = c.values;
            else if (c.name == "Uniform1i")
                current.uniforms[uniform_name(c.args[0])] = { static_cast<float>(c.args[1]) };
            else if (c.name == "DrawElements") {
                EXPECT_EQ(c.args[0], GL_TRIANGLES);
                EXPECT_EQ(c.args[2], GL_UNSIGNED_INT);
                current.index_count = c.args[1];
                current.program = program;
                out.push_back(current);
                // Starting empty again means that a uniform not sent anew for the next part is
                // missing there, and a comparison with it fails instead of seeing the previous
                // part's value.
                current = {};
            }
        }
        return out;
    }
};

// Parts of 3 vertices and the given triangle counts and shininesses.
model* model_of(std::vector<std::pair<float, int>> parts)
{
    model* first = nullptr;
    mesh_part* last = nullptr;
    for (auto [shininess, triangles] : parts) {
        mesh_part* p = zeroed_part(3, triangles, "parts");
        p->shininess = shininess;
        // In these tests shininess -1 marks a reflective part; -2 is an ordinary part that is lit
        // by its own colour.
        p->reflective = shininess == -1;
        // Three different channel values, so that a swapped or repeated channel shows in the
        // products the tests compare.
        p->colour[0] = 0.5f;
        p->colour[1] = 0.25f;
        p->colour[2] = 1;
        p->reflectivity = 0.5f;
        upload_part_buffers(p);
        if (!first)
            first = p;
        else
            last->next_part = p;
        // The first part gathers the flag of all the parts, so it speaks for the whole model.
        first->reflective |= p->reflective;
        last = p;
    }
    return first;
}

TEST_F(ModelDrawing, NormalPassLightsEachPartAndStopsAtTheReflectivePart)
{
    // The fourth part is the reflective one. The three before it are drawn, with 2, 1 and 4
    // triangles; the fifth is ordinary but lies behind it.
    model* m = model_of({ { 40, 2 }, { -2, 1 }, { 0.01f, 4 }, { -1, 5 }, { 10, 6 } });
    qzglUseProgram(slot_norm_spec_lit);
    rec.clear();
    const float position[3] = { 0, 0, 0 };
    draw_model(m, position);
    std::vector<captured_draw> d = draws();
    ASSERT_EQ(d.size(), 3u) << "the parts after the reflective one are not drawn";
    // The sums are written out and not rounded to 0.15 and so on, because the vectors are compared
    // exactly and should be rounded as the drawing code rounds them.
    const std::vector<float> ambient = { 0.1f + 0.05f, 0.2f + 0.05f, 0.3f + 0.05f, 1 }, sun = { 0.8f, 0.7f, 0.6f };
    // An unskinned model draws through the lit program's rigid twin, which
    // has no bones to be given.
    EXPECT_EQ(d[0].program, rigid_program_name(slot_norm_spec_lit));
    EXPECT_EQ(d[0].uniforms.count("u_nbones"), 0u);
    EXPECT_EQ(d[0].uniforms["u_ambient"], ambient);
    EXPECT_EQ(d[0].uniforms["u_diffuse"], sun);
    // Sun colour times part colour, channel by channel; the third part channel is 1 and leaves
    // 0.6.
    EXPECT_EQ(d[0].uniforms["u_specular_color"], (std::vector<float>{ 0.8f * 0.5f, 0.7f * 0.25f, 0.6f }));
    EXPECT_EQ(d[0].uniforms["u_shininess"], std::vector<float>{ 40 });
    EXPECT_EQ(d[0].uniforms["u_opacity"], std::vector<float>{ 1 });
    EXPECT_EQ(d[0].index_count, 6);
    // Lit by its own colour.
    EXPECT_EQ(d[1].uniforms["u_ambient"], (std::vector<float>{ 0.5f, 0.25f, 1, 1 }));
    EXPECT_EQ(d[1].uniforms["u_diffuse"], (std::vector<float>{ 0, 0, 0 }));
    EXPECT_EQ(d[1].uniforms["u_specular_color"], (std::vector<float>{ 0, 0, 0 }));
    EXPECT_EQ(d[1].uniforms["u_shininess"], std::vector<float>{ 1 });
    // A tiny exponent is raised to 0.125.
    EXPECT_EQ(d[2].uniforms["u_shininess"], std::vector<float>{ 0.125f });
    // 2 + 1 + 4 triangles, and three parts of 3 vertices: parts that are not drawn are not
    // counted.
    EXPECT_EQ(model_triangle_count, 7);
    EXPECT_EQ(model_vertex_count, 9);

    // With a specular map the sun colour is the specular colour as it is; a
    // ghost's opacity reaches every part.
    specular_map_bound = 1;
    model_opacity = 0.25f;
    // Without this, draws() would return the first pass again ahead of the second.
    rec.clear();
    draw_model(m, position);
    d = draws();
    // The opacity is global and SetUp does not set it, so it must be put back for later tests.
    model_opacity = 1;
    EXPECT_EQ(d[0].uniforms["u_specular_color"], sun);
    EXPECT_EQ(d[2].uniforms["u_opacity"], std::vector<float>{ 0.25f });
    render_options.reflections = 1;
    EXPECT_EQ(model_has_reflective_parts(m), 1);
    render_options.reflections = 0;
    EXPECT_EQ(model_has_reflective_parts(m), 0) << "reflections off";
    free_model(m);
}

TEST_F(ModelDrawing, ReflectionPassDrawsEveryReflectivePartWithItsReflectivity)
{
    // An ordinary part between two reflective ones: this pass must skip it and go on, where the
    // normal pass would stop at the first part.
    model* m = model_of({ { -1, 1 }, { 8, 2 }, { -1, 3 } });
    qzglUseProgram(slot_norm_env);
    rec.clear();
    // Two bones: three floats each for centre and translation, nine for rotation.
    const float centres[6] = { 1, 2, 3, 4, 5, 6 }, translations[6] = {}, rotations[18] = {};
    const float position[3] = { 0, 0, 0 };
    draw_model_reflective_skinned(m, position, 2, centres, translations, rotations);
    std::vector<captured_draw> d = draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].uniforms["u_nbones"], std::vector<float>{ 2 });
    EXPECT_EQ(d[0].uniforms["u_bone_c"].size(), 6u);
    // The part colour times its reflectivity of 0.5.
    EXPECT_EQ(d[0].uniforms["u_specular_color"], (std::vector<float>{ 0.25f, 0.125f, 0.5f }));
    // Three indices for the one triangle of the first part; the 9 below belong to the three
    // triangles of the last.
    EXPECT_EQ(d[0].index_count, 3);
    EXPECT_EQ(d[1].index_count, 9);

    model* plain = model_of({ { 8, 1 } });
    EXPECT_EQ(model_has_reflective_parts(plain), 0);
    free_model(plain);
    free_model(m);
}

TEST_F(ModelDrawing, WireframeShowsTheCoarsestLevelThroughTheBatch)
{
    // Full level: one triangle; coarsest level: a strip of 3000 triangles
    // (18000 line vertices, more than the batch holds at once).
    model* m = zeroed_part(3, 1, "full");
    const int32_t n = 3000;
    // A strip of n triangles needs n + 2 vertices.
    model* coarse = zeroed_part(n + 2, n, "coarse");
    // The x coordinate equals the vertex number, so each line end recorded below tells which
    // vertex it came from.
    for (int32_t i = 0; i < n + 2; i++) {
        coarse->positions[3 * i] = static_cast<float>(i);
        coarse->positions[3 * i + 1] = static_cast<float>(i % 2);
    }
    for (int32_t i = 0; i < n; i++) {
        coarse->triangles[3 * i] = i;
        coarse->triangles[3 * i + 1] = i + 1;
        coarse->triangles[3 * i + 2] = i + 2;
    }
    coarse->lod_distance = 4;
    // The coarse level now belongs to m and is released with it.
    insert_lod_level(m, coarse);
    qzglUseProgram(slot_unlit);
    rec.clear();
    draw_model_wireframe(m);
    qzglPlayQueue();
    std::vector<batch_vertex> lines;
    // Joins the batches in drawing order, so that the checks below do not depend on where the
    // batch was split.
    for (const recorded_draw& d : rec.draws) {
        EXPECT_EQ(d.mode, static_cast<GLenum>(GL_LINES));
        lines.insert(lines.end(), d.vertices.begin(), d.vertices.end());
    }
    ASSERT_EQ(lines.size(), 6u * n);
    EXPECT_GT(rec.draws.size(), 1u) << "the lines were drawn in several batches";
    // A triangle becomes the lines a-b, b-c and c-a. Checking every one in order shows that
    // nothing is lost, repeated or torn apart where one batch ends and the next begins.
    for (int32_t i = 0; i < n; i++) {
        const float expected[6] = { float(i), float(i + 1), float(i + 1), float(i + 2), float(i + 2), float(i) };
        for (int k = 0; k < 6; k++)
            ASSERT_EQ(lines[6 * i + k].position[0], expected[k]) << "triangle " << i << " vertex " << k;
    }
    free_model(m);
}

} // namespace
