// Robots racing the stock tracks on their stock lines, headless, with the
// race's fixed seed: they leave the gate, ride every lap, and finish.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bike/body_pose.h"
#include "race/auto_pilot.h"
#include "tests/race/robot_race.h"

namespace {

TEST(RobotRaces, DevelopmentProbe)
{
    const char* track = getenv("PROBE_TRACK") ? getenv("PROBE_TRACK") : "tracks/field";
    const int skill = getenv("PROBE_SKILL") ? atoi(getenv("PROBE_SKILL")) : 2;
    const int laps = getenv("PROBE_LAPS") ? atoi(getenv("PROBE_LAPS")) : 3;
    const int robots = getenv("PROBE_ROBOTS") ? atoi(getenv("PROBE_ROBOTS")) : 5;
    robot_race r;
    ASSERT_TRUE(r.start(track, robots, laps, skill));
    clock_t c0 = clock();
    r.run(400);
    printf("wall %.1f s for %.1f s race\n", (double)(clock() - c0) / CLOCKS_PER_SEC, race.current_tic / 128.0);
    for (int32_t k = 0; k < robots; k++) {
        rider_slot* slot = race.riders[k];
        printf("k=%d gates=%d laps=%d fin=%d crashes=%d", k, slot->gates_passed, rider_laps_completed(slot),
               slot->finished, slot->crash_count);
        for (int l = 1; l <= rider_laps_completed(slot); l++) printf(" %.1f", rider_lap_time(slot, l));
        int missing = 0;
        for (int c = 0; c < slot->gates_passed; c++) missing += rider_gate_time(slot, c) < 0;
        printf(" missing=%d\n", missing);
    }
}

} // namespace
