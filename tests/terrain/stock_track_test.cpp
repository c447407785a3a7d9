#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "terrain/height_queries.h"
#include "tests/terrain/terrain_fixture.h"
#include "tools/stock_track.h"

namespace {

class StockTrack : public ::testing::Test {
protected:
    static std::unique_ptr<stock_track::terrain_data> data;
    static std::unique_ptr<test_terrain> field;

    static void SetUpTestSuite()
    {
        data = std::make_unique<stock_track::terrain_data>(stock_track::make_terrain());
        const stock_track::terrain_data* d = data.get();
        // The field as the loader will hold it: samples converted back.
        field = std::make_unique<test_terrain>(stock_track::level, stock_track::spacing, [d](int32_t c, int32_t r) {
            uint16_t s = stock_track::height_sample(d->heights[(size_t)r * stock_track::n + c], d->min_height,
                                                    d->max_height);
            return sample_to_height(s, d->min_height, d->max_height);
        });
    }
    static void TearDownTestSuite()
    {
        field.reset();
        data.reset();
    }

    // The height on the centreline `u` feet into the first segment of a role.
    // Across the course by `lateral` feet; by default the height above the
    // course's grade there, which the jumps are built on.
    static float course_height(stock_track::segment_role role, double u, double lateral = 0.0, bool above_grade = true)
    {
        const stock_track::centreline& line = data->line;
        int k = (int)(line.segment_start[first_segment(role)] + u);
        float h = lane_height(k, lateral);
        return above_grade ? h - (float)line.grade[k] : h;
    }

    // The first segment of the course that has this role.
    static int first_segment(stock_track::segment_role role)
    {
        int segment = 0;
        while (stock_track::role_of(segment) != role) segment++;
        return segment;
    }

