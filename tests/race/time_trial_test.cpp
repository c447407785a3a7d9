// Time trials on small tracks: where a restart puts the bike (by distance,
// and lifted clear on a slope), which completed laps become the ghost file,
// the best lap taken from the ghost's lap, and the ghosts' bikes as the
// ghost file names them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "bike/bike_assembly.h"
#include "bike/bike_info.h"
#include "bike/engine_sound.h"
#include "bike/ground_contacts.h"
#include "bike/rider_slot.h"
#include "bike/state_history.h"
#include "platform/sound.h"
#include "race/demo_playback.h"
#include "race/demo_record.h"
#include "race/race_grid.h"
#include "race/rider_timing.h"
#include "race/time_trial.h"
#include "race/timing_gates.h"
#include "tests/bike/driving_harness.h"
#include "tests/race/demo_bytes.h"
#include "tests/race/track_home.h"

namespace {

// Height elements of a terrain of level 1 (5 x 5) from 0 to `top` ft, each
// made by `value` (0..65535) of its column and row.
template <typename F>
std::string terrain_text(int top, F value)
{
    std::string hf = "1 16.0 0 " + std::to_string(top) + "\n:";
    for (int row = 0; row < 5; row++)
        for (int column = 0; column < 5; column++) {
            const int v = value(column, row);
            hf += (char)(v & 0xff);
            hf += (char)(v >> 8);
        }
    return hf;
}

struct trial_track {
    track_home home;
    dWorldID world = nullptr;

    // "tracks/a": flat, three gates, both laps 0 1 2 (F = N = 3).
    trial_track()
    {
        home.small_track("tracks/a");
        static bool initialised = dInitODE2(0) != 0;
        (void)initialised;
        world = dWorldCreate();
        dWorldSetGravity(world, 0, -32, 0);
        driving_harness::add_stock_shapes();
        race.world = world;
        race.contact_group = dJointGroupCreate(0);
    }
    ~trial_track()
    {
        finish_demo_recording();
        forget_demo_playback();
        clear_state_histories();
        for (int32_t k = 0; k < RIDER_SLOTS; k++) {
            if (engine_sounds[k].engine_voice) sound_free(engine_sounds[k].engine_voice);
            engine_sounds[k].engine_voice = nullptr;
            if (race.riders[k]) free_rider(race.riders[k]);
            race.riders[k] = nullptr;
        }
        dJointGroupDestroy(race.contact_group);
        race.contact_group = nullptr;
        dWorldDestroy(world);
        race.world = nullptr;
        free_shapes();
    }
    trial_track(const trial_track&) = delete;
    trial_track& operator=(const trial_track&) = delete;

    // A time trial (no grid) on the folder.
    bool start(const std::string& folder = "tracks/a")
    {
        if (home.scan() < 1 || !home.choose(folder)) return false;
        race.tic_length = 1.0 / 128;
        reset_and_load_track(nullptr, 0, 0, 0, 1000, 0);
        return track_folder[0] != 0 && race.riders[0] != nullptr;
    }

    bool has(const std::string& name) const { return std::filesystem::exists(home.root + name); }

