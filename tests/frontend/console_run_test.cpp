// The console in the running program: the Chat key opens it over the title
// screen, typed commands run (a toggle, a clamped setting, the file list,
// which holds the game's files only), chat is answered offline, and a
// screenshot of the console is kept beside the test program for a person to
// look at. The program runs in a forked child, played from its tic hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/file_index.h"
#include "frontend/main_loop.h"
#include "frontend/menu_items.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "frontend/screenshot.h"
#include "frontend/settings.h"
#include "tests/frontend/build_artefacts.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

using namespace program_play;

const int width = 480, height = 360;

// Whether one of the newest `back` console lines is `text`.
bool said_lately(const char* text, int back = 40)
{
    for (int k = 1; k <= back; k++)
        if (strcmp(console_line_back(k), text) == 0)
            return true;
    return false;
}

void plan_the_console(tic_player& p)
{
    p.wait("main menu", [] { return menu_screen == screen_main && running_time > 2.5; });
    // Esc closes the main menu; the Chat key opens the console.
    p.press("esc", screen_none, 0, "esc closes the menu");
    p.press("t", screen_console, 0, "chat opens the console");
    struct console_line_case {
        const char* line;
        const char* answer;
    };
    static const console_line_case lines[] = {
        {"/listfiles zzzz", nullptr},
        {"/togglefps", "FPS display ON"},
        {"/mapscale 100", "Map scale set to 8.000000"},
        {"/log e2.5", "Logging 0x1, spacing 2.500000"},
        {"hello there", "Not connected to server"},
        {"/TOGGLEFPS", nullptr},
        {"/togglespy", "Spy mode ON"},
    };
    for (const console_line_case& l : lines) {
        const std::string line = l.line;
        p.type_text(line, l.line);
        p.wait(l.line, [=] { return line == console_line.text; });
        p.type_only("enter", l.line);
        if (l.answer) {
            const std::string answer = l.answer;
            p.wait(l.line, [=] { return said_lately(answer.c_str()); });
        } else if (line.find("listfiles") != std::string::npos) {
            p.wait(l.line, [] { return strstr(console_line_back(1), "zzzz") != nullptr; });
        } else {
            // An unknown command is not taken: it stays in the input, and is
            // cleared by hand (the Backspace key types character 8).
            p.wait_tics(l.line, 4);
            p.wait(l.line, [=] { return line == console_line.text; }, 1);
            p.type_text(std::string(line.size(), '\b'), l.line);
            p.wait(l.line, [] { return console_line.text[0] == 0; });
        }
        p.then([=, &p] { p.note("answered", l.line); });
    }
    // What "/listfiles" lists (every entry of the file index) is the game's
    // files alone, nothing the build made for itself.
    p.then([&p] {
        char line[console_line_bytes];
        int32_t listed = 0;
        for (int32_t i = 0; i < file_index_count(); i++) {
            if (!file_index_describe(i, line, (int32_t)sizeof line))
                continue;
            listed++;
            const std::string text = line;
            if (is_build_artefact(text.substr(0, text.find(" -> "))))
                p.note("build_file", text);
        }
        p.note("listed", listed);
    });
    p.then([&p] {
        p.note("draw_fps", draw_fps);
        fprintf(p.out, "map_scale %g\n", map_scale);
    });
    p.screenshot("console");
    p.then([] { quit_requested = 1; });
}

TEST(ConsoleRun, TypedCommandsRunInTheProgram)
{
    program_run run;
    const std::string report = run.home + "/console.txt";
    run.start_here([&] {
        tic_player player;
        plan_the_console(player);
        return play_program(player, report,
                            {"--nosound", "--width", std::to_string(width), "--height", std::to_string(height)});
    });
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 300.0)) << read_whole_file(report);
    const std::string text = read_whole_file(report);
    EXPECT_NE(text.find("ok 1"), std::string::npos) << text << run.log();
    EXPECT_NE(text.find("draw_fps 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("build_file "), std::string::npos) << text;
    const size_t listed = text.find("listed ");
    ASSERT_NE(listed, std::string::npos) << text;
    EXPECT_GT(std::stoi(text.substr(listed + 7)), 100) << text;
    EXPECT_NE(text.find("map_scale 8"), std::string::npos) << text;
    // The settings the commands changed are kept in the configuration.
    const std::string config = read_whole_file(run.home + "/Velmoor/config");
    EXPECT_NE(config.find("map_scale=8.000000"), std::string::npos) << config;
    std::error_code e;
    std::filesystem::copy_file(run.home + "/Velmoor/screenshot001.png", test_output_path("console_run_screenshot.png"),
                               std::filesystem::copy_options::overwrite_existing, e);
}

} // namespace
