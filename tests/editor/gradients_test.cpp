// Gradient profiles: slopes, values, the linear and radial distances, the
// placement and profile drag rules, Set From Terrain, Copy Gradient, and the
// "edinfo" file written, read and written again.
#include "tests/editor/editor_fixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/array.h"
#include "core/search_roots.h"
#include "editor/brush_stroke.h"
#include "editor/edinfo.h"
#include "editor/gradients.h"
#include "terrain/terrain_inputs.h"
#include "tests/support/subprocess.h"

namespace {

class GradientTest : public EditorTest {
protected:
    gradient* make(float sx, float sz, float ex, float ez, std::initializer_list<profile_point> points,
                   std::initializer_list<uint8_t> types)
    {
        const int32_t index = append_gradient(sx, sz, ex, ez);
        EXPECT_GE(index, 0);
        editor.selected_gradient = index;
        gradient* g = selected_gradient_record();
        auto type = types.begin();
        for (const profile_point& p : points) gradient_append_point(g, p.distance, p.height, *type++);
        return g;
    }
    std::vector<profile_point> points(const gradient* g) const
    {
        const profile_point* p = array_items<profile_point>(&g->points);
        return std::vector<profile_point>(p, p + g->points.count);
    }
    uint8_t type(const gradient* g, int32_t i) const { return array_items<uint8_t>(&g->segment_types)[i]; }
    // The window pixel over a ground point (the view's pixel is 1/30 ft).
    void mouse_over(float x, float z)
    {
        const float p = editor_pixel_size();
        move_mouse((int32_t)std::lround((x - editor.view_centre[0]) / p) + client_width / 2,
                   (int32_t)std::lround((z - editor.view_centre[1]) / p) + client_height / 2);
    }
    void drag(float from_x, float from_z, float to_x, float to_z)
    {
        mouse_over(from_x, from_z);
        editor_key(mouse_left, 1);
        mouse_over(to_x, to_z);
        editor_tic();
        editor_key(mouse_left, 0);
    }
};

// The cubic Hermite basis, written out: the oracle of the Curve segments.
double hermite(double h0, double h1, double m0, double m1, double t)
{
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * h0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * h1 + (t3 - t2) * m1;
}

TEST_F(GradientTest, SlopesFollowTheSegmentTypesOnEitherSide)
{
    struct slope_case {
        uint8_t t0, t1;
        float slopes[3];
    };
    // Points (0, 0), (10, 10), (20, 10): chords 1 and 0.
    const slope_case cases[] = {
        {segment_line, segment_line, {1.0f, 1.0f, 0.0f}},
        {segment_curve, segment_curve, {1.0f, 0.5f, 0.0f}},
        {segment_curve, segment_line, {1.0f, 0.0f, 0.0f}},
        {segment_line, segment_curve, {1.0f, 1.0f, 0.0f}},
    };
    for (const slope_case& c : cases) {
        editor_free();
        editor_init(nullptr, t);
        make(0, 0, 20, 0, {{0, 0}, {10, 10}, {20, 10}}, {c.t0, c.t1, segment_line});
        for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(profile_slope_at(i), c.slopes[i]) << (int)c.t0 << (int)c.t1 << i;
    }
}

// A point between two steep chords of the same sign (points out of distance
// order, a hair apart, as a hand-edited file may hold them): each chord is
// near the largest float, and the Curve's mean slope stays finite and as
// steep as they are.
TEST_F(GradientTest, TheMeanOfTwoSteepChordsStaysFinite)
{
    make(0, 0, 20, 0, {{0, 5}, {2e-38f, 9}, {0, 5}}, {segment_curve, segment_curve, segment_line});
    const float slope = profile_slope_at(1);
    EXPECT_TRUE(std::isfinite(slope));
    EXPECT_GT(slope, 1e38f);
}

TEST_F(GradientTest, ProfileValuesHoldTheEndsAndFollowLinesAndCurves)
{
    make(0, 0, 30, 0, {{0, 0}, {10, 10}, {20, 10}, {30, 4}}, {segment_curve, segment_curve, segment_line, 0});
    EXPECT_EQ(profile_value(-5.0f), 0.0f);
    EXPECT_EQ(profile_value(std::nanf("")), 0.0f);
    EXPECT_EQ(profile_value(31.0f), 4.0f);
    EXPECT_FLOAT_EQ(profile_value(25.0f), 7.0f); // the Line segment
    // Curve 0: slopes 1 and 0.5 at its ends, over 10 ft.
    for (float d : {2.5f, 5.0f, 7.5f})
        EXPECT_NEAR(profile_value(d), hermite(0, 10, 10, 5, d / 10.0), 1e-5) << d;
    // Curve 1 meets the Line with the line's slope (-0.6) at its end.
    EXPECT_NEAR(profile_value(15.0f), hermite(10, 10, 5, -6, 0.5), 1e-5);
}

TEST_F(GradientTest, LinearIsAStripAndRadialBandsContinueBehindTheStart)
{
    // Height equals distance along the first 50 ft.
    make(0, 0, 50, 0, {{0, 0}, {50, 50}}, {0, 0});
    struct point_case {
        float x, z, linear, radial;
    };
    const point_case cases[] = {
        {30, 40, 30, 50}, {-10, 0, 0, 0}, {-10, 3, 0, 3}, {20, -5, 20, std::hypot(20.0f, 5.0f)}, {80, 0, 50, 50},
    };
    for (const point_case& c : cases) {
        EXPECT_NEAR(gradient_linear_value(c.x, c.z), c.linear, 1e-4) << c.x << "," << c.z;
        EXPECT_NEAR(gradient_radial_value(c.x, c.z), c.radial, 1e-4) << c.x << "," << c.z;
    }
    editor.selected_gradient = -1;
    EXPECT_EQ(gradient_linear_value(30, 40), 0.0f);
}

TEST_F(GradientTest, AZeroLengthOrOnePointGradientGivesNumbers)
{
    make(5, 5, 5, 5, {{0, 2}}, {0});
    EXPECT_EQ(profile_slope_at(0), 0.0f);
    EXPECT_EQ(gradient_linear_value(9, 1), 2.0f);
    EXPECT_EQ(gradient_radial_value(9, 1), 2.0f);
    copy_selected_gradient();
    const gradient* copy = selected_gradient_record();
    ASSERT_EQ(editor.selected_gradient, 1);
    EXPECT_TRUE(std::isfinite(copy->start_x) && std::isfinite(copy->start_z));
}

TEST_F(GradientTest, AFreshGradientReflattensToTheLengthItIsDraggedTo)
{
    editor.mode = mode_gradient_placement;
    new_gradient();
    gradient* g = selected_gradient_record();
    ASSERT_NE(g, nullptr);
    const float sx = editor.view_centre[0], sz = editor.view_centre[1];
    EXPECT_EQ(g->end_x, sx + 50.0f);
    ASSERT_EQ(points(g).size(), 2u);
    EXPECT_EQ(points(g)[1].distance, 50.0f);

    drag(sx + 50, sz, sx, sz + 80); // the end, 80 ft from the start
    g = selected_gradient_record();
    EXPECT_NEAR(g->end_x, sx, 1e-3);
    EXPECT_NEAR(g->end_z, sz + 80, 1e-3);
    ASSERT_EQ(points(g).size(), 2u);
    EXPECT_EQ(points(g)[0].distance, 0.0f);
    EXPECT_NEAR(points(g)[1].distance, 80.0f, 1e-3);
    EXPECT_EQ(points(g)[1].height, 0.0f);
}

TEST_F(GradientTest, AnEditedGradientTurnsAboutItsStartAndMovesWhole)
{
    editor.mode = mode_gradient_placement;
    const float sx = editor.view_centre[0], sz = editor.view_centre[1];
    make(sx, sz, sx + 50, sz, {{0, 0}, {20, 3}, {50, 0}}, {0, 1, 0});
    drag(sx + 50, sz, sx + 30, sz + 30);
    gradient* g = selected_gradient_record();
    EXPECT_NEAR(gradient_length(g), 50.0f, 1e-3);
    EXPECT_NEAR(g->end_x - sx, 50.0f / std::sqrt(2.0f), 1e-3);
    EXPECT_NEAR(g->end_z - sz, 50.0f / std::sqrt(2.0f), 1e-3);
    EXPECT_EQ(points(g).size(), 3u);
    const float ex = g->end_x, ez = g->end_z;
    drag(sx, sz, sx - 4, sz + 2);
    g = selected_gradient_record();
    EXPECT_NEAR(g->start_x, sx - 4, 1e-3);
    EXPECT_NEAR(g->end_x, ex - 4, 1e-3);
    EXPECT_NEAR(g->end_z, ez + 2, 1e-3);
    EXPECT_EQ(points(g)[1].height, 3.0f);
}

TEST_F(GradientTest, ProfilePointsMoveBetweenNeighboursAndOnTheGrain)
{
    editor.mode = mode_gradient_edit;
    const float sx = 0.0f, sz = 40.0f;
    editor.view_centre[0] = 20.0f;
    editor.view_centre[1] = 35.0f;
    make(sx, sz, sx + 30, sz, {{0, 0}, {10, 2}, {20, 2}, {30, 0}}, {0, 0, 1, 0});
    // The graph: point k at (start x + distance, start z - height).
    drag(sx + 10, sz - 2, sx + 14.3f, sz - 5.2f);
    std::vector<profile_point> p = points(selected_gradient_record());
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[1].distance, 14.3f, 0.05f);
    EXPECT_NEAR(p[1].height, 5.2f, 0.05f);

