// The stock track edited in the program and raced on: the program starts in
// the editor, where the player chooses Statues with the mouse, drags the
// first of the track's own statues to a place beside the start straight and
// saves with 's'; the program is then started again on the saved track, the
// player starts a race from the menus and rides off the line, and the statue
// stands where it was dragged. The track script's own billboard is not
// saved with the track, so the second start has it once. Both runs are the
// real program in a forked child, played from the frame loop's tic hook:
// the mouse is moved with SDL's warp and the buttons and keys go into the
// window's event queue stamped with the tic's moment. A picture of each run
// goes to the test output folder for a person to look at.
#include <gtest/gtest.h>

#include <SDL.h>
#include <ode/ode.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bike/race_shared.h"
#include "bike/rider_accessors.h"
#include "editor/editor_hooks.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "frontend/frame_timing.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/program.h"
#include "frontend/screenshot.h"
#include "platform/input_events.h"
#include "platform/main_handles.h"
#include "race/billboards.h"
#include "race/race_state.h"
#include "race/statues.h"
#include "race/timing_gates.h"
#include "race/track_load.h"
#include "terrain/terrain_inputs.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_play.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

using editor_play::move_mouse_to;
using editor_play::queue_code;
using program_play::queue_key;

const int width = 320, height = 240;

// What the player does and sees, written to the report as "key value" lines.
struct run_player {
    FILE* report = nullptr;
    int stage = 0;
    double acted_frame = -1.0; // the frame of the last action
    int32_t statue = -1;       // the dragged statue
    float target[2] = {0, 0};  // where it is dragged to
    int64_t tics = 0;
    program_play::menu_typist menu; // the second run's menu keys
    double start[2] = {0, 0}; // the player's bike at the gate drop
};
run_player player;

void note(const char* key, double value)
{
    fprintf(player.report, "%s %.6f\n", key, value);
    fflush(player.report);
}

// One action per frame: the loop reads the mouse once a frame, so a move
// is seen by the tics of the frame after it.
bool new_frame()
{
    if (running_time == player.acted_frame)
        return false;
    player.acted_frame = running_time;
    return true;
}

// The window pixel over a ground point, from the view's own mapping (a
// top-down picture: the ground is an even scale of the pixels).
void ground_to_pixel(float x, float z, int* px, int* py)
{
    float x0, z0, x1, z1;
    screen_to_ground(0, 0, &x0, &z0);
    screen_to_ground(100, 100, &x1, &z1);
    *px = (int)std::lround((x - x0) * 100.0f / (x1 - x0));
    *py = (int)std::lround((z - z0) * 100.0f / (z1 - z0));
}

