// The stock track in a home folder of its own with a physics world, reset
// with a grid the test gives; the riders, their engine voices, the world and
// the shapes go when it does.
#pragma once
#include <ode/ode.h>

#include <string>

#include "bike/bike_assembly.h"
#include "bike/engine_sound.h"
#include "bike/race_shared.h"
#include "platform/sound.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"
#include "tests/bike/driving_harness.h"
#include "tests/race/track_home.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

// The stock track with a physics world, reset with a grid of robots and the
// local player.
struct stock_reset {
    track_home home;
    dWorldID world = nullptr;

    stock_reset()
    {
        const std::string folder = stock_track::folder_name;
        stock_track::write_track(home.root + folder, folder);
        home.write(folder + "/desc", stock_track::desc_text());
        static bool initialised = dInitODE2(0) != 0;
        (void)initialised;
        world = dWorldCreate();
        dWorldSetGravity(world, 0, -32, 0);
        driving_harness::add_stock_shapes();
    }
    ~stock_reset()
    {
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
    stock_reset(const stock_reset&) = delete;
    stock_reset& operator=(const stock_reset&) = delete;

    bool reset(const int32_t* grid)
    {
        if (home.scan() != 1 || !home.choose(stock_track::folder_name)) return false;
        race.world = world;
        if (!race.contact_group) race.contact_group = dJointGroupCreate(0);
        race.tic_length = 1.0 / 128;
        reset_and_load_track(grid, 0, 0, 0, 3, 0);
        return track_folder[0] != 0;
    }
};

