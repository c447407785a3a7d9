// Race after race on the stock track in one process: every reset that keeps
// the track leaves the same riders, the same list sizes and the same memory
// in use as the first, even when the race before added objects as a track
// script does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bike/bike_info.h"
#include "bike/rider_accessors.h"
#include "core/alloc.h"
#include "race/billboards.h"
#include "race/flaggers.h"
#include "race/lighting.h"
#include "race/race_grid.h"
#include "race/race_tic.h"
#include "race/standings.h"
#include "race/statues.h"
#include "race/track_cameras.h"
#include "render/model.h"
#include "render/texture_registry.h"
#include "terrain/erode_queue.h"
#include "tests/race/stock_reset.h"
#include "tests/support/subprocess.h"

namespace {

time_t fixed_seed(time_t*)
{
    return 7;
}

// What a race leaves in place: its riders, every per-race list, and the
// memory the allocation table holds.
std::map<std::string, int64_t> race_state_sizes()
{
    std::map<std::string, int64_t> sizes;
    sizes["billboards"] = billboard_list.count;
    sizes["depth sort scratch"] = depth_sort_scratch.count;
    sizes["statues"] = statue_list.count;
    sizes["statue art"] = statue_art_list.count;
    sizes["race statues"] = race.statue_count;
    sizes["flaggers"] = flagger_list.count;
    sizes["flares"] = track_sky.flare_list.count;
    sizes["track cameras"] = track_cameras.count;
    sizes["standings"] = standings_count;
    sizes["textures"] = texture_list.count;
    sizes["models"] = cached_model_count();
    sizes["erosion queue"] = erosion_queue.count;
    int64_t grid_entries = 0;
    for (const growable_array& cell : statue_grid) grid_entries += cell.count;
    sizes["statue grid entries"] = grid_entries;
    sizes["live blocks"] = allocation_live_count();
    int64_t bytes = 0;
    for (int32_t i = 0; i < allocation_live_count(); i++) bytes += allocation_entry_at(i).size;
    sizes["live bytes"] = bytes;
    return sizes;
}

std::vector<std::string> riders_on_grid()
{
    std::vector<std::string> riders;
    for (int32_t k = 0; k < RIDER_SLOTS; k++) {
        rider_slot* slot = race.riders[k];
        if (!slot) continue;
        riders.push_back(std::to_string(k) + " " + rider_get_bike_info(slot)->name + " #" + slot->number + " " +
                         rider_names[k] + " kind " + std::to_string(race.slot_kinds[k]));
    }
    return riders;
}

TEST(StockRaces, TheTenthRaceInOneProcessStartsLikeTheFirst)
{
    if (!allocation_checking_enabled()) {
        // The allocation table is switched on when a process starts: the
        // test runs again in a fresh process of this program that has it.
        const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
                                 "." + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        subprocess_result r = run_in_subprocess([&] {
            setenv("QZ_CHECK_ALLOC", "1", 1);
            std::string filter = "--gtest_filter=" + name;
            char* argv[] = {(char*)"test_race", filter.data(), nullptr};
            execv("/proc/self/exe", argv);
            return 99;
        });
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return;
    }
    reset_seed_clock = fixed_seed;
    struct seed_restore {
        ~seed_restore() { reset_seed_clock = time; }
    } restore_seed;

    stock_reset stock;
    int32_t grid[RIDER_SLOTS] = {};
    for (int32_t k = 0; k < 6; k++) grid[k] = GRID_ROBOT;
    grid[3] = GRID_LOCAL_PLAYER;

    std::map<std::string, int64_t> first;
    std::vector<std::string> first_riders;
    for (int race_number = 1; race_number <= 10; race_number++) {
        ASSERT_TRUE(stock.reset(grid)) << race_number;
        if (race_number == 1) {
            first = race_state_sizes();
            first_riders = riders_on_grid();
            ASSERT_EQ(first_riders.size(), 6u);
            ASSERT_GE(first["billboards"], 2000);
        } else {
            EXPECT_EQ(race_state_sizes(), first) << "race " << race_number;
            EXPECT_EQ(riders_on_grid(), first_riders) << "race " << race_number;
        }
        // The race: what a track script adds at its start, then two seconds
        // of riding.
        for (int k = 0; k < 3; k++)
            billboard_origin_at(create_billboard(100.0f + k, 2, 100, 4, 1, nullptr))->scripted = 1;
        statue_art_at(create_statue(120, 0, 120, 0, nullptr, nullptr, nullptr))->scripted = 1;
        build_statue_grid();
        for (int tic = 0; tic < 256; tic++) simulate_tic();
        dJointGroupEmpty(race.contact_group);
    }
}

} // namespace
