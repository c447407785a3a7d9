/*
 * Checks how a requested display mode and the GL options turn into context attributes: the choice
 * itself, the desktop fallback from an ES choice, and the reading of the options. Option
 * initialisers run gles, glcore, glmajor, glminor. The environment is changed only in a child
 * process, so the setting does not reach other tests.
 */
#include "platform/display.h"
#include "platform/gl_attributes.h"
#include "tests/support/subprocess.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(GlAttributes, ColourBitsComeFromTheModeWordsLowByte)
{
    gl_option_values desktop = { 0, 1, 3, 2 };
    // 15 and 16 differ only in green, 5 bits against 6. The rows with mode_word_fullscreen show
    // that the flag does not disturb the bit count.
    struct { uint32_t mode_word; int32_t r, g, b; } cases[] = {
        { 32, 8, 8, 8 },
        { 32 | mode_word_fullscreen, 8, 8, 8 },
        { 24, 8, 8, 8 },
        { 16, 5, 6, 5 },
        { 16 | mode_word_fullscreen, 5, 6, 5 },
        { 15, 5, 5, 5 },
        { 8, 3, 3, 2 },
    };
    for (const auto& c : cases) {
        gl_attributes a = choose_gl_attributes(c.mode_word, 8, 24, 8, 32, desktop);
        EXPECT_EQ(a.red_bits, c.r) << c.mode_word;
        EXPECT_EQ(a.green_bits, c.g) << c.mode_word;
        EXPECT_EQ(a.blue_bits, c.b) << c.mode_word;
        EXPECT_EQ(a.alpha_bits, 8);
        EXPECT_EQ(a.depth_bits, 24);
        EXPECT_EQ(a.stencil_bits, 8);
        EXPECT_EQ(a.accumulation_bits, 8) << "a quarter of the total per channel";
    }
}

TEST(GlAttributes, VersionAndProfile)
{
    // Major and minor are raised as a pair: core 2.1 becomes 3.2, not 3.1. 4.1 stays as it is
    // although its minor is below 2.
    struct { gl_option_values options; int32_t major, minor, profile; } cases[] = {
        { { 0, 1, 3, 1 }, 3, 2, gl_profile_core },  // core starts at 3.2
        { { 0, 1, 2, 1 }, 3, 2, gl_profile_core },
        { { 0, 1, 4, 5 }, 4, 5, gl_profile_core },
        { { 0, 0, 3, 1 }, 3, 2, 0 },                // compatibility, raised alike
        { { 0, 0, 4, 1 }, 4, 1, 0 },
        { { 1, 1, 3, 1 }, 3, 1, gl_profile_es },    // gles wins over glcore
        { { 1, 0, 2, 0 }, 3, 0, gl_profile_es },    // ES is at least 3.0
    };
    for (const auto& c : cases) {
        gl_attributes a = choose_gl_attributes(16, 0, 16, 0, 0, c.options);
        EXPECT_EQ(a.major, c.major) << c.options.glmajor << "." << c.options.glminor;
        EXPECT_EQ(a.minor, c.minor) << c.options.glmajor << "." << c.options.glminor;
        EXPECT_EQ(a.profile, c.profile) << c.options.glmajor << "." << c.options.glminor;
    }
}

TEST(GlAttributes, EsFallbackTakesTheProfileGlcoreChooses)
{
    gl_option_values options = { 1, 1, 3, 1 };
    gl_attributes es = choose_gl_attributes(32, 0, 16, 0, 0, options);
    gl_attributes desktop = desktop_fallback(es, options);
    EXPECT_EQ(desktop.profile, gl_profile_core);
    EXPECT_EQ(desktop.major, 3);
    EXPECT_EQ(desktop.minor, 2);
    EXPECT_EQ(desktop.red_bits, 8);
    // es was chosen while glcore was on, so a profile of 0 shows that the fallback goes by the
    // options it is given now.
    options.glcore = 0;
    EXPECT_EQ(desktop_fallback(es, options).profile, 0);
}

TEST(GlAttributes, OptionsDefaultToTheRequestAndOverrideIt)
{
    auto result = run_in_subprocess([] {
        setenv("KAVO_OPTIONS", "[gles:off][glmajor:4][glminor:3]", 1);
        gl_option_values v = read_gl_options(3, 1, gl_profile_es);
        if (v.gles != 0 || v.glcore != 0 || v.glmajor != 4 || v.glminor != 3)
            return 1;
        // The options do not mention glcore, so it follows the core profile requested.
        v = read_gl_options(3, 1, gl_profile_core);
        return v.glcore == 1 && v.gles == 0 ? 0 : 2;
    });
    EXPECT_EQ(result.exit_code, 0) << result.output;
    gl_option_values v = read_gl_options(3, 1, gl_profile_es);
    // The defaults show only if whoever runs the tests has not set the variable.
    if (!getenv("KAVO_OPTIONS")) {
        EXPECT_EQ(v.gles, 1);
        EXPECT_EQ(v.glcore, 0);
        EXPECT_EQ(v.glmajor, 3);
        EXPECT_EQ(v.glminor, 1);
    }
}

} // namespace
