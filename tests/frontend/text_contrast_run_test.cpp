// The texts of the title screen, the menus and the race HUD read against
// what stands behind them on the stock data: the real program is played to
// each screen, and there the same still frame is shot without its texts,
// with them, and without them again. The pixels the texts change are the
// texts (the two frames without them must agree there, so nothing else that
// moves counts), and each is compared with the frame without texts around
// it: the WCAG contrast ratio of relative luminances, at least 4.5:1 for
// the body of every run of text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bike/race_shared.h"
#include "core/alloc.h"
#include "core/console.h"
#include "frontend/hud_rules.h"
#include "frontend/main_loop.h"
#include "frontend/menus.h"
#include "frontend/settings.h"
#include "race/race_state.h"
#include "race/standings.h"
#include "render/font_text.h"
#include "render/image_readers.h"
#include "terrain/terrain_inputs.h"
#include "tests/frontend/program_run.h"
#include "tests/support/subprocess.h"

namespace {

using namespace program_play;

const int width = 800, height = 600;

struct frame {
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};

frame read_shot(const std::string& path)
{
    frame f;
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0, channels = 0;
    char* info = nullptr;
    if (!read_png(path.c_str(), &pixels, &w, &h, &channels, &info) || w != width || h != height)
        return f;
    for (int32_t i = 0; i < w * h; i++)
        for (int c = 0; c < 3; c++) f.rgb.push_back(pixels[(size_t)i * channels + c]);
    checked_free(pixels);
    checked_free(info);
    return f;
}

// WCAG relative luminance of an sRGB pixel.
double luminance(const uint8_t* p)
{
    double l[3];
    for (int c = 0; c < 3; c++) {
        const double v = p[c] / 255.0;
        l[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

int difference(const uint8_t* a, const uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

struct text_run {
    int x0, y0, x1, y1;
    int pixels;
    double contrast;
};

// The runs of text in `with` (a frame) that `without` and `again` (the same
// frame without texts, before and after) do not have: bands of rows holding
// text, cut where a gap of 12 columns holds none. A run's text is lighter or
// darker than what is behind it, as most of its changed pixels are (the
// others are its shadow); each such pixel is compared with the worst of the
// backdrop within 2 pixels of it, and the run's contrast is what its body
// reaches, the 85th percentile of its pixels' ratios (the rest are the
// glyphs' soft edges).
std::vector<text_run> text_runs(const frame& with, const frame& without, const frame& again)
{
    std::vector<int8_t> change((size_t)width * height, 0); // +1 lighter, -1 darker
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t *a = with.at(x, y), *b = without.at(x, y);
            if (difference(b, again.at(x, y)) > 6 || difference(a, b) <= 24)
                continue;
            change[(size_t)y * width + x] = luminance(a) > luminance(b) ? 1 : -1;
        }
    auto row_has_text = [&](int y) {
        for (int x = 0; x < width; x++)
            if (change[(size_t)y * width + x]) return true;
        return false;
    };
    std::vector<text_run> runs;
    for (int y = 0; y < height;) {
        if (!row_has_text(y)) {
            y++;
            continue;
        }
        int y1 = y;
        while (y1 + 1 < height && (row_has_text(y1 + 1) || (y1 + 2 < height && row_has_text(y1 + 2)))) y1++;
        for (int x = 0; x < width;) {
            auto column_has_text = [&](int c) {
                for (int r = y; r <= y1; r++)
                    if (change[(size_t)r * width + c]) return true;
                return false;
            };
            if (!column_has_text(x)) {
                x++;
                continue;
            }
            int x1 = x, gap = 0;
            for (int c = x + 1; c < width && gap < 12; c++) {
                if (column_has_text(c)) {
                    x1 = c;
                    gap = 0;
                } else
                    gap++;
            }
            int lighter = 0, darker = 0;
            for (int r = y; r <= y1; r++)
                for (int c = x; c <= x1; c++) {
                    const int8_t k = change[(size_t)r * width + c];
                    lighter += k > 0;
                    darker += k < 0;
                }
            const int8_t sign = lighter >= darker ? 1 : -1;
            std::vector<double> ratios;
            for (int r = y; r <= y1; r++)
                for (int c = x; c <= x1; c++) {
                    if (change[(size_t)r * width + c] != sign)
                        continue;
                    double worst = sign > 0 ? 0.0 : 1.0;
                    for (int dy = -2; dy <= 2; dy++)
                        for (int dx = -2; dx <= 2; dx++) {
                            const int px = std::clamp(c + dx, 0, width - 1), py = std::clamp(r + dy, 0, height - 1);
                            const double l = luminance(without.at(px, py));
                            worst = sign > 0 ? std::max(worst, l) : std::min(worst, l);
                        }
                    const double text = luminance(with.at(c, r));
                    ratios.push_back(sign > 0 ? (text + 0.05) / (worst + 0.05) : (worst + 0.05) / (text + 0.05));
                }
            std::sort(ratios.begin(), ratios.end());
            // A run of one or two rows is no text (a cursor, a shadow's edge).
            if (ratios.size() >= 8 && y1 - y >= 3)
                runs.push_back({x, y, x1, y1, (int)ratios.size(), ratios[ratios.size() * 85 / 100]});
            x = x1 + 1;
        }
        y = y1 + 1;
    }
    return runs;
}

// Three shots of one still frame: without texts, with them, without again.
// Under a menu the HUD's console messages are part of the dimmed scene, not
// texts to read, so the menus are shot without them.
// The HUD keeps its console lines meanwhile (none under a menu, two over a
// race), although the shots are announced on the console; under a menu it
// shows no status lines either.
void hold_console_lines()
{
    const int menu = menu_screen != screen_none;
    draw_fps = draw_time = draw_speed = !menu;
    message_lines = menu ? 0 : 2;
    if (console.hud_count > message_lines)
        console.hud_count = message_lines;
    console.hud_expiry = 1e30;
}

void contrast_shots(tic_player& p, const char* name)
{
    p.then([] {
        hold_console_lines();
        font_text_hidden = 1;
    });
    p.screenshot(name);
    p.then([] {
        hold_console_lines();
        font_text_hidden = 0;
    });
    p.screenshot(name);
    p.then([] {
        hold_console_lines();
        font_text_hidden = 1;
    });
    p.screenshot(name);
    p.then([] { font_text_hidden = 0; });
}

bool racing()
{
    const int32_t s = race.viewed_slot;
    return menu_screen == screen_none && track_folder[0] && s >= 0 && s < RIDER_SLOTS && race.riders[s] &&
           race.current_tic > race.gate_drop_tic + 128 * 3;
}

bool results_shown()
{
    const standings_entry* rows;
    return hud_shown_table(&rows) > 0 && race.riders[rows[0].slot] && race.riders[rows[0].slot]->finished;
}

// The HUD over a race that has run a while, still, with status lines and
// console messages on it.
void race_shots(tic_player& p, const char* name)
{
    p.wait("race", racing, race_tics);
    p.then([] {
        console_print("Contrast check: a console message on the HUD");
        console_print("and a second one below it");
        paused = 1;
    });
    p.wait_tics("still", 16);
    contrast_shots(p, name);
    p.then([] { paused = 0; });
}

struct screen_check {
    const char* name;
    int first_shot; // the number of its first screenshot file
};

void check_screens(const program_run& run, const std::vector<screen_check>& screens)
{
    for (const screen_check& s : screens) {
        char names[3][64];
        for (int k = 0; k < 3; k++)
            snprintf(names[k], sizeof names[k], "%s/Velmoor/screenshot%03d.png", run.home.c_str(), s.first_shot + k);
        const frame without = read_shot(names[0]), with = read_shot(names[1]), again = read_shot(names[2]);
        ASSERT_FALSE(with.rgb.empty() || without.rgb.empty() || again.rgb.empty()) << s.name;
        std::error_code e;
        std::filesystem::copy_file(names[1], test_output_path(std::string("text_contrast_") + s.name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing, e);
        const std::vector<text_run> runs = text_runs(with, without, again);
        int pixels = 0;
        std::string listing;
        for (const text_run& r : runs) {
            pixels += r.pixels;
            char line[160];
            snprintf(line, sizeof line, "  (%d,%d)-(%d,%d) %d pixels %.2f:1\n", r.x0, r.y0, r.x1, r.y1, r.pixels,
                     r.contrast);
            listing += line;
        }
        EXPECT_GT(pixels, 300) << s.name << " shows too little text to judge\n" << listing;
        for (const text_run& r : runs)
            EXPECT_GE(r.contrast, 4.5) << s.name << ": text at (" << r.x0 << "," << r.y0 << ")-(" << r.x1 << ","
                                       << r.y1 << ") reads at " << r.contrast << ":1\n"
                                       << listing;
    }
}

// The title screen, the main menu, the Bike Setup and Suspension and
// Gearing screens over it, then the HUD on the practice field and its
// results once the first robot has finished its lap.
TEST(TextContrastRun, TheTitleMenusHudAndResultsOfThePracticeFieldRead)
{
    program_run run;
    const std::string report = run.home + "/contrast.txt";
    // A race of one lap, so that the first robots finish soon.
    std::filesystem::create_directories(run.home + "/Velmoor");
    std::ofstream(run.home + "/Velmoor/config") << "video_mode=Windowed\ntrack=Practice Field\nlaps=1\nminutes=0\n";
    run.start_here([&] {
        tic_player p;
        p.wait("main menu", [] { return menu_screen == screen_main && running_time > 0.5; });
        p.press("esc", screen_none, 0, "title alone");
        p.wait_tics("title still", 8);
        contrast_shots(p, "title");                  // shots 1-3
        p.press("esc", screen_main, 0, "main menu");
        contrast_shots(p, "main_menu");              // 4-6
        p.press_times(5, "down", screen_main, 0, 1, "to bike setup");
        p.press("enter", screen_bike_setup, 0, "bike setup");
        contrast_shots(p, "bike_setup");             // 7-9
        p.press("down", screen_bike_setup, 1, "to suspension");
        p.press("enter", screen_suspension, 0, "suspension");
        contrast_shots(p, "suspension");             // 10-12
        p.press("esc", screen_none, 0, "menus closed");
        p.press("esc", screen_main, 0, "main menu again");
        auto stage = std::make_shared<int>(0);
        p.steps.push_back({[&p, stage](double moment) {
            p.what = "new race";
            return start_new_race(p, stage.get(), moment);
        }});
        race_shots(p, "field_hud");                  // 13-15
        p.wait("results", results_shown, race_tics);
        p.then([] { paused = 1; });
        p.wait_tics("still", 16);
        contrast_shots(p, "results");                // 16-18
        p.then([] { quit_requested = 1; });
        return play_program(p, report,
                            {"--nosound", "--width", std::to_string(width), "--height", std::to_string(height),
                             "--hidden-pause", "--draw-fps", "1", "--draw-time", "1", "--draw-speed", "1"});
    });
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 600.0)) << read_whole_file(report) << run.log();
    ASSERT_EQ(read_report(report)["ok"], "1") << read_whole_file(report) << run.log();
    check_screens(run, {{"title", 1}, {"main_menu", 4}, {"bike_setup", 7}, {"suspension", 10},
                        {"field_hud", 13}, {"results", 16}});
}

// The main menu over the stock track's race scene, and then the HUD over
// the race, started from the command line.
TEST(TextContrastRun, TheMenuOverTheStockTrackAndItsHudRead)
{
    program_run run;
    const std::string report = run.home + "/contrast.txt";
    run.start_here([&] {
        tic_player p;
        // The track loads behind the main menu; Esc lets the race run.
        p.wait("main menu", [] { return menu_screen == screen_main && track_folder[0]; }, race_tics);
        // The HUD under the menu is part of the dimmed scene, not text to
        // read there: the menu is shot over the still race without it.
        p.then([] {
            loop.hud_shown = 0;
            paused = 1;
        });
        p.wait_tics("still", 16);
        contrast_shots(p, "stock_menu");             // shots 1-3
        p.then([] {
            loop.hud_shown = 1;
            paused = 0;
        });
        p.press("esc", screen_none, 0, "menu closed");
        race_shots(p, "stock_hud");                  // 4-6
        p.then([] { quit_requested = 1; });
        return play_program(p, report,
                            {"--nosound", "--width", std::to_string(width), "--height", std::to_string(height),
                             "--hidden-pause", "--draw-fps", "1", "--draw-time", "1", "--draw-speed", "1",
                             "--track", "tracks/stock"});
    });
    ASSERT_TRUE(run.wait_for([&] { return run.exited(false); }, 600.0)) << read_whole_file(report) << run.log();
    ASSERT_EQ(read_report(report)["ok"], "1") << read_whole_file(report) << run.log();
    check_screens(run, {{"stock_menu", 1}, {"stock_hud", 4}});
}

} // namespace
