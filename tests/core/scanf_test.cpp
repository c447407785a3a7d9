/*
 * Pins down how vfs_scanf reads a stream, mostly by tables of input, format and expected outcome.
 * Each case writes its text to a file, opens it, scans once, then compares the return value, the
 * stored values and the unread rest. The rest matters because callers scan the same stream again
 * and again, so a character taken or left wrongly would upset the next call.
 */
#include "core/vfs_scanf.h"
#include "tests/core/stream_fixtures.h"

#include <cmath>
#include <cstdlib>

namespace {

// A read stream over the given text (written to a file in a fresh folder).
struct text_stream {
    // Members are destroyed in reverse order, so the stream goes before the folder that holds its
    // file.
    temp_folder folder;
    test_stream s;
    explicit text_stream(const std::string& text)
    {
        write_file(folder / "text", text);
        EXPECT_TRUE(s.open_path(folder / "text"));
    }
    vfs_file* operator*() { return s.stream; }
    std::string rest() { return s.read_all(); }
};

TEST(Scanf, IntegersCountsAndEndOfInput)
{
    // A result of -1 means that the input ended or a literal did not match, even after a value was
    // stored: "5 x" with "%d %%" stores 5 and returns -1. Characters accepted before a failure
    // stay consumed, so "- 5" leaves " 5" and "ct04 3" leaves "4 3". 4294967297 is 2^32 + 1 and
    // wraps to 1. A width includes the sign: "%2d" takes "-1" from "-123".
    struct { const char* input; const char* format; int want; int32_t a, b; const char* rest; } cases[] = {
        { "12 x", "%d %d", 1, 12, 0, "x" },
        { "12 34", "%d %d", 2, 12, 34, "" },
        { "", "%d %d", -1, 0, 0, "" },
        { "   ", "%d", -1, 0, 0, "" },
        { "abc", "%d", 0, 0, 0, "abc" },
        { "4294967297", "%d", 1, 1, 0, "" },
        { "-17+4", "%d%d", 2, -17, 4, "" },
        { "- 5", "%d", 0, 0, 0, " 5" },
        { "0x1F 017", "%i %i", 2, 31, 15, "" },
        { "0x1f", "%x", 1, 0, 0, "x1f" },
        { "1f FF", "%x %X", 2, 31, 255, "" },
        { "778", "%o", 1, 63, 0, "8" },
        { "123456", "%3d%d", 2, 123, 456, "" },
        { "-123", "%2d", 1, -1, 0, "23" },
        { "12 7", "%*d %d", 1, 7, 0, "" },
        { "ct04 3", "ct03 %d ", -1, 0, 0, "4 3" },
        { "ct03 3 ", "ct03 %d ", 1, 3, 0, "" },
        { "5 %", "%d %%", 1, 5, 0, "" },
        { "5 x", "%d %%", -1, 5, 0, "x" },
        { "9 8", "%d %u", 1, 9, 0, "8" },
        { "7", "%d x", -1, 7, 0, "" },
    };
    for (const auto& c : cases) {
        text_stream t(c.input);
        // Both start at zero, so a conversion that was never reached shows as 0 in the table.
        int32_t a = 0, b = 0;
        EXPECT_EQ(vfs_scanf(*t, c.format, &a, &b), c.want) << '"' << c.input << "\" " << c.format;
        EXPECT_EQ(a, c.a) << c.input;
        EXPECT_EQ(b, c.b) << c.input;
        EXPECT_EQ(t.rest(), c.rest) << c.input;
    }
}

TEST(Scanf, ShortIntegersAndCharactersConsumed)
{
    text_stream t("70000 -2  word\nnext");
    int16_t small = 0;
    int32_t wide = 0, after_word = 0, before = 0;
    char word[10];
    // The counts include skipped blanks: "70000 -2" is 8 characters, and two blanks and "word"
    // make 14. The %n conversions are not part of the returned 3, and 70000 keeps only its low 16
    // bits, 4464.
    EXPECT_EQ(vfs_scanf(*t, "%hd %d%n %9s%n", &small, &wide, &before, word, &after_word), 3);
    EXPECT_EQ(small, (int16_t)70000);
    EXPECT_EQ(wide, -2);
    EXPECT_EQ(before, 8);
    EXPECT_EQ(after_word, 14);
    EXPECT_STREQ(word, "word");
    // The newline that ended the word waits in pushback and counts as
    // consumed by the call that takes it.
    int16_t n16 = -1;
    EXPECT_EQ(vfs_scanf(*t, "\n%4s%hn", word, &n16), 1);
    EXPECT_STREQ(word, "next");
    EXPECT_EQ(n16, 5);
}

TEST(Scanf, StringsCharactersAndSets)
{
    // A dash is a plain character at either end of a set and a range between two others; a "]"
    // that comes first, also after "^", belongs to the set. Sets and %c do not skip blanks, so "
    // ab" fails against [a-z]. A %3c that meets the end after two characters stores them but
    // returns -1.
    struct { const char* input; const char* format; int want; const char* a; const char* rest; } cases[] = {
        { "abcdefghijklmnopqrst tail", "%15s", 1, "abcdefghijklmno", "pqrst tail" },
        { "  word", "%80s", 1, "word", "" },
        { "", "%80s", -1, "", "" },
        { "xyz-abc", "%20[a-z]", 1, "xyz", "-abc" },
        { "a-b-c]d", "%20[-a-c]", 1, "a-b-c", "]d" },
        { "]]x", "%20[]]", 1, "]]", "x" },
        { "abc]x", "%20[^]]", 1, "abc", "]x" },
        { "az-q", "%20[az-]", 1, "az-", "q" },
        { "9abc", "%20[a-z]", 0, "", "9abc" },
        { " ab", "%20[a-z]", 0, "", " ab" },
        { "", "%20[a-z]", -1, "", "" },
        { "ab cd", "%3c", 1, "ab ", "cd" },
        { "ab", "%3c", -1, "ab", "" },
        { "q", "%c", 1, "q", "" },
    };
    for (const auto& c : cases) {
        text_stream t(c.input);
        char a[32];
        // Zeroing ends the text for %c, which by the C rules writes no terminator, and leaves ""
        // where nothing is stored.
        memset(a, 0, sizeof a);
        EXPECT_EQ(vfs_scanf(*t, c.format, a), c.want) << '"' << c.input << "\" " << c.format;
        EXPECT_STREQ(a, c.a) << c.input << " " << c.format;
        EXPECT_EQ(t.rest(), c.rest) << c.input << " " << c.format;
    }
}

TEST(Scanf, CommentSkipper)
{
    struct { const char* input; int want; const char* rest; } cases[] = {
        { "# a comment line\n12", 1, "\n12" },
        { "\n  #\n12", 1, "\n12" },
        { "12 # not here", 0, "12 # not here" },
        { "", -1, "" },
        { "   \n ", -1, "" },
    };
    for (const auto& c : cases) {
        text_stream t(c.input);
        char hash[2];
        // Blanks are skipped, one "#" is stored and the rest of its line is thrown away. The
        // result tells a caller what stood there: 1 for a comment, 0 for other text, left unread
        // from its first character, -1 for the end. A bare "#" still gives 1, as the suppressed
        // set may match nothing.
        EXPECT_EQ(vfs_scanf(*t, " %1[#]%*[^\n]", hash), c.want) << '"' << c.input << '"';
        EXPECT_EQ(t.rest(), c.rest) << c.input;
    }
    // The suppressed set and %n measure the rest of a line.
    text_stream t("skip these 17 chars\nnext");
    int32_t n = 0;
    EXPECT_EQ(vfs_scanf(*t, "%*[^\n]%n", &n), 0);
    // Nineteen characters stand before the newline, whatever number the text itself gives.
    EXPECT_EQ(n, 19);
}

TEST(Scanf, FloatingPointCases)
{
    // An exponent mark without digits is consumed but changes nothing: "1ex" gives 1 and leaves
    // "x". Since one place of the width is kept for the sign, "%3lf" takes only "1e" from "1e5",
    // and "%1lf" has no room for a digit. Exponents too long for an integer must still end in zero
    // or infinity.
    struct { const char* input; const char* format; int want; double value; const char* rest; } cases[] = {
        { "1.5e2", "%lf", 1, 150.0, "" },
        { "-.5", "%lf", 1, -0.5, "" },
        { ".", "%lf", 1, 0.0, "" },
        { "1ex", "%lf", 1, 1.0, "x" },
        { "2e+", "%lf", 1, 2.0, "" },
        { "+7.25E-2 ", "%lf", 1, 0.0725, " " },
        { "1.2.3", "%lf", 1, 1.2, ".3" },
        { "x1", "%lf", 0, 0.0, "x1" },
        { "-x", "%lf", 0, 0.0, "x" },
        { "", "%lf", -1, 0.0, "" },
        { "123.456", "%4lf", 1, 123.0, ".456" },  // the sign's place counts
        { "-123.456", "%4lf", 1, -123.0, ".456" },
        { "5", "%1lf", 0, 0.0, "5" },
        { "1e5", "%3lf", 1, 1.0, "5" },
        { "0e99999", "%lf", 1, 0.0, "" },
        { "1e-99999999999999", "%lf", 1, 0.0, "" },
        { "3e99999999999999", "%lf", 1, HUGE_VAL, "" },
        { "7 8", "%*f %lf", 1, 8.0, "" },
    };
    for (const auto& c : cases) {
        text_stream t(c.input);
        double value = 0.0;
        EXPECT_EQ(vfs_scanf(*t, c.format, &value), c.want) << '"' << c.input << "\" " << c.format;
        EXPECT_DOUBLE_EQ(value, c.value) << c.input << " " << c.format;
        EXPECT_EQ(t.rest(), c.rest) << c.input << " " << c.format;
    }
}

TEST(Scanf, FloatSizesAgreeWithStrtold)
{
    const char* corpus[] = {
        "0", "1", "-1", "0.5", "3.14159265358979", "-2.718281828459045", "32", "-32.0", "0.0078125", "1e-3",
        "6.02214076e23", "1.602176634e-19", "123456.789", "0.1", "0.2", "0.3", "1.25", "100.75", "-0.001",
        "17.5", "4096", "0.3333333", "2.5e-7", "9.81", "1.4666666666666666", "0.017453292519943295",
        "65535.5", "1e10", "1e-10", "5e-300", "1.7976931348623157e308", "-273.15", "59.9", "0.95",
    };
    for (const char* text : corpus) {
        long double reference = strtold(text, nullptr);
        std::string input = std::string(text) + " " + text + " " + text;
        text_stream t(input);
        float f = 0;
        double d = 0;
        long double ld = 0;
        ASSERT_EQ(vfs_scanf(*t, "%f %lf %Lf", &f, &d, &ld), 3) << text;
        // The largest float is about 3.4e38, so the corpus entry near 1.8e308 is left out of the
        // float comparison.
        if (std::fabs(reference) < 3e38L) {
            EXPECT_EQ(f, (float)reference) << text;
        }
        // Zero is compared directly, as the ratios below would divide by it.
        if (reference == 0) {
            EXPECT_EQ(d, 0.0) << text;
            EXPECT_EQ(ld, 0.0L) << text;
            continue;
        }
        EXPECT_NEAR((double)(d / (double)reference), 1.0, 4e-16) << text;
        // The quotient is cast to double, whose neighbours of 1.0 lie more than 1e-16 away, so it
        // has to round to exactly 1.0.
        EXPECT_NEAR((double)(ld / reference), 1.0, 1e-18) << text;
    }
}

TEST(Scanf, OutOfRangeValuesBecomeInfinities)
{
    // 1e308 fits a double but not a float, so the infinity must come from the size stored.
    text_stream t("1e308 -1e39 1e4000");
    float f = 0, g = 0;
    double d = 0;
    ASSERT_EQ(vfs_scanf(*t, "%f %f %lf", &f, &g, &d), 3);
    EXPECT_EQ(f, HUGE_VALF);
    EXPECT_EQ(g, -HUGE_VALF);
    EXPECT_EQ(d, HUGE_VAL);
}

TEST(Scanf, StringWithoutWidthIsRefused)
{
    text_stream t("word");
    char buffer[8] = "";
    int result = 0;
    // In a debug build the call dies in a child process, so result and buffer are checked only
    // when NDEBUG makes it run here.
    EXPECT_DEBUG_DEATH(result = vfs_scanf(*t, "%s", buffer), "needs a width");
#ifdef NDEBUG
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(buffer, "");
#else
    (void)result;
#endif
}

} // namespace