    granularity_slider.value = 0.5;
    drag(p[1].distance, sz - p[1].height, 16.2f, sz - 3.1f);
    p = points(selected_gradient_record());
    EXPECT_EQ(p[1].distance, 16.0f);
    EXPECT_EQ(p[1].height, 3.0f);
    granularity_slider.value = 0;

    // The last point moves only in height.
    drag(sx + 30, sz, sx + 26, sz - 7);
    p = points(selected_gradient_record());
    EXPECT_EQ(p[3].distance, 30.0f);
    EXPECT_NEAR(p[3].height, 7.0f, 0.05f);

    // Past its right neighbour, an inner point goes.
    drag(16, sz - 3, 24, sz - 3);
    p = points(selected_gradient_record());
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1].distance, 20.0f);
    EXPECT_EQ(editor.selected_point, -1);

    // A press between two points inserts one there, of its segment's type.
    mouse_over(25, sz - 1);
    editor_key(mouse_left, 1);
    editor_key(mouse_left, 0);
    p = points(selected_gradient_record());
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[2].distance, 25.0f, 0.05f);
    EXPECT_EQ(type(selected_gradient_record(), 2), segment_curve);
    EXPECT_EQ(editor.selected_point, 2);
    EXPECT_EQ(segment_type_choice.index, 1);
}

