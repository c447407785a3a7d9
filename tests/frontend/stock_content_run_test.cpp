// What a player meets on the stock data, in the real program: the practice
// field has trackside cameras, whose view follows the riders round the loop
// from camera to camera, and the appearance lists offer the stock variants,
// which the local rider wears in the race.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "frontend/cameras.h"
#include "frontend/frame_timing.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/variants.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/track_cameras.h"
#include "render/texture_registry.h"
#include "terrain/terrain_inputs.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

using namespace program_play;

std::string texture_name(unsigned int texture)
{
    const char* name = get_texture_name(texture);
    return name ? name : "";
}

TEST(StockContentRun, TheFieldsTracksideCamerasFollowARiderInTheChosenAppearance)
{
    program_run run;
    const std::string report = run.home + "/content.txt";
    std::filesystem::create_directories(run.home + "/Velmoor");
    std::ofstream(run.home + "/Velmoor/config") << "video_mode=Windowed\nspy=1\ntrack=Practice Field\nlaps=3\nminutes=0\n"
                                                   "rider_texture=red\nhead_texture=yellow\n"
                                                   "bike_texture=purple\nwheel_texture=gold\n";
    run.start_here([&] {
        tic_player p;
        p.wait("main menu", [] { return menu_screen == screen_main && running_time > 0.5; });
        auto stage = std::make_shared<int>(0);
        p.steps.push_back({[&p, stage](double moment) {
            p.what = "new race";
            return start_new_race(p, stage.get(), moment);
        }});
        p.wait("race", [] {
            return track_folder[0] && race.current_tic > race.gate_drop_tic + 128 && race.riders[race.viewed_slot];
        }, race_tics);
        p.then([&p] {
            for (int i = 0; i < variant_lists; i++)
                p.note(("variants_" + std::to_string(i)).c_str(), appearance_variants[i].labels.count);
            const rider_slot* own = race.riders[race.viewed_slot]; // the player's, at the start
            if (!own)
                return;
            p.note("rider_texture", texture_name(own->rider_texture[TEXTURE_MAP]));
            p.note("head_texture", texture_name(own->head_texture[TEXTURE_MAP]));
            p.note("bike_texture", texture_name(own->bike_texture[TEXTURE_MAP]));
            p.note("wheel_texture", texture_name(own->wheel_texture[TEXTURE_MAP]));
            p.note("cameras", track_cameras.count);
        });
        p.screenshot("chase");
        // Tab twice (spy on): the chase view, then the trackside view.
        p.type_text("\t", "tab");
        p.type_text("\t", "tab again");
        p.wait("trackside", [] { return view_state == view_trackside; });
        // Watch a robot, as `]` would (the player stands at the start), from
        // the first camera, as `1` would, following the riders, as the
        // sit/dab control switches it on.
        p.then([] {
            camera_number = 0;
            camera_tracking = 1;
            for (int32_t s = 0; s < RIDER_SLOTS; s++)
                if (race.riders[s] && s != race.viewed_slot) {
                    race.viewed_slot = s;
                    break;
                }
        });
        auto seen = std::make_shared<std::set<int>>();
        auto tics = std::make_shared<int>(0);
        // Until every camera has shown the rider, or half a minute at most.
        // The watched robot is the one furthest round: a robot knocked off
        // its line in the pack would keep the cameras on one stretch.
        p.wait("round the loop", [=] {
            for (int32_t s = 0; s < RIDER_SLOTS; s++)
                if (race.riders[s] && race.slot_kinds[s] == SLOT_ROBOT &&
                    rider_gates_passed(race.riders[s]) > rider_gates_passed(race.riders[race.viewed_slot]))
                    race.viewed_slot = s;
            if (camera_number >= 0)
                seen->insert(camera_number);
            return (int)seen->size() >= track_cameras.count || ++*tics >= 128 * 30;
        }, 128 * 40);
        p.then([=, &p] {
            p.note("cameras_seen", (long long)seen->size());
            p.note("watched_gates", rider_gates_passed(race.riders[race.viewed_slot]));
        });
        p.screenshot("trackside");
        p.then([] { quit_requested = 1; });
        return play_program(p, report, {"--nosound", "--width", "640", "--height", "480"});
    });
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 600.0)) << read_whole_file(report) << run.log();
    std::map<std::string, std::string> r = read_report(report);
    ASSERT_EQ(r["ok"], "1") << read_whole_file(report) << run.log();
    // "default" and the four stock variants in each list.
    for (int i = 0; i < 4; i++) EXPECT_GE(std::stoi(r["variants_" + std::to_string(i)]), 5) << i;
    EXPECT_EQ(r["rider_texture"], "@rider_body-red.png");
    EXPECT_EQ(r["head_texture"], "@rider_head-yellow.png");
    // The default bike's graphics, whichever bike that is.
    EXPECT_TRUE(r["bike_texture"].ends_with("-purple.png")) << r["bike_texture"];
    EXPECT_EQ(r["wheel_texture"], "@wheels-gold.png");
    EXPECT_GE(std::stoi(r["cameras"]), 4);
    EXPECT_GE(std::stoi(r["cameras_seen"]), 3) << read_whole_file(report);
    for (const char* shot : {"001", "002"}) {
        std::error_code e;
        std::filesystem::copy_file(run.home + "/Velmoor/screenshot" + std::string(shot) + ".png",
                                   test_output_path(std::string("stock_content_") + shot + ".png"),
                                   std::filesystem::copy_options::overwrite_existing, e);
    }
}

} // namespace