    // The ground `lateral` feet across the course at centreline sample `k`
    // (taken round the lap).
    static float lane_height(int k, double lateral)
    {
        const stock_track::centreline& line = data->line;
        const size_t at = (size_t)k % line.at.size();
        const stock_track::point& c = line.at[at];
        const stock_track::point& t = line.tangent[at];
        return terrain_height(field->t, (float)(c.x - t.z * lateral), (float)(c.z + t.x * lateral));
    }
};

std::unique_ptr<stock_track::terrain_data> StockTrack::data;
std::unique_ptr<test_terrain> StockTrack::field;

TEST_F(StockTrack, RealisticInputs)
{
    EXPECT_EQ(field->t->n, 1025);
    EXPECT_EQ(field->t->spacing, 1.0f);
    EXPECT_GT(data->max_height - data->min_height, 15.0f);
    EXPECT_LT(data->max_height - data->min_height, 60.0f);
    // A lap of about a mile.
    EXPECT_GT(data->line.at.size(), 3500u);
    EXPECT_LT(data->line.at.size(), 6000u);
}

TEST_F(StockTrack, StartStraightIsFlatAcrossTheGate)
{
    using namespace stock_track;
    float centre = course_height(start_straight, 20, 0.0, false);
    for (double lateral : {-22.0, -10.0, 10.0, 22.0})
        EXPECT_NEAR(course_height(start_straight, 20, lateral, false), centre, 0.3);
    // The course is groomed into its meadow.
    EXPECT_LT(centre, course_height(start_straight, 20, 45.0, false) + 0.5);
}

TEST_F(StockTrack, JumpsRiseAboveTheirApproach)
{
    using namespace stock_track;
    EXPECT_NEAR(course_height(tabletops, 44), 0.0f, 0.2f);  // the approach
    EXPECT_NEAR(course_height(tabletops, 90), 7.0f, 0.2f);  // first deck
    EXPECT_NEAR(course_height(tabletops, 214), 5.0f, 0.2f); // second deck
    EXPECT_NEAR(course_height(tabletops, 183), 0.0f, 0.2f); // between them
    EXPECT_NEAR(course_height(step_up, 54), 5.0f, 0.2f);    // the lip
    EXPECT_NEAR(course_height(step_up, 62), 1.0f, 0.2f);    // the gap
    EXPECT_NEAR(course_height(step_up, 100), 9.0f, 0.2f);   // the higher deck
    // Rhythm: rollers of about 2 ft every 36 ft.
    float crest = course_height(rhythm_section, 38), trough = course_height(rhythm_section, 56);
    EXPECT_NEAR(crest - trough, 2.0f, 0.6f);
}

// A bike must be upright and rolling straight when it leaves a face: one
// still standing up from a turn rolls on in the air and lands leaning.
TEST_F(StockTrack, JumpFacesRiseOnAStraight)
{
    using namespace stock_track;
    const centreline& line = data->line;
    for (segment_role role : {tabletops, step_up}) {
        const int segment = first_segment(role);
        int face = (int)line.segment_start[segment];
        while (feature_height(line, face, 0.0) < 0.05) face++;
        for (int k = face - 30; k < face; k++)
            EXPECT_LT(std::fabs(line.curvature[k]), 1.0 / 2000) << "radius under 2000 ft " << face - k
                                                                 << " ft before the face of segment " << segment;
    }
}

TEST_F(StockTrack, TurnsAreBermedOnTheOutside)
{
    using namespace stock_track;
    const centreline& line = data->line;
    int banked = 0;
    for (size_t k = 0; k < line.at.size(); k += 5) {
        if (turn_bank(line.curvature[k]) < 0.9) continue;
        double outside = line.curvature[k] > 0 ? -1.0 : 1.0;
        EXPECT_GT(lane_height((int)k, outside * 12.0) - lane_height((int)k, -outside * 12.0), 2.5) << k;
        banked++;
    }
    EXPECT_GT(banked, 20);
}

// Where a turn straightens its berm must not end with it: a lane off the
// centreline that falls away steeply throws a fast bike off the ground.
// Checked a bike length at a time along the stretches without jumps or
// rollers, across the lap's seam too, on both sides of the outer lanes.
TEST_F(StockTrack, BermsRunOutGently)
{
    using namespace stock_track;
    const centreline& line = data->line;
    const int count = (int)line.at.size();
    auto plain = [&](int k) {
        segment_role role = role_of(line.segment[k % count]);
        return role != rhythm_section && role != tabletops && role != step_up;
    };
    double worst = 0;
    int worst_k = -1;
    for (int k = 0; k < count; k++) {
        if (!plain(k) || !plain(k + 10)) continue;
        for (double lateral : {-12.0, 12.0}) {
            double drop = lane_height(k, lateral) - lane_height(k + 10, lateral);
            if (drop > worst) worst = drop, worst_k = k;
        }
    }
    EXPECT_LT(worst, 1.5) << "ft in 10 ft at sample " << worst_k;
}

// Every checkpoint starts a segment of the robots' lines, and a robot that
// takes the next line in another lane blends across to it over the last 90
// ft before the gate: a checkpoint in a turn's exit had robots cross in
// front of the rider beside them while still leaned over. The checkpoints
// the generator chooses (the timing gates file lists them; the race tests
// read it) stand on straighter run-ins than their places every 150 ft (the
// heading turned there, measured from the centreline's points), never on a
// jump or a roller nor just before one, and far enough apart for a line of
// several points each.
TEST_F(StockTrack, CheckpointsStandOffTheTurnsExitsAndTheJumps)
{
    using namespace stock_track;
    const centreline& line = data->line;
    const int count = (int)line.at.size();
    std::vector<int> checkpoints = checkpoint_samples(line);
    for (int& k : checkpoints) k %= count;
    ASSERT_EQ(checkpoints.size(), 26u);
    EXPECT_EQ(checkpoints[0], finish_line_sample);

    auto point_at = [&](int k) { return line.at[(size_t)((k % count + count) % count)]; };
    // The heading turned over the 90 ft before sample k, 10 ft at a time.
    auto turned = [&](int k) {
        double sum = 0;
        for (int d = 90; d >= 20; d -= 10) {
            const point a = point_at(k - d), b = point_at(k - d + 10), c = point_at(k - d + 20);
            double turn = std::atan2(c.z - b.z, c.x - b.x) - std::atan2(b.z - a.z, b.x - a.x);
            turn = std::remainder(turn, 2 * pi);
            sum += std::fabs(turn);
        }
        return sum * 180 / pi;
    };
    double placed = 0, every_150 = 0;
    for (size_t g = 0; g < checkpoints.size(); g++) {
        const int k = checkpoints[g], place = (finish_line_sample + 150 * (int)g) % count;
        EXPECT_LE(turned(k), turned(place) + 0.5) << "checkpoint " << g;
        placed += turned(k);
        every_150 += turned(place);
        const int gap = ((checkpoints[(g + 1) % checkpoints.size()] - k) % count + count) % count;
        EXPECT_GE(gap, 100) << "checkpoint " << g;
        // A shifted checkpoint stands on graded ground, as does the 20 ft
        // past it.
        if (k == place) continue;
        for (int d = 0; d <= 20; d += 5)
            EXPECT_NEAR(lane_height(k + d, 0.0), line.grade[(size_t)((k + d) % count)], 0.3)
                << "checkpoint " << g << " + " << d << " ft";
    }
    EXPECT_LT(placed, 0.75 * every_150);
}

TEST_F(StockTrack, TileKindsFollowTheCourse)
{
    int count[3] = {};
    for (uint8_t kind : data->tile_map) {
        ASSERT_LT(kind, 3);
        count[kind]++;
    }
    for (int k = 0; k < 3; k++) EXPECT_GT(count[k], 1000) << k;
    EXPECT_GT(count[stock_track::grass], count[stock_track::dirt]);
    int shadowed = 0;
    for (uint8_t s : data->shadow) shadowed += s > 0;
    EXPECT_GT(shadowed, 100) << shadowed;
    EXPECT_LT(shadowed, (int)data->shadow.size() / 4) << shadowed;
}

} // namespace
