/*
 * Checks that equal texts intern to one address, and that console lines pass through a 1000-slot
 * ring, a count of HUD lines and the log file. The ring tests work on the global console, its
 * settings and the frame clock, which the fixture resets before each case. The log test runs in a
 * child process, as it changes the environment.
 */
#include "core/console.h"
#include "core/intern.h"
#include "platform/log.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(Intern, EqualTextsShareOneCopy)
{
    char buffer[16];
    strcpy(buffer, "yz250f");
    const char* first = intern_string(buffer);
    // Overwriting the buffer shows that the first result is a copy: a pointer into the buffer
    // would now read "YZ250F".
    strcpy(buffer, "YZ250F");
    const char* upper = intern_string(buffer);
    EXPECT_EQ(intern_string("yz250f"), first);
    EXPECT_NE(upper, first);
    EXPECT_STREQ(first, "yz250f");
}

TEST(Intern, GrowthKeepsEarlierPointers)
{
    const char* kept[40];
    for (int i = 0; i < 40; ++i)
        kept[i] = intern_string(("name" + std::to_string(i)).c_str());
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(intern_string(("name" + std::to_string(i)).c_str()), kept[i]);
}

// The ring and its settings are process state; each case starts clean.
class ConsoleRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(&console, 0, sizeof console);
        spam_hidden = 1;
        message_lines = 5;
        frame_clock = 0.0;
    }
};

TEST_F(ConsoleRing, LongLineIsCutTo255Bytes)
{
    std::string line(300, 'x');
    console_print(line.c_str());
    EXPECT_EQ(strlen(console_line_back(1)), 255u);
    EXPECT_EQ(console.write_index, 1);
}

TEST_F(ConsoleRing, WrapsAfter1000Lines)
{
    for (int i = 0; i < 1001; ++i)
        console_print(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(console.write_index, 1);
    EXPECT_STREQ(console.lines[0], "line 1000");
    EXPECT_STREQ(console.lines[1], "line 1");
    EXPECT_STREQ(console_line_back(1), "line 1000");
}

TEST_F(ConsoleRing, SpamFilterDropsWholeLineOnlyWhileSet)
{
    // With a clock other than zero, an expiry set by the dropped line could not pass for the
    // untouched 0.0.
    frame_clock = 10.0;
    console_print("a [SPAM] line");
    EXPECT_EQ(console.write_index, 0);
    EXPECT_EQ(console.hud_count, 0);
    EXPECT_EQ(console.hud_expiry, 0.0);
    spam_hidden = 0;
    console_print("a [SPAM] line");
    EXPECT_EQ(console.write_index, 1);
    EXPECT_EQ(console.hud_count, 1);
}

TEST_F(ConsoleRing, HudCountCapsAndExpiresOneLineAtATime)
{
    frame_clock = 100.0;
    for (int i = 0; i < 7; ++i)
        console_print("message");
    EXPECT_EQ(console.hud_count, 5);
    EXPECT_DOUBLE_EQ(console.hud_expiry, 102.0);

    // Each call drops at most one line, and only once the clock is past the expiry: 102.0 keeps
    // five, 102.1 leaves four. That drop also moves the expiry on, so 106.0 still keeps four.
    struct { double clock; int count; } steps[] = {
        { 101.9, 5 }, { 102.0, 5 }, { 102.1, 4 }, { 106.0, 4 }, { 107.2, 3 }, { 112.3, 2 },
    };
    for (const auto& step : steps) {
        frame_clock = step.clock;
        console_hud_expire_step();
        EXPECT_EQ(console.hud_count, step.count) << step.clock;
    }
    // A count above a lowered limit stays where it is.
    message_lines = 1;
    console_print("more");
    EXPECT_EQ(console.hud_count, 2);
}

TEST(ConsoleLog, ColourEscapesGetAResetAndOneNewline)
{
    std::string folder = make_temp_folder();
    std::string path = folder + "/lastlog.txt";
    auto result = run_in_subprocess([&] {
        // With both variables cleared, the message below is what names the log file.
        unsetenv("KAVO_LOGFILE");
        unsetenv("KAVO_LOGFILE_FLAGS");
        log_printf("KAVO_LOGFILE=%s", path.c_str());
        console_print("\033[31mred");
        console_print("\033[32mgreen\n");
        console_print("plain");
        console_print(std::string(300, 'y').c_str());
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0);
    std::string log = read_whole_file(path);
    EXPECT_NE(log.find("] \033[31mred\033[0m\n"), std::string::npos) << log;
    // Green brings its own newline, so the reset follows it and the next entry's bracket comes at
    // once, with no second newline.
    EXPECT_NE(log.find("] \033[32mgreen\n\033[0m["), std::string::npos) << log;
    EXPECT_NE(log.find("] plain\n"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(300, 'y') + "\n"), std::string::npos); // the log gets it whole
}

} // namespace