    // A ghost rider in slot 1 that has passed `gates` gates.
    static rider_slot* ghost_with_gates(int32_t gates)
    {
        rider_slot* ghost = create_rider("rm125", 1, 0, "7", nullptr, nullptr, nullptr, nullptr);
        race.riders[1] = ghost;
        race.slot_kinds[1] = SLOT_FROM_HISTORY;
        rider_truncate_timing(ghost, 0);
        ghost->gates_passed = gates;
        return ghost;
    }
};

const float* bike_forward(const rider_slot* slot, float out[3])
{
    const dReal* r = dBodyGetRotation(slot->bodies[BODY_FRAME]);
    out[0] = -(float)r[2];
    out[1] = -(float)r[6];
    out[2] = -(float)r[10];
    return out;
}

float horizontal_distance(const rider_slot* slot, const timing_gate& gate)
{
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    return std::hypot((float)p[0] - gate.position[0], (float)p[2] - gate.position[2]);
}

TEST(TimeTrial, ALoadPutsTheBikeAtTheGateBeforeTheFinishAndRestartsGoFurtherBack)
{
    trial_track f;
    ASSERT_TRUE(f.start());
    ASSERT_EQ(track_course.laps.first_length, 3);
    ASSERT_EQ(track_course.laps.normal_length, 3);
    rider_slot* player = race.riders[0];
    EXPECT_EQ(race_status.time_trial, 1);
    EXPECT_EQ(race_status.restart_distance, 3); // the load restarted at 2
    // The frame stands a few feet from the point the bike is put on.
    EXPECT_LT(horizontal_distance(player, track_course.timing_gates[1]), 5.0f);
    EXPECT_EQ(player->gates_passed, 2); // the next crossing is the finish line

    // Distance r: r - 1 gates before the finish gate (gate 2), the first
    // normal-lap gate beyond the lap's length.
    struct restart_case {
        int32_t distance;
        int gate;
    };
    for (const restart_case& c : {restart_case{1, 2}, {2, 1}, {3, 0}, {5, 0}, {40, 0}}) {
        SCOPED_TRACE(c.distance);
        player->gates_passed = 5;
        race_status.last_own_lap = 123;
        restart_time_trial(c.distance);
        const timing_gate& gate = track_course.timing_gates[c.gate];
        EXPECT_LT(horizontal_distance(player, gate), 5.0f);
        for (int g = 0; g < 3; g++)
            if (g != c.gate) {
                EXPECT_GT(horizontal_distance(player, track_course.timing_gates[g]), 15.0f) << g;
            }
        float forward[3];
        bike_forward(player, forward);
        EXPECT_GT(forward[0] * gate.direction[0] + forward[2] * gate.direction[2], 0.99f);
        EXPECT_EQ(player->gates_passed, 2);
        EXPECT_EQ(race_status.last_own_lap, 0);
    }
}

TEST(TimeTrial, ARestartOnASlopeLiftsTheBikeInQuarterFeetUntilItClearsTheGround)
{
    trial_track f;
    // A ramp rising 10 ft per 16 ft column along +X; the gates run up +Z
    // across it, so the bike stands side on to the slope.
    f.home.write("tracks/slope/terrain.hf", terrain_text(40, [](int column, int) { return column * 16383; }));
    f.home.write("tracks/slope/tileinfo", "name Dirt\naddtile\n");
    f.home.write("tracks/slope/tilemap", std::string(4, '\0'));
    f.home.write("tracks/slope/timing_gates", "checkpoints:\n10 [24 15 10] [0 0 1]\n10 [24 15 30] [0 0 1]\n"
                                              "10 [40 25 50] [1 0 0]\nfirstlap: 0 1 2\nnormallap: 0 1 2\n");
    ASSERT_TRUE(f.start("tracks/slope"));
    rider_slot* player = race.riders[0];

    // Where the bike's frame stands when set at the stored height of the
    // element under the gate (column 1, row 1: 10 ft).
    const dReal* p = dBodyGetPosition(player->bodies[BODY_FRAME]);
    const float lifted_y = (float)p[1];
    reset_rider(player);
    rotate_rider(player, 0, 1, 0, std::atan2(0.0f, -1.0f));
    translate_rider(player, 24, track_terrain.heights[1 * track_terrain.n + 1], 30);
    const float base_y = (float)dBodyGetPosition(player->bodies[BODY_FRAME])[1];
    EXPECT_TRUE(rider_ground_contacts(player));

    const float steps = (lifted_y - base_y) / 0.25f;
    EXPECT_GE(steps, 1.0f);
    EXPECT_NEAR(steps, std::round(steps), 1e-3f);

    // Clear where the restart left it, touching one step lower.
    restart_time_trial(2);
    EXPECT_NEAR((float)dBodyGetPosition(player->bodies[BODY_FRAME])[1], lifted_y, 1e-4f);
    EXPECT_FALSE(rider_ground_contacts(player));
    translate_rider(player, 0, -0.25f, 0);
    EXPECT_TRUE(rider_ground_contacts(player));
    dJointGroupEmpty(race.contact_group);
}

TEST(TimeTrial, ACompletedLapBecomesTheGhostWhenThereIsNoneOrWhenThePlayerEndedItAheadOfTheGhost)
{
    struct promotion_case {
        const char* what;
        bool had_fast_lap;
        bool timed;
        int32_t ghost_gates; // -1: no ghost
        bool promoted;
    };
    const promotion_case cases[] = {
        {"no ghost file, lap not timed", false, false, -1, true},
        {"no ghost file, timed lap", false, true, -1, true},
        {"ghost file but no ghost rider", true, true, -1, true},
        {"ghost behind the player", true, true, 5, true},
        {"ghost level with the player", true, true, 6, false},
        {"ghost ahead of the player", true, true, 7, false},
        {"lap not timed", true, false, -1, false},
    };
    for (const promotion_case& c : cases) {
        SCOPED_TRACE(c.what);
        trial_track f;
        ASSERT_TRUE(f.start());
        const std::string old_ghost = "not a demo\n";
        if (c.had_fast_lap) f.home.write("tracks/a/fastlap.qzdemo", old_ghost);
        start_demo_recording();
        ASSERT_TRUE(demo_recording());

        rider_slot* player = race.riders[0];
        const int32_t laps_before = rider_laps_completed(player);
        int32_t ghost_laps = 0;
        if (c.ghost_gates >= 0) ghost_laps = rider_laps_completed(trial_track::ghost_with_gates(c.ghost_gates));
        // The lap from the finish line (crossing 2) back to it (crossing 5).
        const int32_t start = race.current_tic;
        rider_record_gate_time(player, 2, start);
        if (c.timed) {
            rider_record_gate_time(player, 3, start + 300);
            rider_record_gate_time(player, 4, start + 600);
        }
        rider_record_gate_time(player, 5, start + 900);
        player->gates_passed = 6;

        time_trial_lap_checks(laps_before, ghost_laps);

        ASSERT_TRUE(f.has("tracks/a/lastlap.qzdemo"));
        const std::string last_lap = f.home.read("tracks/a/lastlap.qzdemo");
        EXPECT_EQ(f.home.read("tracks/a/fastlap.qzdemo"), c.promoted ? last_lap : old_ghost);
        EXPECT_EQ(race_status.last_own_lap, c.timed ? 900 : 0);
        EXPECT_EQ(race_status.best_time_trial_lap, c.timed ? 900 : 0);
        // A new lap is being recorded, the player's next crossing is the
        // finish line, and the ghost is the promoted lap's rider.
        EXPECT_TRUE(demo_recording());
        EXPECT_EQ(player->gates_passed, 2);
        if (c.promoted) {
            ASSERT_NE(race.riders[1], nullptr);
            EXPECT_EQ(race.slot_kinds[1], SLOT_FROM_HISTORY);
            EXPECT_FALSE(rider_is_solid(race.riders[1]));
            EXPECT_STREQ(rider_get_bike_info(race.riders[1])->name, rider_get_bike_info(player)->name);
        } else {
            EXPECT_EQ(race.riders[1], nullptr);
        }
        EXPECT_EQ(race.riders[2], nullptr);
    }
}

TEST(TimeTrial, TheBestLapTakesTheGhostsTimedLapWhenItIsFaster)
{
    struct best_case {
        int32_t best_before;
        bool timed;
        int32_t best_after;
    };
    trial_track f;
    ASSERT_TRUE(f.start());
    for (const best_case& c : {best_case{0, true, 700}, {800, true, 700}, {600, true, 600}, {0, false, 0}}) {
        SCOPED_TRACE(c.best_before);
        rider_slot* ghost = trial_track::ghost_with_gates(2);
        const int32_t ghost_laps = rider_laps_completed(ghost);
        rider_record_gate_time(ghost, 2, 1000);
        if (c.timed) {
            rider_record_gate_time(ghost, 3, 1200);
            rider_record_gate_time(ghost, 4, 1400);
        }
        rider_record_gate_time(ghost, 5, 1700);
        ghost->gates_passed = 6;
        race_status.best_time_trial_lap = c.best_before;
        const int32_t player_laps = rider_laps_completed(race.riders[0]);

        time_trial_lap_checks(player_laps, ghost_laps);
        EXPECT_EQ(race_status.best_time_trial_lap, c.best_after);
        // The ghost's lap alone changes nothing else.
        EXPECT_EQ(race.riders[1], ghost);
        free_rider(ghost);
        race.riders[1] = nullptr;
    }
}

TEST(TimeTrial, GhostsOfOlderBikeNamesRideTheCurrentModels)
{
    struct alias_case {
        const char* recorded;
        const char* ridden;
    };
    const alias_case cases[] = {
        {"crf250", "crf250(2008)"}, {"kx250f", "kx250f(2008)"}, {"rmz250", "rmz250(2008)"},
        {"yz250f", "yz250f(2008)"}, {"rm125", "rm125"},          {"kx250f(2007)", "kx250f(2007)"},
    };
    for (const alias_case& c : cases) {
        SCOPED_TRACE(c.recorded);
        trial_track f;
        ASSERT_TRUE(f.start());
        f.home.write("tracks/a/fastlap.qzdemo",
                     std::string("QZ06 2 0 1000 1800\ntracks/a\n") + c.recorded + "||||\n12\nAnn\n\n" +
                         "rm125||||\n7\nBob\n\n");
        rider_slot* player = race.riders[0];
        const int32_t laps_before = rider_laps_completed(player);
        rider_record_gate_time(player, 2, race.current_tic);
        player->gates_passed = 3;
        time_trial_lap_checks(laps_before, 0);

        ASSERT_NE(race.riders[1], nullptr);
        EXPECT_STREQ(rider_get_bike_info(race.riders[1])->name, c.ridden);
        EXPECT_STREQ(race.riders[1]->number, "12");
        EXPECT_EQ(race.riders[1]->gates_passed, 2);
        ASSERT_NE(race.riders[2], nullptr);
        EXPECT_STREQ(rider_get_bike_info(race.riders[2])->name, "rm125");
        EXPECT_EQ(race.riders[3], nullptr);

        // A restart drops the ghosts until the next lap ends.
        restart_time_trial(2);
        EXPECT_EQ(race.riders[1], nullptr);
        EXPECT_EQ(race.riders[2], nullptr);
        EXPECT_EQ(demo_rider_count(), 0);
        EXPECT_FALSE(demo_recording());
    }
}

TEST(TimeTrial, ARebuiltGhostTakesOnlyTheFramesOfTheNewLap)
{
    trial_track f;
    ASSERT_TRUE(f.start());
    demo_bytes file("QZ06 1 0 1000 1800\ntracks/a\nrm125||||\n12\nAnn\n\n");
    for (int32_t t = 100; t <= 400; t += 4) file.states(t, 1);
    f.home.write("tracks/a/fastlap.qzdemo", file.bytes);
    // What the ghost before it left in slot 1: frames read ahead of the
    // clock, from a place later in its lap.
    uint8_t stale[RIDER_FRAME_BYTES];
    memset(stale, 0xEE, sizeof stale);
    for (int k = 1; k <= 16; k++) add_state_to_history(1, stale, race.current_tic + 4 * k);

    rider_slot* player = race.riders[0];
    const int32_t laps_before = rider_laps_completed(player);
    rider_record_gate_time(player, 2, race.current_tic);
    player->gates_passed = 3;
    time_trial_lap_checks(laps_before, 0);
    ASSERT_NE(race.riders[1], nullptr);
    read_demo_tic();

    const state_history& h = state_histories[1];
    int frames = 0;
    for (int i = 0; i < HISTORY_ENTRIES; i++) {
        if (h.tics[i] < 0) continue;
        frames++;
        EXPECT_NE(h.frames[i][0], 0xEE) << "tic " << h.tics[i];
    }
    EXPECT_GT(frames, 8);
}

} // namespace
