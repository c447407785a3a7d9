// A race recorded by the track reset and the race tic, then played back by
// the same: the replayed riders, re-encoded at every sampled tic, give back
// the recorded frames within one step of each field, and a seek back lands
// on them again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "bike/bike_assembly.h"
#include "bike/engine_sound.h"
#include "bike/rider_controls.h"
#include "bike/state_history.h"
#include "platform/sound.h"
#include "race/demo_file.h"
#include "race/demo_playback.h"
#include "race/demo_record.h"
#include "race/race_grid.h"
#include "race/race_tic.h"
#include "race/rider_history.h"
#include "tests/bike/driving_harness.h"
#include "tests/race/track_home.h"

namespace {

struct demo_race {
    track_home home;
    dWorldID world = nullptr;

    demo_race()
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
    ~demo_race()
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
    demo_race(const demo_race&) = delete;
    demo_race& operator=(const demo_race&) = delete;

    bool reset(const int32_t* grid, int play, int record, int32_t laps)
    {
        if (home.scan() != 1 || !home.choose("tracks/a")) return false;
        race.tic_length = 1.0 / 128;
        reset_and_load_track(grid, play, record, 0, laps, 0);
        return track_folder[0] != 0;
    }
};

using frame = std::array<uint8_t, RIDER_FRAME_BYTES>;

// The largest step between two frames over the fields of their layout
// (the wheel angles taken round their circle); the state byte must match.
int field_distance(const frame& a, const frame& b)
{
    int worst = 0;
    auto field = [&](int at, int bytes) {
        uint32_t x = 0, y = 0;
        for (int i = 0; i < bytes; i++) {
            x |= (uint32_t)a[at + i] << (8 * i);
            y |= (uint32_t)b[at + i] << (8 * i);
        }
        worst = std::max(worst, std::abs((int)x - (int)y));
    };
    for (int i = 0; i < 3; i++) field(FRAME_POSITION + 3 * i, 3);
    for (int i = 0; i < 4; i++) field(FRAME_ORIENTATION + 2 * i, 2);
    for (int i = FRAME_STEERING; i <= FRAME_FORK; i++) field(i, 1);
    for (int i = 0; i < 3; i++) field(FRAME_RIDER_OFFSET + 2 * i, 2);
    for (int i = 0; i < 4; i++) field(FRAME_RIDER_ORIENTATION + 2 * i, 2);
    for (int i : {FRAME_FRONT_AXLE, FRAME_REAR_AXLE}) {
        int d = std::abs(a[i] - b[i]);
        worst = std::max(worst, std::min(d, 256 - d));
    }
    field(FRAME_RPM, 2);
    if (a[FRAME_STATE] != b[FRAME_STATE]) worst = 1000;
    return worst;
}

TEST(DemoRace, AReplayedRaceGivesBackTheRecordedFrames)
{
    demo_race f;
    const int32_t grid[RIDER_SLOTS] = {GRID_LOCAL_PLAYER, GRID_ROBOT};
    ASSERT_TRUE(f.reset(grid, 0, 1, 3));
    ASSERT_TRUE(demo_recording());
    const int32_t drop = race.gate_drop_tic;
    std::map<std::pair<int, int32_t>, frame> recorded;
    const int32_t tics = 384;
    while (race.current_tic < tics) {
        rider_set_throttle(race.riders[0], 0.4f);
        simulate_tic();
        if (race.current_tic % 4) continue;
        for (int s : {0, 1}) {
            const state_history& h = state_histories[s];
            ASSERT_EQ(h.tics[h.newest], race.current_tic);
            frame copy;
            memcpy(copy.data(), h.frames[h.newest], RIDER_FRAME_BYTES);
            recorded[{s, race.current_tic}] = copy;
        }
    }

    // The riders moved: the comparison below is not between still frames.
    EXPECT_GT(field_distance(recorded[{0, 4}], recorded[{0, tics}]), 1000);

    // Played back on a grid of nobody: both recorded riders come back as
    // replayed riders, and the race takes the demo's laps and gate drop.
    const int32_t nobody[RIDER_SLOTS] = {};
    ASSERT_TRUE(f.reset(nobody, 1, 0, 10));
    ASSERT_TRUE(demo_playing());
    EXPECT_EQ(race_status.laps, 3);
    EXPECT_EQ(race.gate_drop_tic, drop);
    for (int s : {0, 1}) {
        ASSERT_NE(race.riders[s], nullptr);
        EXPECT_EQ(race.slot_kinds[s], SLOT_FROM_HISTORY);
    }
    EXPECT_EQ(race.riders[2], nullptr);
    EXPECT_STREQ(rider_names[0], race_grid_settings.local_player.name);

    int worst = 0, compared = 0;
    auto compare_at = [&](int32_t t) {
        for (int s : {0, 1}) {
            apply_history_riders(t);
            frame replayed;
            encode_rider_frame(race.riders[s], replayed.data());
            const int d = field_distance(replayed, recorded[{s, t}]);
            EXPECT_LE(d, 1) << "slot " << s << " tic " << t;
            worst = std::max(worst, d);
            compared++;
        }
    };
    while (race.current_tic < tics) {
        if (race.current_tic % 4 == 0 && race.current_tic > 0) compare_at(race.current_tic);
        simulate_tic();
    }
    EXPECT_EQ(compared, 2 * (tics / 4 - 1));

    // One second back: the frames there come back from the file.
    seek_demo_playback(-1);
    EXPECT_EQ(race.current_tic, tics - 1 - 128 + 1);
    compare_at(256);
    EXPECT_LE(worst, 1);
}

} // namespace
