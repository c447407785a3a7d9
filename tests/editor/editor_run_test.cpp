// The program started with "--track tracks/field --editor", played in its
// real window: it opens in the editor with no menu, a click on a mode button
// changes the mode and lights the button, '=' zooms in, a right-button drag
// pans the ground under the mouse, a held press digs into the ground, a
// gradient is made and its profile shown, and Tab leaves for the chase view. The
// program runs in a forked child whose second thread types and moves the
// mouse through SDL's event queue; the screenshots are copied to the test
// output folder for a person to look at.
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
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
#include "render/image_readers.h"
#include "terrain/height_queries.h"
#include "terrain/terrain.h"
#include "tests/editor/editor_fixture.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

const int width = 480, height = 360;

SDL_Window* program_window()
{
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; id++) window = SDL_GetWindowFromID(id);
    return window;
}

template <class Ready>
bool wait_until(Ready ready, double seconds = 60.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Lets at least two frames pass, so the loop has read the mouse.
void next_frames()
{
    const double frame = running_time;
    wait_until([&] { return running_time > frame + 0.02; }, 30.0);
}

void push_key(SDL_Scancode key, int pressed)
{
    SDL_Window* window = program_window();
    SDL_Event event = {};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&event);
}

void type_text(const char* text)
{
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    event.text.timestamp = SDL_GetTicks();
    event.text.windowID = SDL_GetWindowID(program_window());
    snprintf(event.text.text, sizeof event.text.text, "%s", text);
    SDL_PushEvent(&event);
}

