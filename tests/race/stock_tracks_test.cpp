// The generated track files: the stock track's title and cameras, and the
// small practice field, written as the stock data holds them.
#include <gtest/gtest.h>

#include "race/track_cameras.h"
#include "tests/race/track_home.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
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

// The x-z places of a "timing_gates" text's starting positions, in order.
std::vector<std::pair<double, double>> starting_places(const std::string& text)
{
    std::vector<std::pair<double, double>> places;
    std::istringstream in(text);
    std::string row;
    std::getline(in, row);
    while (std::getline(in, row) && row != "checkpoints:") {
        double x, y, z, heading;
        if (std::sscanf(row.c_str(), "[%lf %lf %lf] %lf", &x, &y, &z, &heading) == 4) places.emplace_back(x, z);
    }
    return places;
}

// The grid fills the positions in the file's order. Whatever the number of
// riders, those it fills must stand together in the middle of the row, or
// the riders from one end cross the others to reach the course.
TEST(StockTracks, ASmallFieldStandsInTheMiddleOfTheRow)
{
    const std::string texts[] = {stock_track::field::timing_gates_text(),
                                 stock_track::timing_gates_text(stock_track::make_centreline())};
    for (const std::string& text : texts) {
        const auto places = starting_places(text);
        ASSERT_GE(places.size(), 4u);
        // Across the row: along the line through its two outermost places.
        double ux = 0, uz = 0, far = -1;
        for (size_t i = 0; i < places.size(); i++)
            for (size_t j = 0; j < places.size(); j++) {
                const double dx = places[j].first - places[i].first, dz = places[j].second - places[i].second;
                if (dx * dx + dz * dz > far) far = dx * dx + dz * dz, ux = dx, uz = dz;
            }
        const double length = std::sqrt(far);
        std::vector<double> at; // feet across the row
        for (const auto& p : places) at.push_back((p.first * ux + p.second * uz) / length);
        const double middle = (*std::min_element(at.begin(), at.end()) + *std::max_element(at.begin(), at.end())) / 2;
        std::vector<double> off;
        for (double a : at) off.push_back(std::fabs(a - middle));
        std::vector<double> sorted = off;
        std::sort(sorted.begin(), sorted.end());
        // The first k places filled are the k nearest the middle (for every
        // even k: an odd one has two equally good choices).
        for (size_t k = 2; k <= off.size(); k += 2) {
            std::vector<double> first(off.begin(), off.begin() + (long)k);
            std::sort(first.begin(), first.end());
            for (size_t i = 0; i < k; i++) EXPECT_NEAR(first[i], sorted[i], 1e-6) << "the first " << k << " places";
        }
    }
}

} // namespace
