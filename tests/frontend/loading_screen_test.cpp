// The loading screen on a real window: the busy indicator's squares show the
// count in binary with the travelling band and the fade, the progress dots
// come in turn at most every 0.125 s, and the longest gap names the message
// that was on screen during it. The screen's clock is the test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/loading_screen.h"
#include "frontend/title_screen.h"
#include "platform/main_handles.h"
#include "render/image_readers.h"
#include "tests/render/real_context.h"
#include "tests/support/subprocess.h"

namespace {

double test_now;
double test_clock()
{
    return test_now;
}

const int size = 512;

std::vector<uint8_t> read_back()
{
    std::vector<uint8_t> pixels((size_t)size * size * 3);
    qzglReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int grey_at(const std::vector<uint8_t>& p, int x, int y)
{
    return p[((size_t)y * size + x) * 3];
}

// The pixel column of square j's centre: the row runs from the right edge
// (hy = hx = 1 in a square view) leftward, 16 squares per half view.
int square_column(int j)
{
    const float x = 1.0f - (float)j / 16.0f;
    const int column = (int)((x + 1.0f) * 0.5f * size);
    return column < size ? column : size - 1;
}

// Each test starts the screen as a program run does and leaves no clock,
// window or count of its own behind.
struct LoadingScreen : ::testing::Test {
    void SetUp() override { reset_loading_screen(); }
    void TearDown() override
    {
        main_display = nullptr;
        reset_loading_screen();
    }
};

TEST_F(LoadingScreen, BusyIndicatorShowsTheCountInBinaryWithTheBandAndFadesIn)
{
    display* d = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_real_context(&d, "Velmoor busy", size, 1));
    ASSERT_NO_FATAL_FAILURE(start_flat_drawing(size));
    loading_screen_clock = test_clock;
    set_perspective(size, size, 90.0f);
    const int mid = size / 2;

    // The first frame starts the fade: no squares yet, only the grey screen
    // with its lighter disc.
    test_now = 100.0;
    draw_busy_indicator(0xffffffffu);
    std::vector<uint8_t> p = read_back();
    EXPECT_NEAR(grey_at(p, mid, mid), 128, 3);
    EXPECT_NEAR(grey_at(p, square_column(5), mid), grey_at(p, square_column(5), mid + 20), 3);
    // Lighter in the middle than toward the corners.
    EXPECT_GT(grey_at(p, mid, mid + 40), grey_at(p, 2, 2) + 20);

    // Half a second on the squares are fully there. Phase = frac(100.6 / 2)
    // x 64 = 19: squares 13 to 31 are in the band of larger squares.
    const unsigned count = 0x2du | 0x80000000u | 1u << 20; // bits 0, 2, 3, 5, 20, 31
    test_now = 100.6;
    qzglClear(GL_COLOR_BUFFER_BIT);
    draw_busy_indicator(count);
    p = read_back();
    for (int j = 0; j < 32; j++) {
        const int column = square_column(j);
        const int expected = (count >> j) & 1u ? 223 : 191;
        EXPECT_NEAR(grey_at(p, column, mid), expected, 3) << "square " << j;
        // 4 px from the centre is inside a band square (half-size 4.5 px)
        // and outside a small one (3.4 px), on its faint shadow.
        const int beside = grey_at(p, column - 4, mid);
        if (j >= 13)
            EXPECT_NEAR(beside, expected, 3) << "band square " << j;
        else
            EXPECT_LT(beside, 150) << "small square " << j;
    }
    // Between two squares the disc shows through.
    EXPECT_LT(grey_at(p, square_column(8) - 8, mid), 150);

    // Read-back rows are bottom first, as the PNG writer takes them.
    const std::string png = test_output_path("busy_indicator.png");
    EXPECT_TRUE(write_png_rgb(png.c_str(), p.data(), size, size));
    end_frame(d);
    close_gl_display(d);
}

TEST_F(LoadingScreen, ProgressDotsComeInTurnAtMostEveryEighthOfASecond)
{
    request_gl_version(3, 1, 1);
    display* d = open_gl_display("Velmoor loading", 160, 120, 32, 0, 16, 0, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(qzglInit(d), 1);
    while (qzglGetError() != GL_NO_ERROR) {
    }
    ASSERT_EQ(qzglCreatePrograms(), 1);
    main_display = d;
    loading_screen_clock = test_clock;

    test_now = 10.0;
    begin_loading_step("Loading terrain");
    EXPECT_STREQ(loading_message(), "Loading terrain");
    struct step {
        double at;
        const char* shown;
    };
    const step steps[] = {
        {10.1, "Loading terrain"},    {10.15, "Loading terrain"}, // 0.05 s after: not drawn
        {10.3, "Loading terrain."},   {10.5, "Loading terrain.."}, {10.7, "Loading terrain..."},
        {10.9, "Loading terrain"},    {10.95, "Loading terrain"},
    };
    for (const step& s : steps) {
        test_now = s.at;
        show_loading_progress("Loading terrain");
        EXPECT_STREQ(loading_message(), s.shown) << "at " << s.at;
    }
    // A new step starts the dots again.
    test_now = 11.0;
    begin_loading_step("Loading map");
    test_now = 11.2;
    show_loading_progress("Loading map");
    EXPECT_STREQ(loading_message(), "Loading map");
    test_now = 11.4;
    show_loading_progress("Loading map");
    EXPECT_STREQ(loading_message(), "Loading map.");
    show_loading_done("Loading map");
    EXPECT_STREQ(loading_message(), "Loading map...done");

    // A long wait while "Loading map...done" was on screen is the longest gap.
    reset_loading_gap();
    test_now = 14.0;
    draw_loading_screen(std::string(100, 'x').c_str());
    EXPECT_EQ(loading_message(), std::string(79, 'x'));
    const char* gap_message = nullptr;
    EXPECT_NEAR(longest_loading_gap(&gap_message), 2.6, 1e-9);
    EXPECT_STREQ(gap_message, "Loading map...done");
    test_now = 14.5;
    draw_loading_screen("Resetting...");
    EXPECT_NEAR(longest_loading_gap(&gap_message), 2.6, 1e-9);

    // busy_tick counts every call, drawn or not.
    const unsigned before = busy_tick_count();
    for (int i = 0; i < 5; i++) busy_tick();
    EXPECT_EQ(busy_tick_count(), before + 5);

    main_display = nullptr;
    close_gl_display(d);
}

} // namespace
