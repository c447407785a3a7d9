// A whole race on the stock track under the race tic: one rider steered
// along the course toward the gates ahead, through every gate, two laps and
// the finish, with the results file written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bike/body_pose.h"
#include "bike/rider_controls.h"
#include "core/search_roots.h"
#include "race/race_state.h"
#include "race/race_tic.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "terrain/heightfield.h"
#include "terrain/terrain_inputs.h"
#include "tests/bike/driving_harness.h"
#include "tests/race/course_driver.h"
#include "tests/bike/ground_world.h"
#include "tests/terrain/stock_terrain.h"
#include "tests/support/subprocess.h"
#include "tools/stock_track.h"

namespace {

const int second = 128;

TEST(StockRide, ARiderPassesTheGatesCompletesTwoLapsAndFinishesWithResults)
{
    std::string home = make_temp_folder();
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    free_search_roots();

    stock_track::terrain_data data = stock_track::make_terrain();
    ground_world ground([&](int32_t c, int32_t r) { return stock_height_as_stored(data, c, r); }, stock_track::level,
                        stock_track::spacing);
    driving_harness harness(ground.t);

    std::string gates_path = home + "/timing_gates";
    FILE* file = fopen(gates_path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::string text = stock_track::timing_gates_text(data.line);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    read_timing_gates(gates_path.c_str());
    // The gate statues the reader made hold shapes that go with the harness:
    // later tests of this process must not find them in the statue list.
    struct statues_cleared {
        ~statues_cleared()
        {
            free_statues();
            clear_timing_gates();
            track_folder[0] = 0;
        }
    } clear_statues;
    ASSERT_TRUE(track_has_timing());
    ASSERT_EQ(race_status.start_gate_count, stock_track::start_positions);
    snprintf(track_folder, sizeof track_folder, "%s", stock_track::folder_name);

    race_status = race_state{};
    race_status.start_gate_count = stock_track::start_positions;
    race_status.local_slot = NO_LOCAL_SLOT;
    race_status.laps = 2;
    reset_race_clock();
    race.gate_drop_tic = second;

    // Behind the middle gate, as the grid places slot 0.
    const start_gate& gate = start_gates[stock_track::start_positions / 2];
    float x = gate.position[0] + std::sin(gate.heading) * 0.625f;
    float z = gate.position[2] + std::cos(gate.heading) * 0.625f;
    course_driver driver{stock_course(data.line)};
    driver.sample = stock_track::start_line_sample;
    rider_slot* slot = harness.add_rider("kx250f(2007)", 0, x, z, gate.heading);
    update_standings();

    int crashes = 0;
    const int limit = 600 * second;
    for (int t = 0; t < limit && !race_status.race_finished; t++) {
        driver.drive(slot, race.current_tic);
        simulate_tic();
        if (slot->crash_tics == 1) crashes++;
    }
    EXPECT_TRUE(race_status.race_finished) << "gates passed " << slot->gates_passed << " of "
                                           << track_course.laps.first_length + track_course.laps.normal_length;
    EXPECT_TRUE(slot->finished);
    EXPECT_EQ(rider_laps_completed(slot), 2);
    EXPECT_EQ(slot->gates_passed, track_course.laps.first_length + track_course.laps.normal_length);
    // A rider that wanders wide may miss the odd gate, never a lap's end.
    int made = 0;
    for (int c = 0; c < slot->gates_passed; c++) made += rider_gate_time(slot, c) > race.gate_drop_tic;
    EXPECT_GE(made, slot->gates_passed - 3);
    EXPECT_GT(rider_gate_time(slot, lap_end_crossing(1)), race.gate_drop_tic);
    EXPECT_GT(rider_gate_time(slot, lap_end_crossing(2)), rider_gate_time(slot, lap_end_crossing(1)));
    EXPECT_GT(rider_lap_time(slot, 2), 30.0f);
    std::string results = read_whole_file(home + "/Velmoor/results.txt");
    EXPECT_EQ(results.rfind("Time=0.00|Laps=2|Track=tracks/stock|Date=", 0), 0u) << results;
    EXPECT_NE(results.find("kx250f(2007)"), std::string::npos);
    printf("laps %.2f s and %.2f s, %d crashes\n", rider_lap_time(slot, 1), rider_lap_time(slot, 2), crashes);
}

} // namespace
