// --warp starts the next race as soon as the leader of the running standings
// has ridden the race's own lap count, whether or not the race has finished.
// The program runs the field in a forked child; its tic hook holds the
// standings before the gate drop: the leader one lap done, other riders
// still on the course, first in a race of 2 laps (no restart may follow),
// then in a race of 1 lap (the next frame must start a new race).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bike/race_shared.h"
#include "frontend/main_loop.h"
#include "frontend/program.h"
#include "race/race_state.h"
#include "race/standings.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"
#include "tests/frontend/program_run.h"

namespace {

// The first race's tic from which the hook holds a 1-lap race.
const int32_t one_lap_from_tic = 400;

struct warp_watch {
    int32_t last_tic = -1;
    int32_t restart_after_tic = -1; // the first race's last tic seen
    int32_t lap_lengths_ok = 0;
    int32_t no_leader_slot = 0;
};
warp_watch watch;

void hold_the_lap_state(double)
{
    if (!track_folder[0])
        return;
    if (watch.last_tic >= 0 && race.current_tic < watch.last_tic) {
        watch.restart_after_tic = watch.last_tic;
        quit_requested = 1;
        return;
    }
    watch.last_tic = race.current_tic;
    if (watch.restart_after_tic >= 0)
        return;
    // Past the gate drop the riders' own crossings would rewrite the table.
    if (race.current_tic >= race.gate_drop_tic - 1) {
        quit_requested = 1;
        return;
    }
    int32_t slot = 0;
    while (slot < RIDER_SLOTS && !race.riders[slot]) slot++;
    if (slot == RIDER_SLOTS) {
        watch.no_leader_slot = 1;
        return;
    }
    watch.lap_lengths_ok = race.first_lap_length > 0 && race.normal_lap_length > 0;
    race_status.laps = race.current_tic < one_lap_from_tic ? 2 : 1;
    race_status.race_finished = 0;
    standings_count = 1;
    standings[0] = standings_entry{slot, race.first_lap_length, race.current_tic};
}

} // namespace

TEST(WarpRestart, TheLeaderReachingTheRacesLapsStartsTheNextRace)
{
    program_run run;
    const std::string report = run.home + "/warp.txt";
    run.start_here([&] {
        loop_tic_hook = hold_the_lap_state;
        std::vector<std::string> storage = {"velmoor", "--nosound", "--warp", "--width", "160",
                                            "--height", "120", "--track", "tracks/field"};
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        const int code = program_main((int)storage.size(), argv.data());
        FILE* out = fopen(report.c_str(), "w");
        fprintf(out, "%d %d %d\n", watch.restart_after_tic, watch.lap_lengths_ok, watch.no_leader_slot);
        fclose(out);
        return code;
    });
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 120.0)) << run.log() << run.err();
    EXPECT_EQ(run.exit_code, 0) << run.err();
    std::ifstream in(report);
    int32_t restart_after_tic = -2, lap_lengths_ok = 0, no_leader_slot = 1;
    in >> restart_after_tic >> lap_lengths_ok >> no_leader_slot;
    ASSERT_TRUE(lap_lengths_ok) << run.log();
    ASSERT_FALSE(no_leader_slot) << run.log();
    // Not while the race asked for 2 laps; within the first warp frame (100
    // tics) once it asks for 1.
    EXPECT_GE(restart_after_tic, one_lap_from_tic) << run.log();
    EXPECT_LT(restart_after_tic, one_lap_from_tic + 100) << run.log();
}
