/*
 * Checks how a display mode list is built from what a system reports, and how a mode is chosen
 * from such a list. A fake_modes value stands for the system and is reached through three
 * callbacks, so the lists are the same on any machine. The build helper runs the real list builder
 * over it and copies the result into a vector. The logging test does the same in a subprocess,
 * where changes to the environment and the log stay out of the other tests.
 */
#include "platform/display_modes.h"
#include "platform/log.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A mode list as a system would report it, for building lists without SDL.
struct fake_modes {
    // Returned by fake_registry as its result; when false, the builder must not use the registry
    // mode.
    bool registry_known;
    reported_mode registry;
    std::vector<reported_mode> modes;
};

// The callbacks get the fake_modes back as the untyped context pointer that build stores in the
// source.
int32_t fake_count(void* c)
{
    return (int32_t)((fake_modes*)c)->modes.size();
}

// Fills the output even when the mode is unknown, so the return value alone tells whether it
// counts.
int fake_registry(void* c, reported_mode* out)
{
    auto* f = (fake_modes*)c;
    *out = f->registry;
    return f->registry_known;
}

int fake_mode_at(void* c, int32_t i, reported_mode* out)
{
    auto* f = (fake_modes*)c;
    // An index outside the list gives 0 and leaves the output untouched.
    if (i < 0 || i >= (int32_t)f->modes.size())
        return 0;
    *out = f->modes[(size_t)i];
    return 1;
}

// The built list ends at an entry whose width, height and depth are all zero. It is allocated for
// the caller, who releases it with free once the entries are copied.
std::vector<display_mode> build(fake_modes& f)
{
    display_mode_source source = { &f, fake_count, fake_registry, fake_mode_at };
    display_mode* list = build_display_mode_list(&source);
    std::vector<display_mode> out;
    for (display_mode* m = list; m->width || m->height || m->bits_per_pixel; m++)
        out.push_back(*m);
    free(list);
    return out;
}

// Seven reported modes plus the registry mode, of which four entries should survive: the 75 Hz
// repeat, the 4-bit mode, the registry mode's repeat and the 48-bit mode drop out.
fake_modes typical_system()
{
    return { true,
             { 1920, 1080, 32, 60 },
             { { 800, 600, 32, 60 },
               { 800, 600, 32, 75 },   // another refresh rate: listed once
               { 800, 600, 4, 60 },    // unusable depth
               { 1024, 768, 16, 60 },
               { 1920, 1080, 32, 60 }, // the registry mode again
               { 1280, 1024, 48, 60 }, // more than 32 bits
               { 1280, 1024, 32, 60 } } };
}

TEST(DisplayModes, RegistryModeFirstThenEachQualifyingModeOnce)
{
    fake_modes f = typical_system();
    std::vector<display_mode> list = build(f);
    ASSERT_EQ(list.size(), 4u);
    // The registry mode leads although it is fifth in the reported modes; the others keep their
    // reported order.
    const int32_t want[4][3] = { { 1920, 1080, 32 }, { 800, 600, 32 }, { 1024, 768, 16 }, { 1280, 1024, 32 } };
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(list[i].width, want[i][0]) << i;
        EXPECT_EQ(list[i].height, want[i][1]) << i;
        EXPECT_EQ(list[i].bits_per_pixel, want[i][2]) << i;
    }
}

TEST(DisplayModes, RegistryModeOfOddDepthOrUnknownIsNotListed)
{
    // A 12-bit registry mode is left out, but it doesn't block the 32-bit mode of the same size.
    fake_modes odd = { true, { 1600, 900, 12, 60 }, { { 1600, 900, 32, 60 } } };
    std::vector<display_mode> list = build(odd);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].bits_per_pixel, 32);

    fake_modes unknown = { false, {}, { { 640, 480, 16, 60 } } };
    list = build(unknown);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].width, 640);
}

TEST(DisplayModes, LogsEveryModeLookedAt)
{
    std::string path = make_temp_folder() + "/log.txt";
    // The value the lambda returns becomes the subprocess's exit code, checked before the log is
    // read.
    auto result = run_in_subprocess([&] {
        unsetenv("KAVO_LOGFILE");
        log_printf("KAVO_LOGFILE=%s", path.c_str());
        fake_modes f = typical_system();
        build(f);
        log_printf(nullptr);
        return 0;
    });
    ASSERT_EQ(result.exit_code, 0);
    std::string log = read_whole_file(path);
    // The patterns start at the closing bracket, so whatever stands before it on a log line
    // doesn't affect the match.
    const char* lines[] = {
        "] Registry mode is 1920x1080x32@60hz\n", "] Found mode 800x600x32@60hz\n",
        "] Found mode 800x600x4@60hz (ignored)\n", "] Found mode 1024x768x16@60hz\n",
        "] Found mode 1280x1024x48@60hz (ignored)\n", "] Found mode 1280x1024x32@60hz\n",
    };
    for (const char* line : lines)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("800x600x32@75hz"), std::string::npos) << "duplicates are skipped silently";
    EXPECT_EQ(log.find("Found mode 1920x1080"), std::string::npos) << "registry mode listed twice";
}

TEST(DisplayModes, ChoosesSmallestModeThatFitsElseFallback)
{
    // The all-zero entry ends the list. The fallback has a depth of 0, which no listed mode has,
    // so a result of 0 bits shows that it was used.
    const display_mode list[] = { { 800, 600, 32 }, { 1024, 768, 32 }, { 1280, 1024, 32 },
                                  { 1024, 768, 16 }, { 0, 0, 0 } };
    const display_mode fallback = { 1920, 1080, 0 };
    // The last field is the expected return value: 1 for a mode taken from the list, 0 for the
    // fallback. For 1000x700, 800x600 is too small and both 1024x768 entries fit, so the first of
    // them wins with 32 bits.
    struct { int32_t w, h, want_w, want_h, want_bits, listed; } cases[] = {
        { 1000, 700, 1024, 768, 32, 1 },   // the earlier of two equal sizes
        { 800, 600, 800, 600, 32, 1 },     // an exact fit
        { 1, 1, 800, 600, 32, 1 },
        { 1025, 600, 1280, 1024, 32, 1 },  // too wide for 1024
        { 2000, 2000, 1920, 1080, 0, 0 },  // nothing fits
    };
    for (const auto& c : cases) {
        display_mode chosen;
        int listed = choose_display_mode(list, c.w, c.h, fallback, &chosen);
        EXPECT_EQ(listed, c.listed) << c.w << "x" << c.h;
        EXPECT_EQ(chosen.width, c.want_w) << c.w << "x" << c.h;
        EXPECT_EQ(chosen.height, c.want_h) << c.w << "x" << c.h;
        EXPECT_EQ(chosen.bits_per_pixel, c.want_bits) << c.w << "x" << c.h;
    }
    display_mode chosen;
    // A null list counts as an empty one: the result is 0 and the fallback is still written out.
    EXPECT_EQ(choose_display_mode(nullptr, 640, 480, fallback, &chosen), 0);
    EXPECT_EQ(chosen.width, 1920);
}

} // namespace
