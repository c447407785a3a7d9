/*
 * Checks the format of the log's line prefix, then which file the log opens and what is written to
 * it. The file is settled once in a process, at the first message, from the environment or from
 * that message. The LogFile tests therefore log from a fresh child process, with the environment
 * set up before its first message, and afterwards read what the child left on disk.
 */
#include "platform/log.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A regular expression, since the times differ from run to run: hours may have any number of
// digits, the other fields have exactly two.
const char* prefix_pattern = "\\[[0-9]+:[0-9]{2}:[0-9]{2}\\.[0-9]{2}\\] ";

TEST(LogPrefix, FormatsHoursMinutesSecondsHundredths)
{
    // 3723 s is 3600 + 120 + 3, hence 1:02:03. The microseconds are cut, not rounded: 456000 gives
    // 45 hundredths, and 999999 stays at 99 instead of carrying into the seconds.
    struct { int32_t s, us; const char* want; } cases[] = {
        { 3723, 456000, "[1:02:03.45] " },
        { 18187, 250000, "[5:03:07.25] " },
        { 0, 0, "[0:00:00.00] " },
        { 90000, 999999, "[25:00:00.99] " }, // hours are not reduced modulo 24
    };
    for (const auto& c : cases) {
        char out[64];
        format_log_prefix(c.s, c.us, out, sizeof out);
        EXPECT_STREQ(out, c.want) << c.s << " s " << c.us << " us";
    }
}