void push_button(Uint8 button, int pressed)
{
    SDL_Window* window = program_window();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    SDL_Event event = {};
    event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.timestamp = SDL_GetTicks();
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = button;
    event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void move_to(int x, int y)
{
    SDL_WarpMouseInWindow(program_window(), x, y);
    next_frames();
}

struct editor_player {
    FILE* out;
    bool ok = true;

    void note(const char* key, double value)
    {
        fprintf(out, "%s %.6f\n", key, value);
        fflush(out);
    }
    void fail(const char* what)
    {
        fprintf(out, "failed %s\n", what);
        fflush(out);
        ok = false;
    }
    void screenshot(const char* name, const hit_rect& r)
    {
        if (!ok)
            return;
        fprintf(out, "%s_rect %d %d %d %d\n", name, r.x0, r.y0, r.x1, r.y1);
        request_screenshot();
        if (!wait_until([] { return !screenshot_requested(); }, 30.0))
            fail("screenshot");
    }
};

void play_in_the_editor(std::string report)
{
    editor_player p{fopen(report.c_str(), "w")};
    if (!wait_until([] {
            return SDL_WasInit(SDL_INIT_VIDEO) && view_state == view_editor && editor_running() &&
                   mode_buttons[mode_lower].rect.x1 > 0 && running_time > 0.5;
        }, 120.0))
        p.fail("editor view");
    p.note("menu_screen", menu_screen);
    p.note("viewer_direction", std::fabs(track_terrain.viewer_direction[0]) +
                                   std::fabs(track_terrain.viewer_direction[1]) +
                                   std::fabs(track_terrain.viewer_direction[2]));
    const hit_rect lower = mode_buttons[mode_lower].rect;
    p.screenshot("start", lower);

    // A click on "Lower".
    move_to((lower.x0 + lower.x1) / 2, (lower.y0 + lower.y1) / 2);
    push_button(SDL_BUTTON_LEFT, 1);
    push_button(SDL_BUTTON_LEFT, 0);
    if (!wait_until([] { return editor.mode == mode_lower; }, 30.0))
        p.fail("lower");
    p.note("mode", editor.mode);

    // '=' over the ground zooms in by half a step of two.
    move_to(300, 180);
    type_text("=");
    if (!wait_until([] { return zoom_slider.value == 1.5; }, 30.0))
        p.fail("zoom");
    p.note("zoom", zoom_slider.value);

    // A right-button drag 60 pixels to the left moves the view 60 pixels'
    // worth of ground to the right.
    const float centre_x = editor.view_centre[0], centre_z = editor.view_centre[1];
    float gx = 0, gz = 0;
    screen_to_ground(300, 180, &gx, &gz);
    push_button(SDL_BUTTON_RIGHT, 1);
    next_frames();
    move_to(240, 180);
    next_frames();
    push_button(SDL_BUTTON_RIGHT, 0);
    next_frames();
    float x = 0, z = 0;
    screen_to_ground(240, 180, &x, &z);
    p.note("pan_x", editor.view_centre[0] - centre_x);
    p.note("pan_z", editor.view_centre[1] - centre_z);
    p.note("pixel", editor_pixel_size());
    p.note("ground_follows", std::fabs(x - gx) + std::fabs(z - gz));
    // Lower, held for a moment on the ground, digs a hollow there.
    move_to(330, 200);
    float hx = 0, hz = 0;
    screen_to_ground(330, 200, &hx, &hz);
    const float before = terrain_height(&track_terrain, hx, hz);
    const int32_t depth = editor.undo_depth;
    push_button(SDL_BUTTON_LEFT, 1);
    next_frames();
    next_frames();
    push_button(SDL_BUTTON_LEFT, 0);
    if (!wait_until([&] { return editor.undo_depth > depth; }, 30.0))
        p.fail("stroke");
    next_frames();
    p.note("dug", before - terrain_height(&track_terrain, hx, hz));
    p.screenshot("lower_zoomed", lower);

    // '7' over the ground: Gradient Placement, where New Gradient shows;
    // then '8', Gradient Edit, with the new gradient's profile graph.
    type_text("7");
    if (!wait_until([] { return editor.mode == mode_gradient_placement && new_gradient_button.rect.x1 > 0; }, 30.0))
        p.fail("placement");
    const hit_rect fresh = new_gradient_button.rect;
    move_to((fresh.x0 + fresh.x1) / 2, (fresh.y0 + fresh.y1) / 2);
    push_button(SDL_BUTTON_LEFT, 1);
    push_button(SDL_BUTTON_LEFT, 0);
    if (!wait_until([] { return editor.gradients.count == 1; }, 30.0))
        p.fail("new gradient");
    move_to(330, 200);
    type_text("8");
    if (!wait_until([] { return editor.mode == mode_gradient_edit; }, 30.0))
        p.fail("gradient edit");
    next_frames();
    p.note("gradients", editor.gradients.count);
    p.screenshot("gradient", lower);
    // 's' saves the dug ground and the gradient into the track folder.
    type_text("s");
    if (!wait_until([] { return editor.status && strcmp(editor.status, "Saved!") == 0; }, 30.0))
        p.fail("save");
    p.note("saved", editor_modified_since_save() == 0);

    // Tab: out of the editor.
    push_key(SDL_SCANCODE_TAB, 1);
    push_key(SDL_SCANCODE_TAB, 0);
    if (!wait_until([] { return view_state == view_third_person; }, 30.0))
        p.fail("tab");
    next_frames();
    p.screenshot("after_tab", lower);
    p.note("ok", p.ok);
    fclose(p.out);
    kill(getpid(), SIGTERM);
}

std::map<std::string, std::string> read_report(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            values[line.substr(0, space)] = line.substr(space + 1);
    }
    return values;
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
    const std::string build = std::filesystem::path(program_path()).parent_path().string();
    const std::string report = run.home + "/editor.txt";
    std::filesystem::create_directories(run.home + "/Velmoor");
    std::ofstream(run.home + "/Velmoor/config") << "video_mode=Windowed\n";
    fflush(nullptr);
    run.pid = fork();
    if (run.pid == 0) {
        setenv("XDG_DATA_HOME", run.home.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QZ_HOME", build.c_str(), 1);
        const int out = open(run.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(run.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::thread(play_in_the_editor, report).detach();
        std::vector<std::string> storage = {"velmoor", "--nosound", "--width", std::to_string(width), "--height",
                                            std::to_string(height), "--track", "tracks/field", "--editor"};
        std::vector<char*> argv;
        for (std::string& s : storage) argv.push_back(s.data());
        argv.push_back(nullptr);
        editor_install();
        reset_panel_settings(); // as a fresh program has them, whatever ran before
        _exit(program_main((int)storage.size(), argv.data()));
    }
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 300.0)) << read_whole_file(report) << run.log();
    EXPECT_EQ(run.exit_code, 0) << run.err();
    std::map<std::string, std::string> r = read_report(report);
    ASSERT_EQ(r["ok"], "1.000000") << read_whole_file(report) << run.log();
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
