// Races of robots on a stock track with the stock lines the build rode: the
// build's game data under a home folder of its own, a physics world and a
// grid of robots, or a time trial. The riders, the recording, the world and
// the shapes go when it does.
#pragma once
#include <ode/ode.h>

#include <cstdlib>
#include <string>

#include "bike/bike_assembly.h"
#include "bike/engine_sound.h"
#include "platform/sound.h"
#include "race/demo_playback.h"
#include "race/demo_record.h"
#include "race/line_library.h"
#include "race/race_tic.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "tests/bike/driving_harness.h"
#include "tests/race/track_home.h"

struct robot_race {
    track_home home;
    std::string folder;
    dWorldID world = nullptr;

    // "tracks/stock" or "tracks/field", read from the build's game data
    // (its archive and the loose lines files beside it); what the races
    // write goes to the test's own home folder.
    explicit robot_race(const std::string& track) : folder(track)
    {
        setenv("QZ_HOME", VELMOOR_STOCK_DATA, 1);
        free_search_roots();
        file_index_free();
        static bool initialised = dInitODE2(0) != 0;
        (void)initialised;
        world = dWorldCreate();
        dWorldSetGravity(world, 0, -32, 0);
        driving_harness::add_stock_shapes();
    }
    ~robot_race()
    {
        finish_demo_recording();
        forget_demo_playback();
        for (int32_t k = 0; k < RIDER_SLOTS; k++) {
            if (engine_sounds[k].engine_voice) sound_free(engine_sounds[k].engine_voice);
            engine_sounds[k].engine_voice = nullptr;
            if (race.riders[k]) free_rider(race.riders[k]);
            race.riders[k] = nullptr;
        }
        if (race.contact_group) dJointGroupDestroy(race.contact_group);
        race.contact_group = nullptr;
        dWorldDestroy(world);
        race.world = nullptr;
        free_shapes();
    }
    robot_race(const robot_race&) = delete;
    robot_race& operator=(const robot_race&) = delete;

    // An offline race of `robots` robots (slots 0 up) over `laps` laps at
    // the skill (0 novice .. 2 expert).
    bool start(int32_t robots, int32_t laps, int32_t skill)
    {
        int32_t grid[RIDER_SLOTS] = {};
        for (int32_t k = 0; k < robots; k++) grid[k] = 2;
        if (home.scan() != 1 || !home.choose(folder)) {
            ADD_FAILURE() << folder << " is not among the tracks";
            return false;
        }
        race.world = world;
        if (!race.contact_group) race.contact_group = dJointGroupCreate(0);
        race.tic_length = 1.0 / 128;
        reset_and_load_track(grid, 0, 0, 0, laps, skill);
        EXPECT_TRUE(track_folder[0]) << "no track loaded";
        EXPECT_TRUE(line_library_ready()) << "no lines";
        return track_folder[0] != 0 && line_library_ready();
    }

    // A time trial on the track: no grid, the player alone.
    bool time_trial()
    {
        if (home.scan() != 1 || !home.choose(folder)) {
            ADD_FAILURE() << folder << " is not among the tracks";
            return false;
        }
        race.world = world;
        if (!race.contact_group) race.contact_group = dJointGroupCreate(0);
        race.tic_length = 1.0 / 128;
        reset_and_load_track(nullptr, 0, 0, 0, 1000, 0);
        return track_folder[0] != 0 && race.riders[0] != nullptr;
    }

    // Runs race tics until the race is over or the race clock reaches
    // `seconds`.
    static void run(double seconds)
    {
        const int32_t end = (int32_t)(seconds * 128);
        while (!race_status.race_finished && race.current_tic < end) simulate_tic();
    }
};
