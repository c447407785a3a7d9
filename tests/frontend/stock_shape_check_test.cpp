/*
 * Writes the built-in shapes as files into a temporary data folder, with one optionally altered or
 * left out, and lets a child process check them; its exit code carries the verdict back. The
 * digest test needs no files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bike/stock_shapes.h"
#include "frontend/stock_shape_check.h"
#include "tests/support/subprocess.h"

namespace {

// Game data of just the seven shape files, each as the stock generator
// formats it, or one of them changed.
int shapes_match_with(int changed_file, bool drop_file)
{
    const std::string home = make_temp_folder(), data = make_temp_folder();
    for (int k = STOCK_FRAME; k <= STOCK_RIDER; k++) {
        if (drop_file && k == changed_file)
            continue;
        static char text[65536];
        const int n = format_shape_file(&stock_shapes[k], text, (int)sizeof text);
        std::string bytes(text, (size_t)n);
        if (k == changed_file)
            bytes[bytes.size() / 2] ^= 1;
        std::ofstream(data + "/" + std::string(stock_shape_files[k] + 1), std::ios::binary) << bytes;
    }
    // The environment and stock_shapes_match change only in the child; exit codes 7 and 3 differ
    // from an ordinary 0 or 1.
    subprocess_result r = run_in_subprocess([&] {
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("QZ_HOME", data.c_str(), 1);
        check_stock_shapes();
        return stock_shapes_match ? 7 : 3;
    });
    return r.exit_code;
}

TEST(StockShapes, TheStockFilesMatch)
{
    // No k equals -1, so every file is written unaltered.
    EXPECT_EQ(shapes_match_with(-1, false), 7);
}

TEST(StockShapes, AChangedOrMissingFileDoesNot)
{
    EXPECT_EQ(shapes_match_with(STOCK_SWINGARM, false), 3);
    EXPECT_EQ(shapes_match_with(STOCK_RIDER, true), 3);
}

TEST(StockShapes, TheDigestIsFortyLowerCaseHexDigits)
{
    char hex[41];
    stock_shape_set_digest(hex);
    ASSERT_EQ(std::string(hex).size(), 40u);
    for (char c : std::string(hex)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    EXPECT_TRUE(is_stock_shape_digest(hex));
    // The swap gives a different digit that is still valid hex, so the refusal must come from the
    // value, not the format.
    hex[0] = hex[0] == '0' ? '1' : '0';
    EXPECT_FALSE(is_stock_shape_digest(hex));
}

} // namespace
