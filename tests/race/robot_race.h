// Races of robots on a stock track with the stock lines the build rode: the
// track in a home folder of its own with a physics world, the lines files
// of the three skills copied beside it, and a grid of robots. The riders,
// the world and the shapes go when it does.
#pragma once
#include <ode/ode.h>

#include <filesystem>
#include <string>

#include "bike/bike_assembly.h"
#include "bike/engine_sound.h"
#include "platform/sound.h"
#include "race/line_library.h"
#include "race/race_tic.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "tests/bike/driving_harness.h"
#include "tests/race/track_home.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

struct robot_race {
    track_home home;
    std::string folder;
    dWorldID world = nullptr;

    // "tracks/stock" or "tracks/field".
    explicit robot_race(const std::string& track) : folder(track)
    {
        namespace field = stock_track::field;
        const std::string f = folder + "/";
        if (folder == stock_track::folder_name) {
            stock_track::write_track(home.root + folder, folder);
            home.write(f + "desc", stock_track::desc_text());
        } else {
            home.write(f + "desc", field::desc_text());
            home.write(f + "terrain.hf", field::heightfield_text());
            home.write(f + "tileinfo", field::tileinfo());
            home.write(f + "tilemap", field::tilemap_text());
            home.write(f + "timing_gates", field::timing_gates_text());
        }
        for (const char* file : {"lines_novice", "lines_amateur", "lines_expert"})
            std::filesystem::copy_file(std::string(VELMOOR_STOCK_DATA) + "/" + folder + "/" + file,
                                       home.root + f + file, std::filesystem::copy_options::overwrite_existing);
        static bool initialised = dInitODE2(0) != 0;
        (void)initialised;
        world = dWorldCreate();
        dWorldSetGravity(world, 0, -32, 0);
        driving_harness::add_stock_shapes();
    }
    ~robot_race()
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

    // Runs race tics until the race is over or the race clock reaches
    // `seconds`.
    static void run(double seconds)
    {
        const int32_t end = (int32_t)(seconds * 128);
        while (!race_status.race_finished && race.current_tic < end) simulate_tic();
    }
};
