// The HUD's rules checked against hand-worked values: laps, time texts, gaps,
// penalties, the board's cycle, the lap box, the dials, the map dots, the
// start caption and the riders about to lap.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "frontend/hud_rules.h"
#include "race/standings.h"

namespace {

// A power of two, so every tic count turns into seconds exactly: 320 tics are 2.5 s with no
// rounding to blur the expected texts.
const double tic = 1.0 / 128;

TEST(HudRules, LapsOfACoursePosition)
{
    // The first lap may have a gate count of its own. With 5 gates in it and 4 in later laps, 7
    // gates leave 2 over, still one lap, and 9 leave 4, which makes two. A normal lap of 0 gates
    // gives 0 laps, even with the first lap's 4 gates passed.
    const struct {
        int32_t gates, first, normal, laps;
    } cases[] = {{0, 3, 3, 0}, {2, 3, 3, 0}, {3, 3, 3, 1}, {5, 3, 3, 1}, {6, 3, 3, 2}, {12, 3, 3, 4},
                 {7, 5, 4, 1}, {9, 5, 4, 2}, {10, 4, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(laps_of_position(c.gates, c.first, c.normal), c.laps) << c.gates << " " << c.first << " " << c.normal;
}

TEST(HudRules, TimeTextsRoundDownAndNeverGoNegative)
{
    // Digits are cut, not rounded: 59.9999 must stay 0:59.999 and not carry into the next minute,
    // and 0.05 shows no tenth. Negative and NaN times both print as zero.
    const struct {
        double seconds;
        const char *millis, *tenths;
    } cases[] = {{65.4321, "1:05.432", "1:05.4"}, {59.9999, "0:59.999", "0:59.9"}, {600.0, "10:00.000", "10:00.0"},
                 {0.05, "0:00.050", "0:00.0"},    {-3.0, "0:00.000", "0:00.0"},    {NAN, "0:00.000", "0:00.0"}};
    char text[64];
    for (const auto& c : cases) {
        format_time_millis(text, sizeof text, c.seconds);
        EXPECT_STREQ(text, c.millis);
        format_time_tenths(text, sizeof text, c.seconds);
        EXPECT_STREQ(text, c.tenths);
    }
}

TEST(HudRules, ResultsGapsAreTheTimeBehindTheRowBefore)
{
    // All on the same gate: the gap is the difference of the crossing tics.
    const standings_entry table[3] = {{4, 9, 1000}, {7, 9, 1100}, {2, 9, 1350}};
    EXPECT_EQ(results_gap_tics(table, 3, 0), 0);
    EXPECT_EQ(results_gap_tics(table, 3, 1), 100);
    // Measured from the row just above, 1350 - 1100, and not from the leader, which would give
    // 350.
    EXPECT_EQ(results_gap_tics(table, 3, 2), 250);
    EXPECT_EQ(results_gap_tics(table, 1, 0), 0);
}

TEST(HudRules, PenaltyLinesNameLapsOnlyWhenLost)
{
    // The laps lost are completed minus of_row, so 6 against 4 names 2 laps, and 320 tics at 128 a
    // second print as 2.50.
    const struct {
        int32_t completed, of_row, tics;
        const char* text;
    } cases[] = {{5, 5, 320, " 12 penalized 2.50 seconds for cutting track"},
                 {5, 4, 64, " 12 penalized 1 lap 0.50 seconds for cutting track"},
                 {6, 4, 128, " 12 penalized 2 laps 1.00 seconds for cutting track"}};
    char text[256];
    for (const auto& c : cases) {
        ASSERT_EQ(format_penalty_line(text, sizeof text, "12", c.completed, c.of_row, c.tics, tic), 1);
        EXPECT_STREQ(text, c.text);
    }
    // With no laps and no tics lost the result is 0 and the text is emptied; the buffer still
    // holds the previous case's line, so a stale text would show up here.
    EXPECT_EQ(format_penalty_line(text, sizeof text, "12", 5, 5, 0, tic), 0);
    EXPECT_STREQ(text, "");
}

TEST(HudRules, TheBoardShowsEveryRowAndOneBlankPerCycle)
{
    for (int32_t rows : {0, 1, 3, 20}) {
        // Half an entry per second: one entry every two seconds.
        std::set<int32_t> seen;
        // The extra 0.5 s samples inside each two-second entry, away from its edges. Three rows
        // are read at 0.5, 2.5, 4.5 and 6.5 s and must give four different entries, the last being
        // the blank; with no rows the blank is all there is.
        for (int32_t step = 0; step <= rows; step++) seen.insert(board_first_entry(2.0 * step + 0.5, rows));
        EXPECT_EQ((int32_t)seen.size(), rows + 1);
        EXPECT_EQ(*seen.rbegin(), rows); // the blank entry
        EXPECT_EQ(board_first_entry(2.0 * (rows + 1) + 0.5, rows), 0);
    }
    EXPECT_FLOAT_EQ(board_start_x(0.0), 0.0f);
    EXPECT_FLOAT_EQ(board_start_x(1.0), -10.75f);
    // An entry is 21.5 wide and half of one passes per second: 3.5 s is 1.75 entries, and only the
    // fraction 0.75 shifts the start, since the whole entry is counted by board_first_entry.
    EXPECT_FLOAT_EQ(board_start_x(3.5), -0.75f * 21.5f);
}

TEST(HudRules, TheLapBoxTurnsWhiteOnTheLastLapAndChequeredAfter)
{
    EXPECT_EQ(lap_box_for(0, 3), lap_box_green);
    EXPECT_EQ(lap_box_for(1, 3), lap_box_green);
    EXPECT_EQ(lap_box_for(2, 3), lap_box_last_lap);
    EXPECT_EQ(lap_box_for(3, 3), lap_box_chequered);
    EXPECT_EQ(lap_box_for(4, 3), lap_box_chequered);
    // A race of one lap is on its last lap from the start, so it is never green.
    EXPECT_EQ(lap_box_for(0, 1), lap_box_last_lap);
}

TEST(HudRules, NeedleAndGearCell)
{
    // The sweep is 270 degrees over 16000, centred on zero, so 8000 points straight up the middle
    // of the range.
    EXPECT_FLOAT_EQ(needle_degrees(0.0f), -135.0f);
    EXPECT_NEAR(needle_degrees(8000.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(needle_degrees(16000.0f) - needle_degrees(0.0f), 270.0f, 1e-3f);
    // The cells run three to a row: gear 3 starts the second row at column 0. Gear -1 shares the
    // cell of gear 2.
    const struct {
        int32_t gear, column, row;
    } cells[] = {{0, 0, 0}, {2, 2, 0}, {3, 0, 1}, {4, 1, 1}, {5, 2, 1}, {-1, 2, 0}};
    for (const auto& c : cells) {
        // Starting at -1, which no cell uses, makes an output left unwritten fail the checks.
        int32_t column = -1, row = -1;
        gear_cell(c.gear, &column, &row);
        EXPECT_EQ(column, c.column) << c.gear;
        EXPECT_EQ(row, c.row) << c.gear;
    }
}

TEST(HudRules, MapDotsStayInsideTheMapAndKeepTheirSizeOnScreen)
{
    const float h = map_dot_half_size(1.0f);
    float u, v;
    map_dot_position(256.0f, 768.0f, 1024.0f, h, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.75f);
    // Both coordinates are off the 1024 map, and each is held half a dot inside the edge so that
    // the whole dot stays visible.
    map_dot_position(-50.0f, 2000.0f, 1024.0f, h, &u, &v);
    EXPECT_FLOAT_EQ(u, h);
    EXPECT_FLOAT_EQ(v, 1.0f - h);
    // A NaN coordinate falls back to the middle of the map; v is 512 / 1024 in the ordinary way.
    map_dot_position(NAN, 512.0f, 1024.0f, h, &u, &v);
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 0.5f);

    // The map grows with the scale; the dots shrink by as much in its units.
    EXPECT_FLOAT_EQ(map_outline_half_size(1.0f), 1.0f / 64);
    EXPECT_FLOAT_EQ(map_dot_half_size(1.0f), 1.0f / 128);
    EXPECT_FLOAT_EQ(map_outline_half_size(2.0f) * 2.0f, map_outline_half_size(1.0f));
    EXPECT_FLOAT_EQ(map_dot_half_size(2.0f) * 2.0f, map_dot_half_size(1.0f));
}

TEST(HudRules, TheStartCaptionFadesBetweenTwoAndThreeSeconds)
{
    // Between the two ends alpha is 3 - t, so 2.75 s gives 0.25.
    const struct {
        double t;
        float alpha;
    } cases[] = {{0.0, 1.0f}, {2.0, 1.0f}, {2.5, 0.5f}, {2.75, 0.25f}, {3.0, 0.0f}, {10.0, 0.0f}};
    for (const auto& c : cases) EXPECT_NEAR(start_caption_alpha(c.t), c.alpha, 1e-6f) << c.t;
}

TEST(HudRules, RaceLengthLine)
{
    char text[64];
    format_race_length(text, sizeof text, 0, 5, tic);
    EXPECT_STREQ(text, "5 laps");
    format_race_length(text, sizeof text, 10 * 60 * 128, 2, tic);
    EXPECT_STREQ(text, "10 minutes + 2 laps");
    // 9.6 minutes round to the nearest whole minute, unlike the race times, and zero extra laps
    // drop the second part of the line.
    format_race_length(text, sizeof text, (int32_t)(9.6 * 60 * 128), 0, tic);
    EXPECT_STREQ(text, "10 minutes");
}

TEST(HudRules, ARiderCloseBehindOnTheSameGateLapsThreeSecondsAtMost)
{
    // Four gates a lap. The viewed rider has made six crossings; crossing 4
    // was of the gate the rider ahead (nine crossings) passed last.
    const int32_t own[6] = {100, 200, 300, 400, 500, 600};
    char text[1024];
    const struct {
        int32_t ahead_tic;
        const char* listed;
    } cases[] = {{500 + 320, " 7 (2.5) "}, {500 + 448, ""}, {500, ""}};
    // Counting from zero, nine crossings end at crossing 8, and one lap of 4 gates earlier is
    // own[4], at tic 500. A tic of 820 is 320 later, 2.5 s, and is listed; 448 later is 3.5 s,
    // over the limit; no gap at all is not listed either.
    for (const auto& c : cases) {
        const lapping_row ahead[1] = {{"7", 9, c.ahead_tic}};
        format_lapping_riders(text, sizeof text, ahead, 1, 6, 600, own, 6, 4, 4, tic);
        EXPECT_STREQ(text, c.listed) << c.ahead_tic;
    }
    // Only riders with more gates, and only once the viewed rider is past
    // the first lap.
    const lapping_row level[1] = {{"7", 6, 820}};
    format_lapping_riders(text, sizeof text, level, 1, 6, 600, own, 6, 4, 4, tic);
    EXPECT_STREQ(text, "");
    const lapping_row early[1] = {{"7", 5, 420}};
    // Three crossings are fewer than the four gates of the first lap, so the rider with five is
    // left out although he has more.
    format_lapping_riders(text, sizeof text, early, 1, 3, 300, own, 3, 4, 4, tic);
    EXPECT_STREQ(text, "");
    // Long after the viewed rider's last crossing the bar is quiet.
    const lapping_row late[1] = {{"7", 9, 820}};
    // The gap is the 2.5 s that was listed above; only the later tic, 2421 in place of 600,
    // empties the text. It lies one tic more than 15 s after the crossing at 500.
    format_lapping_riders(text, sizeof text, late, 1, 6, 500 + 15 * 128 + 1, own, 6, 4, 4, tic);
    EXPECT_STREQ(text, "");
}

TEST(HudRules, LeanAngleAndArcSegments)
{
    const float flat[3] = {0.0f, 1.0f, 0.0f};
    EXPECT_FLOAT_EQ(lean_angle(flat), 0.0f);
    // The length of 2 in the first two components and the 0.5 in the third must not affect the
    // angle, which depends on the ratio of the first two alone.
    const float tilted[3] = {std::sin(0.3f) * 2.0f, std::cos(0.3f) * 2.0f, 0.5f};
    EXPECT_NEAR(lean_angle(tilted), 0.3f, 1e-6f);
    // An empty arc still gets one segment, so the count is never zero here; a half turn gets 32,
    // and the order of the two ends does not matter.
    EXPECT_EQ(arc_band_segments(0.0f, 0.0f), 1);
    EXPECT_EQ(arc_band_segments(1.5707964f, 0.0f), 16);
    EXPECT_EQ(arc_band_segments(0.0f, 3.1415927f), 32);
}

} // namespace
