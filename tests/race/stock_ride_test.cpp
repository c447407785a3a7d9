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
#include "tests/bike/ground_world.h"
#include "tests/terrain/stock_terrain.h"
#include "tests/support/subprocess.h"
#include "tools/stock_track.h"

namespace {

const int second = 128;
// The driver's pace (ft/s), its pace over the rollers, how far ahead along
// the course it aims (ft), how much lean it asks per radian of heading error,
// the most lean it asks, and how hard it steers toward that lean.
const double pace = 25, rhythm_pace = 14, look_ahead = 50;
const double lean_gain = 0.6, most_lean = 0.45, steer_gain = 0.8;

// Steers toward the course ahead of the nearest centreline sample, at a
// steady pace: a fixed input cannot follow a closed course.
struct course_driver {
    const stock_track::centreline* line;
    int sample = 0;

    void drive(rider_slot* slot, int tic)
    {
        const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
        const int count = (int)line->at.size();
        // The nearest sample a little way around from the last one.
        int best = sample;
        double best_d = 1e30;
        for (int k = -10; k <= 40; k++) {
            int s = (sample + k + count) % count;
            double dx = line->at[s].x - p[0], dz = line->at[s].z - p[2];
            if (dx * dx + dz * dz < best_d) {
                best_d = dx * dx + dz * dz;
                best = s;
            }
        }
        sample = best;
        const stock_track::point& target = line->at[(sample + (int)look_ahead) % count];
        const dReal* r = dBodyGetRotation(slot->bodies[BODY_FRAME]);
        double fx = -r[2], fz = -r[10];
        double dx = target.x - p[0], dz = target.z - p[2];
        double lateral = -fz * dx + fx * dz, ahead = fx * dx + fz * dz;
        double error = std::atan2(lateral, ahead);
        rider_set_clutch(slot, 1);
        rider_set_auto_shift(slot, 1);
        rider_set_auto_dab(slot, 1);
        rider_set_auto_align(slot, 1);
        bool go = tic >= race.gate_drop_tic;
        // Gently over the rollers, steadily everywhere else.
        int ahead_segment = line->segment[(sample + 30) % count];
        double wanted = stock_track::role_of(ahead_segment) == stock_track::rhythm_section ? rhythm_pace : pace;
        rider_set_throttle(slot, go && rider_speed(slot) < wanted ? 1.0f : 0.1f);
        // Steering leans the bike into the turn: aim for a lean that grows
        // with the heading error and steer toward it.
        double lean = body_lean_angle(slot->bodies[BODY_FRAME]);
        double wanted_lean = std::clamp(-lean_gain * error, -most_lean, most_lean);
        rider_set_steering(slot, (float)std::clamp(steer_gain * (lean - wanted_lean), -0.3, 0.3));
    }
};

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
    course_driver driver{&data.line};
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
                                           << laps.first_length + laps.normal_length;
    EXPECT_TRUE(slot->finished);
    EXPECT_EQ(rider_laps_completed(slot), 2);
    EXPECT_EQ(slot->gates_passed, laps.first_length + laps.normal_length);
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
