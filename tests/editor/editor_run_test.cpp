// The program started with "--track tracks/field --editor", played in its
// real window: it opens in the editor with no menu, a click on a mode button
// changes the mode and lights the button, '=' zooms in, a right-button drag
// pans the ground under the mouse, a held press digs into the ground, a
// gradient is made and its profile shown, and Tab leaves for the chase view. The
// program runs in a forked child, played step by step from the frame loop's
// tic hook; the screenshots are copied to the test output folder for a person
// to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "editor/editor_hooks.h"
#include "editor/editor_panel.h"
#include "editor/editor_state.h"
#include "editor/editor_view.h"
#include "frontend/frame_timing.h"
#include "frontend/main_loop.h"
#include "frontend/program.h"
#include "frontend/screenshot.h"
#include "platform/input_codes.h"
#include "render/image_readers.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_play.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

using namespace program_play;
using editor_play::move_mouse_to;
using editor_play::queue_code;

const int width = 480, height = 360;
const uint32_t typed_tab = 9;

// What the steps measure on the way, kept between them.
struct run_marks {
    hit_rect lower, fresh;
    float centre_x, centre_z, gx, gz; // before the drag
    float hx, hz, before;             // the dug point and its height
    int32_t depth;
};
run_marks marks;

void note_number(tic_player& p, const char* key, double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.6f", value);
    p.note(key, text);
}

// Waits until `frames` frames after the current one have begun: the loop
// reads the mouse at the start of each frame and the editor draws from it.
void wait_frames(tic_player& p, int frames, const char* name)
{
    auto seen = std::make_shared<double>(-1.0);
    auto count = std::make_shared<int>(-1);
    p.wait(name, [=] {
        if (running_time != *seen) {
            *seen = running_time;
            ++*count;
        }
        return *count >= frames;
    });
}

// The mouse moved to (x, y), seen by the loop and the editor.
void move_to(tic_player& p, int x, int y)
{
    p.then([=] { move_mouse_to(x, y); });
    wait_frames(p, 2, "mouse");
}