TEST(LogFile, FirstMessageNamesTheFileAndIsNotWritten)
{
    std::string folder = make_temp_folder();
    std::string path = folder + "/lastlog.txt";
    auto result = run_in_subprocess([&] {
        // A path inherited from the environment would win over the one in the message.
        unsetenv("KAVO_LOGFILE");
        unsetenv("KAVO_LOGFILE_FLAGS");
        log_printf("KAVO_LOGFILE=%s", path.c_str());
        log_printf("hello %d\n", 7);
        // A null format closes the log. The expected text ends after the hello line, so the
        // message that follows must not appear.
        log_printf(nullptr);
        log_printf("after close\n");
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0);
    std::string log = read_whole_file(path);
    std::regex expected(std::string("^") + prefix_pattern + "Logfile \"" + path + "\" opened\n" +
                        prefix_pattern + "KAVO 0\\.31\n" + prefix_pattern + "hello 7\n$");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST(LogFile, EnvironmentPathWithAppendPrefixWins)
{
    std::string folder = make_temp_folder();
    std::string path = folder + "/log.txt";
    FILE* existing = fopen(path.c_str(), "w");
    fputs("old line\n", existing);
    fclose(existing);
    auto result = run_in_subprocess([&] {
        // The >> in front of the path asks for appending, which is why the old line must survive.
        setenv("KAVO_LOGFILE", (">>" + path).c_str(), 1);
        unsetenv("KAVO_LOGFILE_FLAGS");
        log_printf("first message\n"); // written, since it does not name a file
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0);
    std::string log = read_whole_file(path);
    // rfind with position 0 can match only at the start, so this asks whether the log begins with
    // the old line.
    EXPECT_EQ(log.rfind("old line\n", 0), 0u) << log;
    EXPECT_NE(log.find("Logfile \"" + path + "\" opened\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] first message\n"), std::string::npos) << log;
}

TEST(LogFile, FlagsVariableReplacesTheMode)
{
    std::string folder = make_temp_folder();
    std::string path = folder + "/log.txt";
    FILE* existing = fopen(path.c_str(), "w");
    fputs("kept\n", existing);
    fclose(existing);
    auto result = run_in_subprocess([&] {
        // The flags variable overrides the mode that the > asks for: a+ keeps the existing text.
        // The path in the message below loses to the one set here.
        setenv("KAVO_LOGFILE", (">" + path).c_str(), 1);
        setenv("KAVO_LOGFILE_FLAGS", "a+", 1);
        log_printf("KAVO_LOGFILE=/nonexistent/elsewhere.txt");
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0);
    std::string log = read_whole_file(path);
    EXPECT_EQ(log.rfind("kept\n", 0), 0u) << log;
    EXPECT_NE(log.find("KAVO 0.31"), std::string::npos);
}

TEST(LogFile, NoFileWhenFirstMessageNamesNoneAndNoEnvironment)
{
    std::string folder = make_temp_folder();
    auto result = run_in_subprocess([&] {
        unsetenv("KAVO_LOGFILE");
        log_printf("an ordinary first message\n");
        // Too late: the decision is made once.
        log_printf("KAVO_LOGFILE=%s/late.txt", folder.c_str());
        log_printf("dropped\n");
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(read_whole_file(folder + "/late.txt"), "");
}

TEST(LogFile, MessagesStartingWith0x13AreNotWritten)
{
    std::string folder = make_temp_folder();
    std::string path = folder + "/lastlog.txt";
    auto result = run_in_subprocess([&] {
        unsetenv("KAVO_LOGFILE");
        unsetenv("KAVO_LOGFILE_FLAGS");
        log_printf("KAVO_LOGFILE=%s", path.c_str());
        // A hex escape runs on for as long as hex digits follow. It ends here because h is not
        // one; a word starting with a to f would be drawn into it.
        log_printf("\x13hidden\n");
        log_error("window creation failed");
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0);
    std::string log = read_whole_file(path);
    EXPECT_EQ(log.find("hidden"), std::string::npos);
    EXPECT_NE(log.find("] Error: window creation failed\n"), std::string::npos) << log;
}

// A link or a FIFO planted under the log's name: the file elsewhere keeps its
// bytes, start-up does not wait for a reader of the FIFO, standard error says
// why there is no log, and the run goes on without one. The alarm turns a
// blocked open into a failed test rather than a hung one.
TEST(LogFile, RefusesALinkOrAnythingButARegularFile)
{
    std::string folder = make_temp_folder();
    std::string outside = folder + "/outside.txt";
    FILE* existing = fopen(outside.c_str(), "w");
    fputs("not the log's\n", existing);
    fclose(existing);
    std::string link = folder + "/link_lastlog.txt";
    ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
    std::string fifo = folder + "/fifo_lastlog.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string dangling = folder + "/dangling_lastlog.txt";
    // The link's target does not exist. Opening the link for writing would create it, which the
    // lstat at the end of the test rules out.
    ASSERT_EQ(symlink((folder + "/made_through_link.txt").c_str(), dangling.c_str()), 0);

    // The flags vary because the refusal must not depend on the mode. A folder can be opened for
    // reading, so with r it is the kind of file that has to be checked, not whether the open
    // succeeds.
    struct { std::string path; const char* flags; const char* why; } cases[] = {
        { link, nullptr, "it is a symbolic link" },
        { link, "a", "it is a symbolic link" },
        { dangling, nullptr, "it is a symbolic link" },
        { fifo, nullptr, "it is not a regular file" },
        { fifo, "r+", "it is not a regular file" },
        { folder, "r", "it is not a regular file" },
    };
    for (const auto& c : cases) {
        auto result = run_in_subprocess([&] {
            alarm(5);
            unsetenv("KAVO_LOGFILE");
            if (c.flags) setenv("KAVO_LOGFILE_FLAGS", c.flags, 1);
            else unsetenv("KAVO_LOGFILE_FLAGS");
            log_printf("KAVO_LOGFILE=%s", c.path.c_str());
            log_printf("a message with nowhere to go\n");
            return 0;
        });
        EXPECT_EQ(result.exit_code, 0) << c.path;
        EXPECT_NE(result.output.find("Refusing the log file " + c.path + ": " + c.why), std::string::npos)
            << c.path << ": " << result.output;
    }
    EXPECT_EQ(read_whole_file(outside), "not the log's\n");
    struct stat info;
    // lstat does not follow links, so its failure means that nothing at all stands under that
    // name.
    EXPECT_NE(lstat((folder + "/made_through_link.txt").c_str(), &info), 0);
}

} // namespace
