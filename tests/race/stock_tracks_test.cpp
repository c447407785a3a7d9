// The generated track files: the stock track's title and cameras, the small
// practice field, and the order both list their starting positions in,
// written as the stock data holds them.
#include <gtest/gtest.h>

#include "race/race_state.h"
#include "race/track_cameras.h"
#include "tests/race/race_fixture.h"
#include "tests/race/track_home.h"
#include "tools/stock_lanes.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

TEST(StockTracks, BothAreListedAndTheFieldLoadsWithItsCourse)
{
    track_home h;
    namespace field = stock_track::field;
    const std::string f = std::string(field::folder_name) + "/";
    h.write(f + "desc", field::desc_text());
    h.write(f + "terrain.hf", field::heightfield_text());
    h.write(f + "tileinfo", field::tileinfo());
    h.write(f + "tilemap", field::tilemap_text());
    h.write(f + "timing_gates", field::timing_gates_text());
    h.write(std::string(stock_track::folder_name) + "/terrain.hf", "stands in for the stock field");
    h.write(std::string(stock_track::folder_name) + "/desc", stock_track::desc_text());

    ASSERT_EQ(h.scan(), 1);
    ASSERT_EQ(track_list.count, 2);
    EXPECT_STREQ(track_list.titles[0], "Meadow Motocross");
    EXPECT_STREQ(track_list.titles[1], "Practice Field");
    ASSERT_TRUE(h.choose(field::folder_name));
    h.reset();
    ASSERT_STREQ(track_folder, field::folder_name);
    EXPECT_EQ(track_terrain.n, field::n);
    ASSERT_TRUE(track_has_timing());
    EXPECT_EQ(track_course.laps.gate_count, 4);
    EXPECT_EQ(race_status.start_gate_count, 8);
    // The gates stand on the ground of the loop.
    for (int g = 0; g < 4; g++)
        EXPECT_NEAR(track_course.timing_gates[g].position[1],
                    field::height_at(track_course.timing_gates[g].position[0], track_course.timing_gates[g].position[2]), 1e-3);
}

TEST(StockTracks, TheStockCamerasCoverEveryGate)
{
    track_home h;
    h.write("tracks/stock/cameras", stock_track::cameras_text());
    read_track_cameras("tracks/stock", nullptr);
    stock_track::centreline line = stock_track::make_centreline();
    int gates = 0;
    for (double along = 0; along < line.at.size() - stock_track::checkpoint_spacing / 2;
         along += stock_track::checkpoint_spacing)
        gates++;
    ASSERT_EQ(track_cameras.count, (gates + 2) / 3);
    for (int g = 0; g < gates; g++) EXPECT_EQ(gate_camera_map[g], g / 3) << g;
    EXPECT_EQ(gate_camera_map[gates], -1);
    for (int c = 0; c < track_cameras.count; c++) {
        const track_camera* camera = track_camera_at(c);
        EXPECT_FLOAT_EQ(camera->position[1], 8);
        EXPECT_GE(camera->position[0], 0);
        EXPECT_LE(camera->position[0], stock_track::extent);
    }
    free_track_cameras();
}

// The stock track's checkpoints, as the game reads its timing gates file,
// stand on the course's centreline at the samples the generator chose for
// them, the finish line's first.
TEST(StockTracks, TheStockCheckpointsAreReadWhereTheyWereChosen)
{
    const stock_track::centreline line = stock_track::make_centreline();
    const std::vector<int> chosen = stock_track::checkpoint_samples(line);
    race_fixture f;
    f.course(stock_track::timing_gates_text(line));
    ASSERT_EQ(track_course.laps.gate_count, (int32_t)chosen.size());
    EXPECT_EQ(chosen[0], stock_track::finish_line_sample);
    for (size_t g = 0; g < chosen.size(); g++) {
        const stock_track::point& at = line.at[(size_t)chosen[g] % line.at.size()];
        EXPECT_NEAR(track_course.timing_gates[g].position[0], at.x, 0.01) << "checkpoint " << g;
        EXPECT_NEAR(track_course.timing_gates[g].position[2], at.z, 0.01) << "checkpoint " << g;
    }
}

// The grid fills the positions in the file's order. The first ones filled
// must be those the lines tool rides each lane from, one per lane, so that a
// small field has a rider on each lane's own line; the rest come from the
// middle outward, so that nobody crosses the others to reach a lane.
TEST(StockTracks, TheGridFillsTheLanesOwnPositionsFirstThenFromTheMiddleOut)
{
    namespace field = stock_track::field;
    const stock_track::centreline line = stock_track::make_centreline();
    const std::array<double, field::lanes> field_lanes = field::lane_offsets();
    const struct {
        std::string text;
        double half_width;         // of the course at the start
        std::vector<double> lanes; // in the lines tool's measure
        double row_middle;         // feet left of the course's middle
    } tracks[] = {
        {field::timing_gates_text(), field::loop_half_width, {field_lanes.begin(), field_lanes.end()},
         field::lanes_inside},
        {stock_track::timing_gates_text(line), stock_track::half_width(line, stock_track::start_line_sample),
         {std::begin(stock_lanes::offsets), std::end(stock_lanes::offsets)}, 0},
    };
    for (const auto& track : tracks) {
        race_fixture f;
        f.course(track.text); // read as the game reads it
        const int32_t n = race_status.start_gate_count;
        ASSERT_GT(n, (int32_t)track.lanes.size());
        // Feet to the left of the row's middle, from the positions'
        // heading: a bike faces (-sin h, -cos h), its left is (cos h, -sin h).
        double mx = 0, mz = 0;
        for (int32_t i = 0; i < n; i++) mx += start_gates[i].position[0], mz += start_gates[i].position[2];
        mx /= n, mz /= n;
        std::vector<double> left;
        for (int32_t i = 0; i < n; i++) {
            const start_gate& g = start_gates[i];
            left.push_back((g.position[0] - mx) * std::cos(g.heading) - (g.position[2] - mz) * std::sin(g.heading));
        }
        // Each lane's own position is the one nearest it, and no two lanes
        // share one.
        for (size_t lane = 0; lane < track.lanes.size(); lane++) {
            const double want = stock_lanes::aside(track.lanes[lane], track.half_width) - track.row_middle;
            double nearest = 1e30;
            for (double l : left) nearest = std::min(nearest, std::fabs(l - want));
            EXPECT_NEAR(std::fabs(left[lane] - want), nearest, 1e-3) << "lane " << lane;
            for (size_t other = 0; other < lane; other++) EXPECT_GT(std::fabs(left[lane] - left[other]), 1) << lane;
        }
        for (size_t i = track.lanes.size() + 1; i < left.size(); i++)
            EXPECT_LE(std::fabs(left[i - 1]), std::fabs(left[i]) + 1e-3) << "position " << i;
        for (size_t i = track.lanes.size() + 1; i < left.size(); i++) {
            if (std::fabs(std::fabs(left[i - 1]) - std::fabs(left[i])) < 1e-3) {
                EXPECT_LT(left[i - 1] * left[i], 0) << "one side then the other, position " << i;
            }
        }
    }
}
} // namespace
