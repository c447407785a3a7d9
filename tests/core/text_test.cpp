/*
 * Table tests for small helpers: text matching, vector length and splitting seconds.
 */
#include "core/sleep.h"
#include "core/text.h"
#include "core/vecmath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Text, EndsWith)
{
    // A suffix longer than the text is no match, and an empty one matches even an empty text.
    struct { const char* text; const char* suffix; int want; } cases[] = {
        { "demos/race.qzdemo", ".qzdemo", 1 },
        { "demos/race.qzdemo", ".QZDEMO", 0 },
        { "a.gz", "x.a.gz", 0 },
        { "anything", "", 1 },
        { "", "", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(string_ends_with(c.text, c.suffix), c.want) << c.text << " " << c.suffix;
}

TEST(Text, MatchKeyword)
{
    // Leading blanks are skipped, and the keyword has to end at a blank or the end of the line.
    struct { const char* line; int want; } cases[] = {
        { "  say hello", 1 }, { "sayhello", 0 }, { "say", 1 }, { "\tsay\tx", 1 }, { "sa", 0 }, { "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(match_keyword(c.line, "say"), c.want) << '"' << c.line << '"';
}

TEST(Vector, Normalize3GivesUnitLength)
{
    // The length is 5, so 3 and -4 become 0.6 and -0.8.
    float v[3] = { 3.0f, 0.0f, -4.0f };
    normalize3(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], -0.8f);
}

TEST(Sleep, SecondsSplitIntoWholeAndMicroseconds)
{
    // The whole part rounds down, so -0.5 is -1 plus 500000 microseconds.
    struct { double t; int whole, us; } cases[] = { { 1.25, 1, 250000 }, { -0.5, -1, 500000 }, { 0.0, 0, 0 } };
    for (const auto& c : cases) {
        int whole, us;
        split_seconds(c.t, &whole, &us);
        EXPECT_EQ(whole, c.whole) << c.t;
        EXPECT_EQ(us, c.us) << c.t;
    }
}

} // namespace
