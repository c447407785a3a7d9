// Races of robots on the stock tracks with the stock lines the build rode:
// both tracks in a home folder of their own with a physics world, the skill's
// lines files copied beside them, and a grid of robots. The riders, the
// world and the shapes go when it does.
#pragma once
#include <filesystem>
#include <string>

#include "race/line_library.h"
#include "race/race_tic.h"
#include "race/rider_timing.h"
#include "race/standings.h"
#include "tests/race/stock_reset.h"

struct robot_race {
    stock_reset stock;

    robot_race()
    {
        namespace field = stock_track::field;
        const std::string f = std::string(field::folder_name) + "/";
        stock.home.write(f + "desc", field::desc_text());
        stock.home.write(f + "terrain.hf", field::heightfield_text());
        stock.home.write(f + "tileinfo", field::tileinfo());
        stock.home.write(f + "tilemap", field::tilemap_text());
        stock.home.write(f + "timing_gates", field::timing_gates_text());
        for (const char* track : {"tracks/stock", "tracks/field"})
            for (const char* file : {"lines_novice", "lines_amateur", "lines_expert"})
                std::filesystem::copy_file(std::string(VELMOOR_STOCK_DATA) + "/" + track + "/" + file,
                                           stock.home.root + track + "/" + file,
                                           std::filesystem::copy_options::overwrite_existing);
    }

    // An offline race of `robots` robots (slots 0 up) over `laps` laps at the
    // skill (0 novice .. 2 expert) on the folder.
    bool start(const std::string& folder, int32_t robots, int32_t laps, int32_t skill)
    {
        int32_t grid[RIDER_SLOTS] = {};
        for (int32_t k = 0; k < robots; k++) grid[k] = 2;
        if (stock.home.scan() != 1 || !stock.home.choose(folder)) {
            ADD_FAILURE() << folder << " is not among the tracks";
            return false;
        }
        race.world = stock.world;
        if (!race.contact_group) race.contact_group = dJointGroupCreate(0);
        race.tic_length = 1.0 / 128;
        reset_and_load_track(grid, 0, 0, 0, laps, skill);
        EXPECT_TRUE(track_folder[0]) << "no track loaded";
        EXPECT_TRUE(line_library_ready()) << "no lines";
        return track_folder[0] != 0 && line_library_ready();
    }

    // Runs race tics until the race is over or `seconds` of race clock.
    void run(double seconds)
    {
        const int32_t end = (int32_t)(seconds * 128);
        while (!race_status.race_finished && race.current_tic < end) simulate_tic();
    }
};
