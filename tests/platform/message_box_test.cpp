/*
 * Checks that a message box with no screen to show it on writes its title and text to standard
 * error and returns. Whether there is a screen depends on SDL_VIDEODRIVER, DISPLAY and
 * WAYLAND_DISPLAY, so the tests set these in child processes.
 */
#include "platform/message_box.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The child dies if the box ever waits for a click.
const unsigned never_blocks_seconds = 20;

TEST(MessageBox, WithoutAScreenWritesStandardErrorAndReturns)
{
    struct { const char* driver; const char* x_display; } cases[] = {
        { "offscreen", ":0" }, // the tests' own headless driver, even with a display around
        { "dummy", nullptr },
        { nullptr, nullptr },  // no driver chosen and no display to show it on
    };
    for (const auto& c : cases) {
        auto result = run_in_subprocess([&] {
            alarm(never_blocks_seconds);
            c.driver ? setenv("SDL_VIDEODRIVER", c.driver, 1) : unsetenv("SDL_VIDEODRIVER");
            c.x_display ? setenv("DISPLAY", c.x_display, 1) : unsetenv("DISPLAY");
            // Cleared in each case, or a Wayland session on the machine running the tests would
            // count as a screen.
            unsetenv("WAYLAND_DISPLAY");
            if (message_box_has_screen())
                return 3;
            // The result becomes the exit code, so the box must also return 0.
            return show_message_box("Error", "Out of %s memory", "virtual");
        });
        EXPECT_EQ(result.exit_code, 0) << (c.driver ? c.driver : "(none)");
        EXPECT_EQ(result.output, "Error: Out of virtual memory\n");
    }
}

TEST(MessageBox, TextIsCutAt1023Characters)
{
    auto result = run_in_subprocess([] {
        alarm(never_blocks_seconds);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string long_text(3000, 'x');
        show_message_box("Problem starting Velmoor", "%s\n", long_text.c_str());
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0);
    // The text's own newline lies beyond the cut at 1023, so the one expected here is added when
    // the message is written.
    EXPECT_EQ(result.output, "Problem starting Velmoor: " + std::string(1023, 'x') + "\n");
}

TEST(MessageBox, AScreenIsThereWithAnXOrWaylandDisplay)
{
    auto result = run_in_subprocess([] {
        unsetenv("SDL_VIDEODRIVER");
        setenv("DISPLAY", ":5", 1);
        unsetenv("WAYLAND_DISPLAY");
        // Only the question is asked here; showing a box could wait for a click.
        int x = message_box_has_screen();
        unsetenv("DISPLAY");
        setenv("WAYLAND_DISPLAY", "wayland-0", 1);
        int wayland = message_box_has_screen();
        return x && wayland ? 0 : 1;
    });
    EXPECT_EQ(result.exit_code, 0);
}

} // namespace
