// A time trial on the stock practice field, the shortest stock course,
// ridden by a test driver: the out-lap from the restart gate and one flying
// lap leave "fastlap.qzdemo", and the next trial, once its out-lap ends,
// rides against a ghost that follows the lap the file holds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bike/rider_slot.h"
#include "race/demo_record.h"
#include "race/race_state.h"
#include "race/race_tic.h"
#include "tests/race/course_driver.h"
#include "tests/race/robot_race.h"

namespace {

const int second = 128;

std::array<float, 3> frame_position(const rider_slot* slot)
{
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    return {(float)p[0], (float)p[1], (float)p[2]};
}

float distance(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(StockTimeTrial, AFlyingLapLeavesTheGhostFileAndTheNextTrialRidesAgainstIt)
{
    robot_race r(stock_track::field::folder_name);
    const std::string ghost_file = std::string(stock_track::field::folder_name) + "/fastlap.qzdemo";
    course_driver driver{field_course()};

    // The first trial: no ghost file yet, and the out-lap is not recorded.
    ASSERT_TRUE(r.time_trial());
    rider_slot* player = race.riders[0];
    EXPECT_FALSE(demo_recording());
    driver.start_near(player);
    // The flying lap's path, tic by tic from the tic its recording began.
    std::vector<std::array<float, 3>> path;
    for (int t = 0; t < 90 * second && !std::filesystem::exists(r.home.root + ghost_file); t++) {
        driver.drive(player, race.current_tic);
        simulate_tic();
        if (demo_recording()) path.push_back(frame_position(player));
    }
    ASSERT_TRUE(std::filesystem::exists(r.home.root + ghost_file)) << "gates passed " << player->gates_passed;
    EXPECT_GT(race_status.last_own_lap, 10 * second);
    EXPECT_EQ(race_status.best_time_trial_lap, race_status.last_own_lap);
    const std::string header = r.home.read(ghost_file);
    EXPECT_EQ(header.rfind("QZ06 1 0 1000 ", 0), 0u);
    EXPECT_NE(header.find(std::string("\n") + stock_track::field::folder_name + "\n"), std::string::npos);

    // The next trial: when its out-lap ends the ghost of that lap appears
    // in slot 1 and rides the path the player rode.
    ASSERT_TRUE(r.time_trial());
    player = race.riders[0];
    EXPECT_EQ(race.riders[1], nullptr);
    driver.start_near(player);
    for (int t = 0; t < 30 * second && !race.riders[1]; t++) {
        driver.drive(player, race.current_tic);
        simulate_tic();
    }
    ASSERT_NE(race.riders[1], nullptr);
    EXPECT_EQ(race.slot_kinds[1], SLOT_FROM_HISTORY);
    EXPECT_FALSE(rider_is_solid(race.riders[1]));
    EXPECT_TRUE(demo_recording());
    // It takes its first frames from the file on the tic after the lap
    // check and shows them a tic later: k tics on, it is about path[k - 2].
    float worst = 0;
    std::array<float, 3> ghost_start = {};
    for (int k = 1; k <= 3 * second && k + 3 < (int)path.size(); k++) {
        driver.drive(player, race.current_tic);
        simulate_tic();
        if (k < 4) continue;
        // The ghost's frames are sampled every 4 tics: the nearest point of
        // the path a few tics either side.
        const std::array<float, 3> ghost = frame_position(race.riders[1]);
        if (k == 4) ghost_start = ghost;
        float nearest = 1e30f;
        for (int j = k - 4; j <= k + 3; j++) nearest = std::min(nearest, distance(ghost, path[j]));
        worst = std::max(worst, nearest);
    }
    EXPECT_LT(worst, 1.0f);
    EXPECT_GT(distance(frame_position(race.riders[1]), ghost_start), 30.0f); // it rode on
}

} // namespace