TEST_F(GradientTest, SetFromTerrainAlongAnEvenSlopeLeavesOneLine)
{
    // The fixture's ground is a plane: one straight run from end to end.
    make(2, 4, 26, 4, {{0, 0}, {24, 0}}, {0, 0});
    set_gradient_from_terrain();
    const gradient* g = selected_gradient_record();
    const std::vector<profile_point> p = points(g);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(type(g, 0), segment_line);
    EXPECT_EQ(p[0].distance, 0.0f);
    EXPECT_EQ(p[1].distance, 24.0f);
    EXPECT_FLOAT_EQ(p[0].height, gentle_hill(1, 2));
    EXPECT_FLOAT_EQ(p[1].height, gentle_hill(13, 2));
    EXPECT_EQ(t->unsaved_changes, 7);
}

TEST_F(GradientTest, CopyGradientLaysTheSameProfileTenFeetAside)
{
    make(16, 16, 66, 16, {{0, 0}, {25, 4}, {50, 1}}, {0, 1, 0});
    copy_selected_gradient();
    ASSERT_EQ(editor.gradients.count, 2);
    EXPECT_EQ(editor.selected_gradient, 1);
    const gradient* copy = selected_gradient_record();
    EXPECT_FLOAT_EQ(copy->start_x, 16.0f);
    EXPECT_FLOAT_EQ(copy->start_z, 6.0f);
    EXPECT_FLOAT_EQ(copy->end_x, 66.0f);
    EXPECT_FLOAT_EQ(copy->end_z, 6.0f);
    ASSERT_EQ(points(copy).size(), 3u);
    EXPECT_EQ(points(copy)[1].height, 4.0f);
    EXPECT_EQ(type(copy, 1), segment_curve);
}

