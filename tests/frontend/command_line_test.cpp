/*
 * Feeds argument lists built in memory through a complete command-line read and compares the exit
 * code, the message text and the fields left in the two result records. Each test but the last
 * goes through parsed, whose constructor does the whole read, so a test body holds just inputs and
 * expectations. An exit code of -1 means start-up carries on, 0 that the program ends as asked,
 * and 1 that an argument was rejected with its reason in line.messages. Single-value options and
 * errors are table-driven, so covering another option mostly means adding a row. The last test
 * drives the option matchers directly on a hand-made cursor.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/command_line.h"

namespace {

// Holds one finished read together with the strings it was made from, so pointers into the
// arguments stay valid as long as the object does. A copy would get its own storage but keep argv
// pointing into the original's strings, so hand it on by reference, as the table's read functions
// do.
struct parsed {
    command_line line;
    program_options_record options = default_program_options();
    int32_t exit_code;
    std::vector<std::string> storage;
    std::vector<char*> argv;

    explicit parsed(std::vector<std::string> args)
    {
        storage = std::move(args);
        // The program name takes argv[0]. It has to go in before any pointer is taken, because
        // inserting shifts or reallocates the strings.
        storage.insert(storage.begin(), "velmoor");
        // data() gives the writable, null-terminated pointer that a char* list needs. From here on
        // storage must not grow or change.
        for (std::string& s : storage) argv.push_back(s.data());
        // Defaults go in before the read, so a field that no argument mentions still has a defined
        // value to check.
        command_line_defaults(&line, 0, 0, 1, 0);
        // The count includes the program name. Unlike main's own argv, no null pointer follows the
        // last entry, so the count alone marks the end.
        exit_code = read_command_line((int)argv.size(), argv.data(), &line, &options);
    }
};

TEST(CommandLine, NoArgumentsKeepTheDefaults)
{
    parsed p({});
    EXPECT_EQ(p.exit_code, -1);
    EXPECT_STREQ(p.line.messages, "");
    EXPECT_EQ(p.line.gl_major, 3);
    EXPECT_EQ(p.line.gl_minor, 1);
    EXPECT_EQ(p.line.gl_profile, gl_profile_core_option);
    EXPECT_EQ(p.line.hud_shown, 1);
    EXPECT_EQ(p.line.pause_shown, 1);
    EXPECT_EQ(p.line.colour_depth, 16);
    EXPECT_EQ(p.line.depth_bits, 16);
    EXPECT_EQ(p.line.draw_ping, 1);
    EXPECT_FLOAT_EQ(p.line.chase_centre[1], 2.52f);
    // "No file given" is a null pointer rather than an empty string, which the test of a trailing
    // "--" relies on too.
    EXPECT_EQ(p.line.demo, nullptr);
    // The window width lives in the second record, filled by default_program_options, so this
    // checks that reading an empty list leaves that one alone as well.
    EXPECT_EQ(p.options.window_width, 640);
}

// Each option with a value, in both spellings, lands in the same field.
struct value_case {
    const char* name;
    const char* value;
    // A lambda without captures converts to this plain function pointer, so each row can pick a
    // field from either record. Returning double lets integer and float fields share one table.
    double (*read)(const parsed&);
    // Compared after a cast to float, which is why limits such as 0.000001f are written as float
    // literals.
    double expected;
};

// Rows show limits and scaling as well as plain storage. Texture detail is held to 0..4, so -3
// gives 0 and 9 gives 4. The erode amount is held to 0..100 and then multiplied by 1024: 0.5 gives
// 512, and 500 is cut to 100 and gives 102400. Fake lag goes from milliseconds to seconds with a
// ceiling of 1, so 250 gives 0.25. One --max-detail-distance sets two fields, hence its two rows.
// The depth options accept trailing text and turn "junk" into 0 instead of failing.
const value_case value_cases[] = {
    {"--texture-detail", "3", [](const parsed& p) { return (double)p.options.texture_reduction; }, 3},
    {"--texture-detail", "-3", [](const parsed& p) { return (double)p.options.texture_reduction; }, 0},
    {"--texture-detail", "9", [](const parsed& p) { return (double)p.options.texture_reduction; }, 4},
    {"--roostfrequency", "5000", [](const parsed& p) { return (double)p.options.roost_limit; }, 1000},
    {"--roostfrequency", "-1", [](const parsed& p) { return (double)p.options.roost_limit; }, 0},
    {"--erode", "0.5", [](const parsed& p) { return (double)p.line.erode_amount; }, 512},
    {"--erode", "500", [](const parsed& p) { return (double)p.line.erode_amount; }, 102400},
    {"--erode", "-2", [](const parsed& p) { return (double)p.line.erode_amount; }, 0},
    {"--detail", "0.04", [](const parsed& p) { return (double)p.options.terrain_detail; }, 0.04f},
    {"--max-detail-distance", "100", [](const parsed& p) { return (double)p.options.far_model_detail; }, 105},
    {"--max-detail-distance", "100", [](const parsed& p) { return (double)p.options.near_model_detail; }, 100},
    {"--lod-scale", "0", [](const parsed& p) { return (double)p.options.model_lod_scale; }, 0.000001f},
    {"--lod-scale", "1e9", [](const parsed& p) { return (double)p.options.model_lod_scale; }, 1000000.0f},
    {"--lod-bias", "-7.5", [](const parsed& p) { return (double)p.options.model_lod_bias; }, -7.5},
    {"--lock-fps", "30", [](const parsed& p) { return (double)p.line.lock_fps; }, 30},
    {"--fake-lag", "250", [](const parsed& p) { return (double)p.line.fake_lag_seconds; }, 0.25f},
    {"--fake-lag", "5000", [](const parsed& p) { return (double)p.line.fake_lag_seconds; }, 1},
    {"--fake-loss", "250", [](const parsed& p) { return (double)p.line.fake_loss_percent; }, 100},
    {"--rotate-lineup", "3", [](const parsed& p) { return (double)p.line.rotate_lineup; }, 3},
    {"--width", "1024", [](const parsed& p) { return (double)p.options.window_width; }, 1024},
    {"--height", "700", [](const parsed& p) { return (double)p.options.window_height; }, 700},
    {"--depth", "24x", [](const parsed& p) { return (double)p.line.colour_depth; }, 24},
    {"--zdepth", "junk", [](const parsed& p) { return (double)p.line.depth_bits; }, 0},
    {"--draw-fps", "1", [](const parsed& p) { return (double)p.line.draw_fps; }, 1},
    {"--draw-time", "1", [](const parsed& p) { return (double)p.line.draw_time; }, 1},
    {"--draw-ping", "0", [](const parsed& p) { return (double)p.line.draw_ping; }, 0},
    {"--draw-speed", "2", [](const parsed& p) { return (double)p.line.draw_speed; }, 2},
    {"--draw-render-stats", "1", [](const parsed& p) { return (double)p.line.draw_render_stats; }, 1},
};

TEST(CommandLine, ValuesInBothSpellings)
{
    for (const value_case& c : value_cases) {
        // Written apart, the next argument is taken as the value even when it begins with a dash,
        // as the rows with -3 and -7.5 need.
        parsed separate({c.name, c.value});
        parsed joined({std::string(c.name) + "=" + c.value});
        EXPECT_EQ(separate.exit_code, -1) << c.name << " " << c.value;
        EXPECT_EQ(joined.exit_code, -1) << c.name << "=" << c.value;
        EXPECT_FLOAT_EQ((float)c.read(separate), (float)c.expected) << c.name << " " << c.value;
        EXPECT_FLOAT_EQ((float)c.read(joined), (float)c.expected) << c.name << "=" << c.value;
    }
}

TEST(CommandLine, Flags)
{
    parsed p({"--fugly", "--nosound", "--novertexarrays", "--learn", "--super-debug", "--practice", "--warp",
              "--record-video", "--editor", "--hidden-pause", "--hidden-hud", "--accurate-skip", "--glfinish",
              "--print-orientation", "--terrain-wireframe", "--disable-tmesh"});
    // Stops here with the message on a rejected flag, since reading ends at an error and the
    // checks below would then fail for flags that were never reached.
    ASSERT_EQ(p.exit_code, -1) << p.line.messages;
    EXPECT_EQ(p.options.plain_look, 1);
    EXPECT_EQ(p.line.no_sound, 1);
    EXPECT_EQ(p.options.no_vertex_arrays, 1);
    EXPECT_EQ(p.line.learn_lines, 1);
    EXPECT_EQ(p.options.debug_level, 2);
    EXPECT_EQ(p.options.practice, 1);
    EXPECT_EQ(p.line.warp, 1);
    EXPECT_EQ(p.line.record_video, 1);
    EXPECT_EQ(p.line.editor, 1);
    // The hidden options clear fields that start at 1, so 0 here proves that the flag acted.
    EXPECT_EQ(p.line.pause_shown, 0);
    EXPECT_EQ(p.line.hud_shown, 0);
    EXPECT_EQ(p.line.accurate_skip, 1);
    EXPECT_EQ(p.line.glfinish, 1);
    EXPECT_EQ(p.line.print_orientation, 1);
    EXPECT_EQ(p.line.terrain_wireframe, 1);
    EXPECT_EQ(p.options.terrain_mesh, 0);

    // Later arguments override earlier ones: --nolearn undoes the --learn before it. --debug gives
    // level 1, where --super-debug above gives 2.
    parsed later({"--learn", "--nolearn", "--debug"});
    EXPECT_EQ(later.line.learn_lines, 0);
    EXPECT_EQ(later.options.debug_level, 1);
}

TEST(CommandLine, TextValues)
{
    // Mixes both spellings in one list, so a joined value must use up one argument and a separate
    // value two for the following names to be found.
    parsed p({"--track", "tracks/stock", "--password=a=b", "--record-audio", "out.raw", "--chase-center",
              "1,2.5,-3"});
    ASSERT_EQ(p.exit_code, -1) << p.line.messages;
    EXPECT_STREQ(p.line.track, "tracks/stock");
    // Only the first "=" separates the name from the value.
    EXPECT_STREQ(p.line.password, "a=b");
    EXPECT_STREQ(p.line.record_audio, "out.raw");
    EXPECT_FLOAT_EQ(p.line.chase_centre[0], 1.0f);
    EXPECT_FLOAT_EQ(p.line.chase_centre[1], 2.5f);
    EXPECT_FLOAT_EQ(p.line.chase_centre[2], -3.0f);

    // A leading "velmoor:" is removed, while the colon before the port stays. The plain address
    // below passes through unchanged.
    parsed connect({"--connect", "velmoor:race.example:26000"});
    EXPECT_STREQ(connect.line.connect, "race.example:26000");
    parsed plain({"--connect=race.example"});
    EXPECT_STREQ(plain.line.connect, "race.example");
}

TEST(CommandLine, GlVersionForms)
{
    struct gl_case {
        const char* value;
        int32_t major, minor, profile;
    };
    // A bare version selects the compatibility profile, although leaving the option out altogether
    // gives 3.1 core. The dialect may follow the number directly or after a blank: "3.3core" and
    // "3.3 core" both give 3, 3 and core.
    const gl_case cases[] = {
        {"3.3", 3, 3, gl_profile_compatibility_option},
        {"3.3core", 3, 3, gl_profile_core_option},
        {"3.3 core", 3, 3, gl_profile_core_option},
        {"4.5compatibility", 4, 5, gl_profile_compatibility_option},
        {"3.0es", 3, 0, gl_profile_es_option},
    };
    for (const gl_case& c : cases) {
        parsed p({"--glversion", c.value});
        // A fatal assertion leaves the whole test, so the rows after a failing one are not tried.
        ASSERT_EQ(p.exit_code, -1) << c.value;
        EXPECT_EQ(p.line.gl_major, c.major) << c.value;
        EXPECT_EQ(p.line.gl_minor, c.minor) << c.value;
        EXPECT_EQ(p.line.gl_profile, c.profile) << c.value;
    }
}

TEST(CommandLine, ErrorsEndWithExitCodeOne)
{
    struct error_case {
        // A full list rather than a name and a value, so that a row can use the joined form, a
        // lone option or two file names.
        std::vector<std::string> args;
        const char* message;
    };
    // Out-of-range numbers are not treated alike: --width rejects 0 and -640, whereas
    // --texture-detail pulls -3 up to 0 and fails just on text that is no number. The message
    // texts are matched exactly, including the lower-case "bad arg" of --glversion.
    const error_case cases[] = {
        {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n"},
        {{"--ground-texture-detail=x"}, "Bad arg for --ground-texture-detail\n"},
        {{"--roostfrequency", "many"}, "Bad arg for --roostfrequency\n"},
        {{"--erode", "a"}, "Bad arg for --erode\n"},
        {{"--detail", ""}, "Bad arg for --detail\n"},
        // The tolerance divides the ground's errors.
        {{"--detail", "0"}, "Bad arg for --detail\n"},
        {{"--detail=-0.02"}, "Bad arg for --detail\n"},
        {{"--detail", "nan"}, "Bad arg for --detail\n"},
        {{"--detail", "inf"}, "Bad arg for --detail\n"},
        {{"--max-detail-distance", "far"}, "Bad arg for --max-detail-distance\n"},
        {{"--lod-scale", "x"}, "Bad arg for --lod-scale\n"},
        {{"--lod-bias", "x"}, "Bad arg for --lod-bias\n"},
        {{"--lock-fps", "x"}, "Bad arg for --lock-fps\n"},
        {{"--fake-lag", "x"}, "Bad arg for --fake-lag\n"},
        {{"--fake-loss", "x"}, "Bad arg for --fake-loss\n"},
        {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n"},
        {{"--width", "0"}, "Bad arg for --width\n"},
        {{"--width", "-640"}, "Bad arg for --width\n"},
        {{"--height", "tall"}, "Bad arg for --height\n"},
        {{"--glversion", "3"}, "bad arg for --glversion\n"},
        {{"--glversion", "3.3metal"},
         "unknown OpenGL dialect for --glversion (must be 'compatibility', 'core' or 'es')\n"},
        {{"--frobnicate"}, "bad option '--frobnicate'\n"},
        {{"-x"}, "bad option '-x'\n"},
        {{"one.qzdemo", "two.qzdemo"}, "Too many files!\n"},
        // A value option standing last has no value.
        {{"--texture-detail"}, "Bad arg for --texture-detail\n"},
        {{"--track"}, "Missing folder for --track\n"},
        {{"--record-audio"}, "Missing file name for --record-audio\n"},
    };
    for (const error_case& c : cases) {
        parsed p(c.args);
        EXPECT_EQ(p.exit_code, 1) << c.args[0];
        // Compares the complete text, so a second message added after the first error would fail
        // the row.
        EXPECT_STREQ(p.line.messages, c.message) << c.args[0];
        // Only an unknown option is answered with the options list.
        EXPECT_EQ(p.line.show_options, strncmp(c.message, "bad option", 10) == 0) << c.args[0];
    }
}

TEST(CommandLine, HelpAsksForTheListAndEndsWithZero)
{
    for (const char* name : {"--help", "-h"}) {
        // The unknown option after the help request must go unreported: reading stops at the
        // request, which keeps the exit code at 0 and the messages empty.
        parsed p({"--warp", name, "--frobnicate"});
        EXPECT_EQ(p.exit_code, 0) << name;
        EXPECT_EQ(p.line.show_options, 1) << name;
        EXPECT_STREQ(p.line.messages, "") << name;
    }
}

// Every option the list names is one the reading takes: each listed name,
// given with a value, is read without "bad option".
TEST(CommandLine, TheListNamesTheOptionsTheReadingTakes)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    print_command_line_options(out);
    // The stream sets text and size when it is flushed or closed, so neither can be used before
    // this call.
    fclose(out);
    // The string stream takes its own copy, which allows the buffer to be freed on the next line.
    // Releasing it is the caller's duty with open_memstream.
    std::istringstream lines(text);
    free(text);
    std::string line;
    // Takes the usage line off first, so that the loop below meets option lines alone.
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("Usage: velmoor", 0), 0u) << line;
    std::set<std::string> listed;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, value;
        words >> name >> value;
        // Searching backwards from position 0 can match just at the start, which makes this a test
        // for a prefix.
        ASSERT_EQ(line.rfind("  -", 0), 0u) << line;
        EXPECT_TRUE(listed.insert(name).second) << "listed twice: " << name;
        // One value serves for all names. A flag leaves the "1" to be read as a file name, and an
        // option such as --glversion rejects it with "bad arg", so the check looks for "bad
        // option" alone and ignores the exit code.
        parsed p({name, "1"});
        EXPECT_EQ(std::string(p.line.messages).find("bad option"), std::string::npos) << line;
    }
    // A sample of the options the reading is known to take, from both ends
    // of the table.
    for (const char* name : {"--fugly", "--nosound", "--track", "--width", "--glversion", "--disable-tmesh", "--help"})
        EXPECT_TRUE(listed.count(name)) << name;
}

// --open-home among other options still opens the home folder and ends the
// program: what follows it is not read.
TEST(CommandLine, OpenHomeEndsTheReadingWherever)
{
    parsed p({"--debug", "--open-home", "--width", "not-a-number", "--frobnicate"});
    EXPECT_EQ(p.exit_code, 0);
    EXPECT_EQ(p.line.open_home, 1);
    EXPECT_STREQ(p.line.messages, "");
    EXPECT_EQ(p.options.debug_level, 1);
    // Whichever comes first decides: the bad width ends the reading with 1 before --open-home is
    // reached.
    parsed after_error({"--width", "x", "--open-home"});
    EXPECT_EQ(after_error.exit_code, 1);
    EXPECT_EQ(after_error.line.open_home, 0);
    parsed none({"--warp"});
    EXPECT_EQ(none.line.open_home, 0);
}

TEST(CommandLine, BikesOnlyPrintsItsNotice)
{
    parsed p({"--bikes", "yz250f", "--warp"});
    EXPECT_EQ(p.exit_code, -1);
    // Text in messages does not by itself mean failure, as the exit code here is still -1. Callers
    // have to judge by the code.
    EXPECT_STREQ(p.line.messages, "--bikes doesn't do anything anymore\n");
    EXPECT_EQ(p.line.warp, 1);
}

TEST(CommandLine, FileNamesAndTheEndOfOptions)
{
    parsed demo({"--warp", "race.qzdemo"});
    EXPECT_EQ(demo.exit_code, -1);
    EXPECT_STREQ(demo.line.demo, "race.qzdemo");

    // After "--" everything is a file, even what looks like an option.
    parsed ended({"--", "--warp"});
    EXPECT_EQ(ended.exit_code, -1);
    EXPECT_STREQ(ended.line.demo, "--warp");
    EXPECT_EQ(ended.line.warp, 0);

    // The second name is what fails. Had --nosound still counted as an option, there would be one
    // file and no error.
    parsed two({"--", "-a.qzdemo", "--nosound"});
    EXPECT_EQ(two.exit_code, 1);
    EXPECT_STREQ(two.line.messages, "Too many files!\n");
    EXPECT_EQ(two.line.no_sound, 0);

    parsed last({"--nosound", "--"});
    EXPECT_EQ(last.exit_code, -1);
    EXPECT_EQ(last.line.demo, nullptr);
}

TEST(CommandLine, MatchersConsumeWhatTheyMatch)
{
    std::string a = "--detail=0.5", b = "--detail", c = "7", d = "--details";
    char* args[] = {a.data(), b.data(), c.data(), d.data()};
    // Four arguments remain and the options have not ended. No program name stands in front,
    // because the cursor begins at the first argument to match.
    option_cursor cursor = {4, args, 0};
    const char* value = nullptr;
    ASSERT_EQ(match_option_value(&cursor, "--detail", &value), 1);
    EXPECT_STREQ(value, "0.5");
    // The joined form took one argument, leaving three. This match takes the name and the "7"
    // after it, leaving one.
    ASSERT_EQ(match_option_value(&cursor, "--detail", &value), 1);
    EXPECT_STREQ(value, "7");
    EXPECT_EQ(cursor.remaining, 1);
    // Names are compared whole: "--details" begins with "--detail" but matches neither matcher,
    // and a failed match consumes nothing.
    EXPECT_EQ(match_option_value(&cursor, "--detail", &value), 0);
    EXPECT_EQ(match_option_flag(&cursor, "--detail"), 0);
    EXPECT_EQ(cursor.remaining, 1);
    EXPECT_EQ(match_option_flag(&cursor, "--details"), 1);
    EXPECT_EQ(cursor.remaining, 0);
    // With nothing remaining the matcher reports no match.
    EXPECT_EQ(match_option_flag(&cursor, "--details"), 0);

    std::string dashes = "--", flag = "--warp";
    char* ending[] = {dashes.data(), flag.data()};
    option_cursor end = {2, ending, 0};
    // The flag matcher does not treat "--" specially; the value matcher ends the options.
    EXPECT_EQ(match_option_flag(&end, "--"), 1);
    // The match above consumed the "--", so the cursor is set back to the start for the value
    // matcher.
    end = {2, ending, 0};
    // Returning 0 does not mean that nothing changed: this call finds no value yet sets
    // options_ended. Code that tries several matchers in turn has to allow for that.
    EXPECT_EQ(match_option_value(&end, "--x", &value), 0);
    EXPECT_EQ(end.options_ended, 1);
    EXPECT_EQ(match_option_flag(&end, "--warp"), 0);
}

} // namespace