// The first run: in the editor, Statues, a drag of the first file statue
// to the target, 's', a picture, then the program is asked to end.
void edit_on_this_tic(double moment)
{
    if (++player.tics == 128 * 60) {
        note("timeout", player.stage);
        quit_requested = 1;
    }
    switch (player.stage) {
    case 0:
        if (view_state != view_editor || !editor_running() || mode_buttons[mode_statues].rect.x1 <= 0 ||
            running_time < 0.1 || statue_marks.script_base >= statue_count())
            return;
        move_mouse_to(width * 3 / 4, height / 2);
        new_frame();
        player.stage = 1;
        return;
    case 1: {
        // Over the ground, the arrow keys bring the pit pads' corner of the
        // track out from under the panel: two quarters right, one down.
        if (!new_frame())
            return;
        for (const char* key : {"left", "left", "up"}) {
            queue_key(key, 1, moment);
            queue_key(key, 0, moment);
        }
        const hit_rect r = mode_buttons[mode_statues].rect;
        move_mouse_to((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        player.stage = 2;
        return;
    }
    case 2:
        if (!new_frame())
            return;
        queue_code(input_code_mouse_left, 1, moment);
        queue_code(input_code_mouse_left, 0, moment);
        player.stage = 3;
        return;
    case 3: {
        if (editor.mode != mode_statues || !new_frame())
            return;
        // The target: 30 ft on from the middle of the starting gates, where
        // the player sees it from the grid (a gate's rider faces its heading
        // turned from -z).
        player.statue = statue_marks.script_base;
        float mx = 0, mz = 0, heading = 0;
        const int32_t gates = race_status.start_gate_count;
        for (int32_t i = 0; i < gates; i++) {
            mx += start_gates[i].position[0] / (float)gates;
            mz += start_gates[i].position[2] / (float)gates;
            heading = start_gates[i].heading;
        }
        player.target[0] = mx - 30 * std::sin(heading);
        player.target[1] = mz - 30 * std::cos(heading);
        const statue* s = statue_at(player.statue);
        note("old_x", s->position[0]);
        note("old_z", s->position[2]);
        int px, py;
        ground_to_pixel(s->position[0], s->position[2], &px, &py);
        move_mouse_to(px, py);
        player.stage = 4;
        return;
    }
    case 4:
        if (!new_frame())
            return;
        queue_code(input_code_mouse_left, 1, moment);
        player.stage = 5;
        return;
    case 5: {
        if (!new_frame())
            return;
        note("picked", editor.selected_statue == player.statue && editor.drag_target == 1);
        int px, py;
        ground_to_pixel(player.target[0], player.target[1], &px, &py);
        move_mouse_to(px, py);
        player.stage = 6;
        return;
    }
    case 6: {
        // Held: the statue follows the pointer every tic.
        float x, z;
        cursor_point(&x, &z);
        const statue* s = statue_at(player.statue);
        if (std::fabs(s->position[0] - x) > 1e-3f || std::fabs(s->position[2] - z) > 1e-3f || !new_frame())
            return;
        // Released, saved with 's' in the same tic, and the frame that shows
        // it is kept.
        queue_code(input_code_mouse_left, 0, moment);
        queue_code('s', 1, moment);
        request_screenshot();
        note("moved_x", s->position[0]);
        note("moved_z", s->position[2]);
        player.stage = 7;
        return;
    }
    case 7:
        if (!editor.status || strcmp(editor.status, "Saved!") != 0 || screenshot_requested())
            return;
        note("saved", 1);
        note("ok", 1);
        quit_requested = 1;
        player.stage = 8;
        return;
    }
}

// The player's bike, or NULL.
dBodyID player_bike()
{
    const int32_t slot = race.viewed_slot;
    rider_slot* rider = slot >= 0 && slot < RIDER_SLOTS ? race.riders[slot] : nullptr;
    return rider ? rider_get_bike_body(rider) : nullptr;
}

// The second run: New Race from the menus, and once the gate drops the
// throttle held for two seconds; the statue's place and the billboards are
// noted, a picture is taken, and the program is asked to end.
void race_on_this_tic(double moment)
{
    if (++player.tics == 128 * 300) {
        note("timeout", player.stage);
        quit_requested = 1;
    }
    if (!track_folder[0])
        return;
    if (!program_play::start_new_race(player.menu, &player.stage, moment) || menu_screen != -1 || race.gate_drop_tic <= 0 || race.current_tic <= race.gate_drop_tic)
        return;
    dBodyID bike = player_bike();
    if (!bike)
        return;
    const dReal* at = dBodyGetPosition(bike);
    if (player.stage == 3) {
        player.start[0] = at[0];
        player.start[1] = at[2];
        const statue* s = statue_at(statue_marks.script_base);
        note("read_x", s->position[0]);
        note("read_z", s->position[2]);
        note("file_billboards", billboard_marks.file_end - billboard_marks.script_base);
        note("billboards_after_file", billboard_list.count - billboard_marks.file_end);
        queue_key("x", 1, moment);
        player.stage = 4;
    }
    if (player.stage == 4 && race.current_tic > race.gate_drop_tic + 96) {
        request_screenshot();
        player.stage = 5;
    } else if (player.stage == 5 && !screenshot_requested() && race.current_tic > race.gate_drop_tic + 256) {
        note("raced_tics", race.current_tic - race.gate_drop_tic);
        note("ridden", std::hypot(at[0] - player.start[0], at[2] - player.start[1]));
        note("ok", 1);
        quit_requested = 1;
        player.stage = 6;
    }
}

std::map<std::string, double> read_report(const std::string& path)
{
    std::map<std::string, double> values;
    std::ifstream in(path);
    std::string key;
    double value;
    while (in >> key >> value) values[key] = value;
    return values;
}

// Runs the program once in the child with `hook` on its tics; the report's
// values, with the whole report and log shown on a failure.
std::map<std::string, double> run_once(program_run& run, void (*hook)(double), std::vector<std::string> args,
                                       const std::string& report)
{
    run.pid = -1;
    run.exit_code = -100;
    run.start_here([&] {
        reset_seed_clock = [](time_t* out) {
            if (out)
                *out = 1;
            return (time_t)1;
        };
        player = run_player{};
        player.report = fopen(report.c_str(), "w");
        loop_tic_hook = hook;
        editor_install();
        reset_panel_settings();
        const int code = program_play::run_program_main(args);
        fclose(player.report);
        return code;
    });
    EXPECT_TRUE(run.wait_for([&] { return run.exited(false); }, 300.0)) << read_whole_file(report) << run.log();
    EXPECT_EQ(run.exit_code, 0) << run.err();
    std::map<std::string, double> r = read_report(report);
    EXPECT_EQ(r["ok"], 1.0) << read_whole_file(report) << run.log();
    return r;
}

void keep_picture(const program_run& run, const char* name, const char* as)
{
    std::error_code e;
    std::filesystem::copy_file(run.home + "/Velmoor/" + name, test_output_path(as),
                               std::filesystem::copy_options::overwrite_existing, e);
}

TEST(EditedTrackRun, AStatueDraggedAndSavedInTheEditorStandsThereInTheNextRace)
{
    program_run run;
    const std::string size[] = {"--width", std::to_string(width), "--height", std::to_string(height)};
    const auto edited = run_once(run, edit_on_this_tic,
                                 {"--nosound", size[0], size[1], size[2], size[3], "--track", "tracks/stock", "--editor"},
                                 run.home + "/edit.txt");
    ASSERT_EQ(edited.at("ok"), 1.0);
    EXPECT_EQ(edited.at("picked"), 1.0);
    // It went where it was dragged, far from where it stood.
    EXPECT_GT(std::hypot(edited.at("moved_x") - edited.at("old_x"), edited.at("moved_z") - edited.at("old_z")), 50.0);
    const std::string saved = run.home + "/Velmoor/tracks/stock/";
    ASSERT_TRUE(std::filesystem::exists(saved + "statues"));
    keep_picture(run, "screenshot001.png", "edited_track_run_editor.png");

    const auto raced = run_once(run, race_on_this_tic,
                                {"--nosound", "--warp", size[0], size[1], size[2], size[3], "--track", "tracks/stock"},
                                run.home + "/race.txt");
    ASSERT_EQ(raced.at("ok"), 1.0);
    EXPECT_NEAR(raced.at("read_x"), edited.at("moved_x"), 1e-3);
    EXPECT_NEAR(raced.at("read_z"), edited.at("moved_z"), 1e-3);
    // The track's four boards, then the script's one marker, made again.
    EXPECT_EQ(raced.at("file_billboards"), 4.0);
    EXPECT_EQ(raced.at("billboards_after_file"), 1.0);
    EXPECT_GT(raced.at("raced_tics"), 256.0);
    EXPECT_GT(raced.at("ridden"), 10.0); // off the line on the throttle
    keep_picture(run, "screenshot002.png", "edited_track_run_race.png");
}

} // namespace