class EdinfoTest : public GradientTest {
protected:
    std::string home = make_temp_folder();
    std::string saved_home = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";

    void SetUp() override
    {
        GradientTest::SetUp();
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        free_search_roots();
        std::filesystem::create_directories(home + "/Velmoor/t");
        snprintf(track_folder, track_folder_bytes, "t");
    }
    void TearDown() override
    {
        track_folder[0] = 0;
        if (saved_home.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", saved_home.c_str(), 1);
        free_search_roots();
        std::filesystem::remove_all(home);
        GradientTest::TearDown();
    }
    std::string file() const { return read_whole_file(home + "/Velmoor/t/edinfo"); }
    void restart_with(const std::string& text)
    {
        editor_free();
        std::ofstream(home + "/Velmoor/t/edinfo", std::ios::binary) << text;
        editor_init(nullptr, t);
    }
};

TEST_F(EdinfoTest, WrittenReadAndWrittenAgainByteForByte)
{
    make(1.5f, 2.25f, 40, -3, {{0, 0}, {12.5f, 3.125f}, {40.1f, -1}}, {0, 1, 0});
    make(-7, 8, 9, 10, {{0, 1}, {5, 2}}, {1, 0});
    ASSERT_EQ(write_edinfo(), 1);
    const std::string first = file();
    EXPECT_EQ(first.substr(0, first.find('\n')), "add_gradient 1.500000 2.250000 40.000000 -3.000000");
    editor_free();
    editor_init(nullptr, t);
    ASSERT_EQ(editor.gradients.count, 2);
    EXPECT_EQ(editor.selected_gradient, 1);
    ASSERT_EQ(write_edinfo(), 1);
    EXPECT_EQ(file(), first);
}

TEST_F(EdinfoTest, LinesThatCannotBeTakenAreLeftOut)
{
    restart_with("add_point 0 1 2\n"
                 "add_gradientx 0 0 10 0\n"
                 "  add_gradient 0 0 10 0\n"
                 "add_point 0 0 1\n"
                 "add_point 1 nan 5\n"
                 "add_point 1 4\n"         // too few numbers
                 "add_point 7 10 2 extra\n"
                 "add_gradient 0 nan 1 1\n"
                 "add_point 0 20 3\n"      // after a refused gradient
                 "remove_all 1\n");
    ASSERT_EQ(editor.gradients.count, 1);
    const std::vector<profile_point> p = points(selected_gradient_record());
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].height, 1.0f);
    EXPECT_EQ(p[1].distance, 10.0f);
}

// Every point is appended in file order, wherever its distance lies, and
// its type byte stays as written; only 1 is a Curve.
TEST_F(EdinfoTest, PointsAreAppendedInFileOrderWithTheirTypeBytes)
{
    restart_with("add_gradient 0 0 30 0\n"
                 "add_point 0 0 1\n"
                 "add_point 1 20 5\n"
                 "add_point 7 10 2\n"      // before the previous point
                 "add_point 1 10 3\n"      // at the same distance
                 "add_point -255 30 0\n"); // wraps to 1 as a byte, but is no Curve
    const gradient* g = selected_gradient_record();
    ASSERT_NE(g, nullptr);
    const std::vector<profile_point> p = points(g);
    const float distances[] = {0, 20, 10, 10, 30};
    const int types[] = {0, 1, 7, 1, 0};
    ASSERT_EQ(p.size(), 5u);
    for (size_t i = 0; i < p.size(); i++) {
        EXPECT_EQ(p[i].distance, distances[i]) << i;
        EXPECT_EQ(type(g, (int32_t)i), types[i]) << i;
    }
    ASSERT_EQ(write_edinfo(), 1);
    EXPECT_NE(file().find("add_point 7 10.000000 2.000000\n"), std::string::npos) << file();
    // The profile stays finite between points out of order.
    for (float d = -5; d <= 35; d += 0.5f) EXPECT_TRUE(std::isfinite(profile_value(d))) << d;
}

} // namespace
