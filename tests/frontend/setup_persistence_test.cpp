// The program played through its setup screens on the keyboard: a new bike
// on Bike Setup and a new throttle key on Customize Controls, then the
// program ends; started again on the same home folder, it has both.
//
// Each run is a forked child on one home folder, played from its tic hook.
#include <gtest/gtest.h>

#include <SDL.h>
#include <string>

#include "frontend/bindings.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "tests/frontend/program_run.h"

namespace {

using namespace program_play;

// The first run: the next bike and "q" for the throttle.
void change_setup(tic_player& p)
{
    p.wait("main menu", [] { return menu_screen == screen_main && running_time > 0.5; });
    p.press_times(5, "down", screen_main, 0, 1, "to bike setup");
    p.press("enter", screen_bike_setup, 0, "bike setup");
    p.press_times(3, "down", screen_bike_setup, 0, 1, "to bike");
    auto before = std::make_shared<std::string>();
    p.then([=] { *before = choice_text(&bike_choice); });
    p.press("right", screen_bike_setup, 3, "next bike");
    p.wait("bike changed", [=] { return *before != choice_text(&bike_choice); });
    p.then([&p] { p.note("bike", choice_text(&bike_choice)); });
    p.press_times(3, "up", screen_bike_setup, 3, -1, "to back");
    p.press("enter", screen_main, 0, "back");
    p.press_times(7, "down", screen_main, 0, 1, "to controls");
    p.press("enter", screen_controls, 0, "controls");
    p.press("down", screen_controls, 1, "to throttle");
    p.press("enter", screen_controls, 1, "capture");
    p.press("q", screen_controls, 1, "q");
    p.wait("bound", [] {
        const control_binding& throttle = control_bindings[binding_throttle];
        return throttle.key_name && SDL_strcasecmp(throttle.key_name, "q") == 0;
    });
    p.then([] { quit_requested = 1; });
}

// The second run: what the configuration gave back.
void read_setup(tic_player& p)
{
    p.wait("main menu", [] { return menu_screen == screen_main && running_time > 0.2; });
    p.then([&p] {
        const control_binding& throttle = control_bindings[binding_throttle];
        p.note("bike", choice_text(&bike_choice));
        p.note("throttle", throttle.key_name ? throttle.key_name : "");
    });
    p.then([] { quit_requested = 1; });
}

int run_child(program_run& run, void (*plan)(tic_player&), const std::string& report)
{
    run.start_here([&] {
        tic_player player;
        plan(player);
        return play_program(player, report, {"--nosound", "--width", "320", "--height", "240"});
    });
    run.wait_for([&] { return run.exited(false); }, 300.0);
    return run.exit_code;
}

std::string value_of(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key + " ");
    if (at == std::string::npos)
        return "";
    const size_t start = at + key.size() + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(SetupPersistence, ABikeAndABindingChangedInTheMenusSurviveARestart)
{
    program_run first;
    const std::string changed_report = first.home + "/first.txt", again_report = first.home + "/second.txt";
    EXPECT_EQ(run_child(first, change_setup, changed_report), 0) << first.err();
    const std::string changed = read_whole_file(changed_report);
    ASSERT_EQ(value_of(changed, "ok"), "1") << changed << first.log();
    const std::string config = read_whole_file(first.home + "/Velmoor/config");
    EXPECT_NE(config.find("throttle_key=(k)"), std::string::npos) << config;

    program_run second(first);
    EXPECT_EQ(run_child(second, read_setup, again_report), 0) << second.err();
    const std::string again = read_whole_file(again_report);
    ASSERT_EQ(value_of(again, "ok"), "1") << again << second.log();
    EXPECT_EQ(value_of(again, "bike"), value_of(changed, "bike")) << again;
    EXPECT_EQ(SDL_strcasecmp(value_of(again, "throttle").c_str(), "q"), 0) << again;
}

} // namespace
