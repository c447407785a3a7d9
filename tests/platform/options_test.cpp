/*
 * Checks how settings are looked up in the bracketed text of KAVO_OPTIONS, as booleans and as
 * integers. The lookups run in child processes, because the text is read once per process and a
 * second case would otherwise see the first one's settings. The child reports on the value through
 * its exit code, and the parent then reads the log file for the complaint about an unknown
 * setting.
 */
#include "platform/log.h"
#include "platform/options.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct option_case {
    const char* options;
    const char* name;
    bool is_bool;
    int default_value;
    int want;
    bool logs_unrecognized;
};

// Words must match exactly: On is not on, so the default comes back and the log names the setting.
// A number is read up to the first foreign character, so 44100x gives 44100.
const option_case cases[] = {
    { "[threaded:on]", "threaded", true, 0, 1, false },
    { "[threaded:yes]", "threaded", true, 0, 1, false },
    { "[threaded:On]", "threaded", true, 0, 0, true },
    { "[threaded:no]", "threaded", true, 1, 0, false },
    { "[threaded:off][dsnd:on]", "dsnd", true, 0, 1, false },
    { "", "threaded", true, 1, 1, false },
    { "junk[threaded:off]more", "threaded", true, 1, 0, false },
    { "[threaded:on][threaded:off]", "threaded", true, 0, 1, false }, // first entry counts
    { "[sound-rate:44100]", "sound-rate", false, 22050, 44100, false },
    { "[sound-rate:44100x]", "sound-rate", false, 22050, 44100, false },
    { "[sound-rate: -12]", "sound-rate", false, 22050, -12, false },
    { "[sound-rate:fast]", "sound-rate", false, 22050, 22050, true },
    { "[sound-channels:8]", "sound-rate", false, 22050, 22050, false },
};

TEST(PlatformOptions, TableOfCases)
{
    for (const auto& c : cases) {
        std::string folder = make_temp_folder();
        std::string path = folder + "/log.txt";
        auto result = run_in_subprocess([&] {
            setenv("KAVO_OPTIONS", c.options, 1);
            unsetenv("KAVO_LOGFILE");
            unsetenv("KAVO_LOGFILE_FLAGS");
            // Sent before the lookup, so that a complaint lands in the file the parent reads.
            log_printf("KAVO_LOGFILE=%s", path.c_str());
            int got = c.is_bool ? option_bool(c.name, c.default_value) : option_int(c.name, c.default_value);
            return got == c.want ? 0 : 1;
        });
        EXPECT_EQ(result.exit_code, 0) << c.options << " " << c.name;
        bool logged = read_whole_file(path).find(std::string("unrecognized setting for ") + c.name + "\n") !=
                      std::string::npos;
        EXPECT_EQ(logged, c.logs_unrecognized) << c.options << " " << c.name;
    }
}

TEST(PlatformOptions, TextIsReadOnceForTheRun)
{
    auto result = run_in_subprocess([] {
        setenv("KAVO_OPTIONS", "[sound-rate:11025]", 1);
        int first = option_int("sound-rate", 22050);
        // Changes the environment after the first lookup; the answer must stay 11025.
        setenv("KAVO_OPTIONS", "[sound-rate:44100]", 1);
        int second = option_int("sound-rate", 22050);
        return first == 11025 && second == 11025 ? 0 : 1;
    });
    EXPECT_EQ(result.exit_code, 0);
}

} // namespace