void move_to_middle(tic_player& p, const hit_rect* r)
{
    p.then([=] { move_mouse_to((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2); });
    wait_frames(p, 2, "mouse");
}

void button(tic_player& p, uint32_t code, int pressed)
{
    p.steps.push_back({[=](double moment) {
        queue_code(code, pressed, moment);
        return true;
    }});
}

void click(tic_player& p)
{
    p.steps.push_back({[=](double moment) {
        queue_code(input_code_mouse_left, 1, moment);
        queue_code(input_code_mouse_left, 0, moment);
        return true;
    }});
}

// A picture of the next frame, with a button's rectangle noted for it.
void screenshot(tic_player& p, const char* name, const hit_rect* r)
{
    p.then([=, &p] {
        p.note((std::string(name) + "_rect").c_str(), std::to_string(r->x0) + " " + std::to_string(r->y0) + " " +
                                                           std::to_string(r->x1) + " " + std::to_string(r->y1));
    });
    p.screenshot(name);
}

void play_in_the_editor(tic_player& p)
{
    p.wait("editor view", [] {
        return view_state == view_editor && editor_running() && mode_buttons[mode_lower].rect.x1 > 0 &&
               running_time > 0.5;
    });
    p.then([&p] {
        note_number(p, "menu_screen", menu_screen);
        note_number(p, "viewer_direction", std::fabs(track_terrain.viewer_direction[0]) +
                                               std::fabs(track_terrain.viewer_direction[1]) +
                                               std::fabs(track_terrain.viewer_direction[2]));
        marks.lower = mode_buttons[mode_lower].rect;
    });
    screenshot(p, "start", &marks.lower);

    // A click on "Lower".
    move_to_middle(p, &marks.lower);
    click(p);
    p.wait("lower", [] { return editor.mode == mode_lower; });
    p.then([&p] { note_number(p, "mode", editor.mode); });

    // '=' over the ground zooms in by half a step of two.
    move_to(p, 300, 180);
    p.type_text("=", "zoom key");
    p.wait("zoom", [] { return zoom_slider.value == 1.5; });
    p.then([&p] { note_number(p, "zoom", zoom_slider.value); });

    // A right-button drag 60 pixels to the left moves the view 60 pixels'
    // worth of ground to the right.
    p.then([] {
        marks.centre_x = editor.view_centre[0];
        marks.centre_z = editor.view_centre[1];
        screen_to_ground(300, 180, &marks.gx, &marks.gz);
    });
    button(p, input_code_mouse_right, 1);
    wait_frames(p, 2, "drag start");
    move_to(p, 240, 180);
    wait_frames(p, 2, "drag");
    button(p, input_code_mouse_right, 0);
    wait_frames(p, 2, "drag end");
    p.then([&p] {
        float x = 0, z = 0;
        screen_to_ground(240, 180, &x, &z);
        note_number(p, "pan_x", editor.view_centre[0] - marks.centre_x);
        note_number(p, "pan_z", editor.view_centre[1] - marks.centre_z);
        note_number(p, "pixel", editor_pixel_size());
        note_number(p, "ground_follows", std::fabs(x - marks.gx) + std::fabs(z - marks.gz));
    });

    // Lower, held for a moment on the ground, digs a hollow there.
    move_to(p, 330, 200);
    p.then([] {
        screen_to_ground(330, 200, &marks.hx, &marks.hz);
        marks.before = terrain_height(&track_terrain, marks.hx, marks.hz);
        marks.depth = editor.undo_depth;
    });
    button(p, input_code_mouse_left, 1);
    wait_frames(p, 4, "held");
    button(p, input_code_mouse_left, 0);
    p.wait("stroke", [] { return editor.undo_depth > marks.depth; });
    wait_frames(p, 2, "after the stroke");
    p.then([&p] { note_number(p, "dug", marks.before - terrain_height(&track_terrain, marks.hx, marks.hz)); });
    screenshot(p, "lower_zoomed", &marks.lower);

    // '7' over the ground: Gradient Placement, where New Gradient shows;
    // then '8', Gradient Edit, with the new gradient's profile graph.
    p.type_text("7", "placement key");
    p.wait("placement", [] {
        if (editor.mode != mode_gradient_placement || new_gradient_button.rect.x1 <= 0)
            return false;
        marks.fresh = new_gradient_button.rect;
        return true;
    });
    move_to_middle(p, &marks.fresh);
    click(p);
    p.wait("new gradient", [] { return editor.gradients.count == 1; });
    move_to(p, 330, 200);
    p.type_text("8", "gradient edit key");
    p.wait("gradient edit", [] { return editor.mode == mode_gradient_edit; });
    wait_frames(p, 2, "profile");
    p.then([&p] { note_number(p, "gradients", editor.gradients.count); });
    screenshot(p, "gradient", &marks.lower);

    // 's' saves the dug ground and the gradient into the track folder.
    p.type_text("s", "save key");
    p.wait("save", [] { return editor.status && strcmp(editor.status, "Saved!") == 0; });
    p.then([&p] { note_number(p, "saved", editor_modified_since_save() == 0); });

    // Tab, as the window passes it on (the key, then its character): out of
    // the editor.
    p.steps.push_back({[](double moment) {
        queue_key("tab", 1, moment);
        queue_code(typed_tab, 1, moment);
        queue_key("tab", 0, moment);
        return true;
    }});
    p.wait("tab", [] { return view_state == view_third_person; });
    wait_frames(p, 2, "chase view");
    screenshot(p, "after_tab", &marks.lower);
    p.then([] { quit_requested = 1; });
}

std::vector<uint8_t> read_shot(const std::string& path)
{
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0, channels = 0;
    char* info = nullptr;
    std::vector<uint8_t> rgb;
    if (!read_png(path.c_str(), &pixels, &w, &h, &channels, &info) || w != width || h != height)
        return rgb;
    for (int32_t i = 0; i < w * h; i++)
        for (int c = 0; c < 3; c++) rgb.push_back(pixels[(size_t)i * channels + c]);
    checked_free(pixels);
    checked_free(info);
    return rgb;
}

// The mean brightness inside a rectangle's left end, where the button's box
// shows without its label.
double box_brightness(const std::vector<uint8_t>& rgb, const std::string& rect)
{
    int x0, y0, x1, y1;
    std::istringstream(rect) >> x0 >> y0 >> x1 >> y1;
    double sum = 0;
    int n = 0;
    for (int y = y0 + 2; y < y1 - 1; y++)
        for (int x = x0 + 2; x < x0 + 6; x++) {
            const uint8_t* p = rgb.data() + ((size_t)y * width + x) * 3;
            sum += (p[0] + p[1] + p[2]) / 3.0;
            n++;
        }
    return n ? sum / n : -1;
}

TEST(EditorRun, TheFieldOpensInTheEditorWhereTheMouseAndKeysWorkUntilTab)
{
    program_run run;
    const std::string report = run.home + "/editor.txt";
    run.start_here([&] {
        marks = run_marks{};
        tic_player p;
        play_in_the_editor(p);
        editor_install();
        reset_panel_settings(); // as a fresh program has them, whatever ran before
        return play_program(p, report,
                            {"--nosound", "--width", std::to_string(width), "--height", std::to_string(height),
                             "--track", "tracks/field", "--editor"});
    });
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 300.0)) << read_whole_file(report) << run.log();
    EXPECT_EQ(run.exit_code, 0) << run.err();
    std::map<std::string, std::string> r = read_report(report);
    ASSERT_EQ(r["ok"], "1") << read_whole_file(report) << run.log();
    EXPECT_EQ(std::stod(r["menu_screen"]), -1.0);
    EXPECT_EQ(std::stod(r["viewer_direction"]), 0.0);
    EXPECT_EQ(std::stod(r["mode"]), mode_lower);
    EXPECT_EQ(std::stod(r["zoom"]), 1.5);
    const double pixel = std::stod(r["pixel"]);
    EXPECT_NEAR(std::stod(r["pan_x"]), 60.0 * pixel, 1e-3);
    EXPECT_NEAR(std::stod(r["pan_z"]), 0.0, 1e-3);
    EXPECT_LT(std::stod(r["ground_follows"]), 1e-3);
    // Strength 3 lowers by up to 8 ft under the brush's middle.
    EXPECT_NEAR(std::stod(r["dug"]), 8.0, 1e-3);
    EXPECT_EQ(std::stod(r["gradients"]), 1.0);
    EXPECT_EQ(std::stod(r["saved"]), 1.0);
    const std::string saved = run.home + "/Velmoor/tracks/field/";
    EXPECT_EQ(read_whole_file(saved + "edinfo").rfind("add_gradient ", 0), 0u);
    for (const char* name : {"terrain.hf", "terrain.png", "timing_gates", "tilemap", "statues", "billboards"})
        EXPECT_TRUE(std::filesystem::exists(saved + name)) << name;

    // "Lower" lights once chosen, and the panel is gone after Tab.
    const std::vector<uint8_t> start = read_shot(run.home + "/Velmoor/screenshot001.png");
    const std::vector<uint8_t> chosen = read_shot(run.home + "/Velmoor/screenshot002.png");
    const std::vector<uint8_t> after = read_shot(run.home + "/Velmoor/screenshot004.png");
    ASSERT_FALSE(start.empty());
    ASSERT_FALSE(chosen.empty());
    ASSERT_FALSE(after.empty());
    const double unlit = box_brightness(start, r["start_rect"]);
    const double lit = box_brightness(chosen, r["lower_zoomed_rect"]);
    EXPECT_GT(lit, unlit + 40.0) << unlit << " " << lit;
    EXPECT_NE(box_brightness(after, r["after_tab_rect"]), lit);
    for (const char* name : {"screenshot001.png", "screenshot002.png", "screenshot003.png", "screenshot004.png"}) {
        std::error_code e;
        std::filesystem::copy_file(run.home + "/Velmoor/" + name, test_output_path(std::string("editor_run_") + name),
                                   std::filesystem::copy_options::overwrite_existing, e);
    }
}

} // namespace
