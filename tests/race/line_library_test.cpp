// The line library: segment numbering, line records and their range keeping,
// the lines file's reading and writing, eviction and pruning.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <string>

#include "race/line_library.h"
#include "race/lines_file.h"
#include "tests/race/line_fixture.h"

namespace {

std::string record(int32_t count, const line_stats& s = {})
{
    char text[256];
    snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d %d\n", count, s.recorded, s.recorded_two, s.successes, s.best,
             s.best_two, s.sum, s.two_sum, s.failures);
    std::string out = text;
    for (int32_t i = 0; i < count; i++) {
        snprintf(text, sizeof text, "[%d 1 %d] 20 0.5\n", i, 2 * i);
        out += text;
    }
    return out;
}

TEST(TimedSegments, CountsCoursePositionsWithoutTheUntimedMark)
{
    // First lap: gates 0, untimed, 2, 3 (F = 3); normal lap: 4, untimed, 6
    // (N = 2).
    line_course course({0, -1, 2, 3}, {4, -1, 6});
    const struct {
        int32_t n, segments;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 5}, {8, 6}, {10, 7}, {13, 9}};
    for (const auto& c : cases) EXPECT_EQ(count_timed_segments(c.n), c.segments) << "n = " << c.n;
    const struct {
        int32_t running, segment;
    } maps[] = {{0, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 3}, {6, 4}, {9, 3}};
    for (const auto& m : maps) EXPECT_EQ(library_segment(m.running), m.segment) << "running " << m.running;
}

TEST(LineRecord, StatisticsAreKeptInRangeWhenRead)
{
    line_course course;
    const struct {
        line_stats in;
        int32_t successes, failures, sum, two_sum;
    } cases[] = {
        // Halved twice, the sums rescaled to the halved counts.
        {{1000, 2000, 200000, 5, 5, 50000000, 300000000, 100000}, 50000, 25000, 12500000, 75000000},
        // No successes: nothing to rescale, the sum only clamped.
        {{1000, 2000, 0, 5, 5, 7, 500000000, 0}, 0, 0, 7, 100000000},
        // Failures alone out of range: one halving.
        {{1000, 2000, 3, 5, 5, 900, 1000, 70000}, 1, 35000, 300, 333},
        // One success with a huge sum halves to none; the sum is clamped.
        {{1000, 2000, 1, 5, 5, 10, 2000000000, 0}, 0, 0, 10, 100000000},
        // A damaged file's negative counts would divide by zero in the costs.
        {{1000, 2000, -5, 5, 5, -10, -20, 3}, 0, 3, 0, 0},
        // In range: untouched.
        {{1000, 2000, 12, 5, 5, 1200, 2400, 4}, 12, 4, 1200, 2400},
    };
    for (const auto& c : cases) {
        text_stream in(record(2, c.in));
        robot_line* slot = library_line(0, 0);
        EXPECT_EQ(read_robot_line(in.stream, slot), 5);
        EXPECT_EQ(slot->count, 2);
        EXPECT_EQ(slot->successes, c.successes);
        EXPECT_EQ(slot->failures, c.failures);
        EXPECT_EQ(slot->segment_time_sum, c.sum);
        EXPECT_EQ(slot->two_segment_time_sum, c.two_sum);
        EXPECT_EQ(slot->recorded_segment_time, 1000);
        EXPECT_EQ(slot->recorded_two_segment_time, 2000);
    }
}

TEST(LineRecord, AFailedRecordLeavesTheSlotAndCutPointsLeaveItEmpty)
{
    line_course course;
    robot_line* slot = put_line(0, 0, straight(0, 0));
    const int32_t id = slot->id;
    {
        text_stream in("3 1 2 3 4");
        EXPECT_LT(read_robot_line(in.stream, slot), 9);
        EXPECT_EQ(slot->count, 3);
        EXPECT_EQ(slot->id, id);
        ASSERT_NE(slot->points, nullptr);
    }
    {
        text_stream in("4 1 2 3 4 5 6 7 8\n[0 0 0] 1 1\n[1 0 0] 1");
        EXPECT_LT(read_robot_line(in.stream, slot), 5);
        // The line it held is gone too: no count is left without points.
        EXPECT_EQ(slot->points, nullptr);
        EXPECT_EQ(slot->count, 0);
    }
    // With no slot the record is read and thrown away: the next one follows.
    text_stream in(record(3) + record(2));
    EXPECT_EQ(read_robot_line(in.stream, nullptr), 5);
    EXPECT_EQ(read_robot_line(in.stream, slot), 5);
    EXPECT_EQ(slot->count, 2);
    EXPECT_EQ(slot->id, id + 1);
    EXPECT_FLOAT_EQ(slot->points[1].z, 2);
}

// The text of a whole file: the header's count, then per segment the records
// (segments not given hold no lines).
std::string lines_file(int32_t header, const std::vector<std::vector<std::string>>& segments)
{
    std::string text = "ct03 " + std::to_string(header) + "\n";
    for (const auto& lines : segments) {
        text += std::to_string(lines.size()) + "\n";
        for (const std::string& l : lines) text += l;
    }
    for (size_t s = segments.size(); s < (size_t)header; s++) text += "0\n";
    return text;
}

TEST(LinesFile, AHeaderThatDoesNotFitTheCourseIsIgnored)
{
    line_course course;
    for (const std::string& text : {lines_file(5, {{record(3)}}), "ct04 6\n1\n" + record(3), std::string("ct03\n")}) {
        text_stream in(text);
        EXPECT_EQ(read_line_library(in.stream), 0);
        for (int32_t s = 0; s < 6; s++)
            for (int32_t k = 0; k < LINE_SLOTS; k++) EXPECT_EQ(library_line(s, k)->count, 0);
    }
}

TEST(LinesFile, FiftyLinesKeepTheFirstFortyFiveAndTheNextSegmentReads)
{
    line_course course;
    std::vector<std::string> crowded;
    for (int i = 0; i < 50; i++) crowded.push_back(record(i % 7 + 2, line_stats{1000 + i}));
    text_stream in(lines_file(6, {crowded, {record(4, line_stats{777})}}));
    EXPECT_EQ(read_line_library(in.stream), 6);
    for (int k = 0; k < LINE_SLOTS; k++) {
        EXPECT_EQ(library_line(0, k)->count, k % 7 + 2);
        EXPECT_EQ(library_line(0, k)->recorded_segment_time, 1000 + k);
    }
    EXPECT_EQ(library_line(1, 0)->count, 4);
    EXPECT_EQ(library_line(1, 0)->recorded_segment_time, 777);
    EXPECT_EQ(library_line(1, 0)->id, 46);
    EXPECT_FLOAT_EQ(library_line(1, 0)->points[3].z, 6);
}

TEST(LinesFile, ABadPointCountSkipsOnlyThatLine)
{
    line_course course;
    // Counts of 0, -4 and one past any recorded line, and a line whose
    // points stop short: the segment's other lines still load.
    std::string huge = "200000 1 2 3 4 5 6 7 8\n[0 0 0] 1 1\n";
    text_stream in(lines_file(6, {{record(3, {11}), "0 1 2 3 4 5 6 7 8\n", "-4 1 2 3 4 5 6 7 8\n", huge,
                                    "5 1 2 3 4 5 6 7 8\n[0 0 0] 1 1\n", record(2, {22})},
                                   {record(3, {33})}}));
    EXPECT_EQ(read_line_library(in.stream), 6);
    EXPECT_EQ(library_line(0, 0)->recorded_segment_time, 11);
    for (int k = 1; k <= 4; k++) {
        EXPECT_EQ(library_line(0, k)->count, 0) << k;
        EXPECT_EQ(library_line(0, k)->points, nullptr) << k;
    }
    EXPECT_EQ(library_line(0, 5)->recorded_segment_time, 22);
    EXPECT_EQ(library_line(0, 5)->count, 2);
    EXPECT_EQ(library_line(1, 0)->recorded_segment_time, 33);
}

// A record whose nine numbers fail leaves its slot, and the segment goes on
// with its next line: a number cut short to its sign ("-") is read past, and
// the records after it land where the file puts them.
TEST(LinesFile, ARecordWhoseNumbersFailSkipsOnlyThatLine)
{
    line_course course;
    text_stream in(lines_file(6, {{record(3, {11}), "4 1 2 3 4 5 6 7 -\n", record(2, {22})}, {record(3, {33})}}));
    EXPECT_EQ(read_line_library(in.stream), 6);
    EXPECT_EQ(library_line(0, 0)->recorded_segment_time, 11);
    EXPECT_EQ(library_line(0, 1)->count, 0);
    EXPECT_EQ(library_line(0, 2)->recorded_segment_time, 22);
    EXPECT_EQ(library_line(0, 2)->count, 2);
    EXPECT_EQ(library_line(1, 0)->recorded_segment_time, 33);
    EXPECT_EQ(library_line(1, 0)->count, 3);
}

// A line count of two thousand million over a record that cannot be read:
// the file ends there, at once.
TEST(LinesFile, ALineThatCannotBeReadEndsAHugeSegmentAtOnce)
{
    line_course course;
    text_stream stuck("ct03 6\n1\n" + record(2, {44}) + "2000000000\nx 1 2\n");
    EXPECT_EQ(read_line_library(stuck.stream), 2);
    EXPECT_EQ(library_line(0, 0)->recorded_segment_time, 44);
    EXPECT_EQ(library_line(1, 0)->count, 0);
}

// What is wrong with a lines file, in the words the player is told; a whole
// file (counts out of range are passed over, not faults) has nothing wrong.
TEST(LinesFile, TheFaultOfADamagedFileIsSaid)
{
    line_course course;
    const std::string whole = lines_file(6, {{record(3, {11}), "0 1 2 3 4 5 6 7 8\n"}, {record(2, {12})}});
    const struct {
        std::string text;
        const char* fault;
    } cases[] = {
        {whole, ""},
        {lines_file(6, {{"-4 1 2 3 4 5 6 7 8\n", record(2, {1})}}), ""},
        {whole.substr(0, whole.size() - 12), "cut short or no numbers"},
        {lines_file(6, {{"5 1 2 3 4 5 6 7 8\n[0 0 0] 1 1\n", record(2, {22})}}), "cut short or no numbers"},
        {"ct03 6\n1\n" + record(3) + "x\n", "a segment's count of lines is missing or no number"},
        {lines_file(5, {{record(3)}}), "another number of timed segments"},
        {"ct04 6\n1\n" + record(3), "its first line is not"},
        {"", "its first line is not"},
    };
    for (const auto& c : cases) {
        text_stream in(c.text);
        const char* fault = "unset";
        read_line_library(in.stream, &fault);
        if (!c.fault[0])
            EXPECT_STREQ(fault, "") << c.text;
        else
            EXPECT_NE(strstr(fault, c.fault), nullptr) << fault << "\n" << c.text;
    }
}

TEST(LinesFile, ATruncatedFileKeepsWhatWasRead)
{
    line_course course;
    std::string text = lines_file(6, {{record(3, {11}), record(4, {12})}, {record(3, {13})}});
    text_stream in(text.substr(0, text.size() - 12));
    EXPECT_EQ(read_line_library(in.stream), 2);
    EXPECT_EQ(library_line(0, 0)->count, 3);
    EXPECT_EQ(library_line(0, 1)->count, 4);
    EXPECT_EQ(library_line(1, 0)->count, 0);
    EXPECT_EQ(library_line(1, 0)->points, nullptr);
}

TEST(LinesFile, SavedAndReadBackTheLinesComeInOrderWithoutGapsAndWithNewIds)
{
    std::string saved;
    std::vector<robot_line> originals;
    std::vector<std::vector<line_point>> original_points;
    {
        line_course course;
        put_line(0, 3, {{1.5f, 2, -3.25f, 22.5f, 0.125f}, {4, 5, 6, -7, -0.25f}},
                 {100, 200, 6, 90, 180, 600, 1200, 2});
        put_line(0, 7, straight(10, 20, 4), {300, 400, 0, 1000000, 1000000, 0, 0, 1});
        put_line(0, 44, straight(-5, 1, 2));
        put_line(4, 0, straight(7, 7, 3));
        for (auto [s, k] : {std::pair{0, 3}, {0, 7}, {0, 44}, {4, 0}}) {
            const robot_line* l = library_line(s, k);
            originals.push_back(*l);
            original_points.emplace_back(l->points, l->points + l->count);
        }
        memory_out out;
        ASSERT_TRUE(write_line_library(&out.stream));
        saved = out.text();
    }
    EXPECT_EQ(saved.rfind("ct03 6\n3\n2 100 200 6 90 180 600 1200 2\n[1.500000 2.000000 -3.250000] 22.500000 0.125000\n"
                          "[4.000000 5.000000 6.000000] -7.000000 -0.250000\n4 300 400 0 ",
                          0),
              0u)
        << saved;
    line_course course;
    text_stream in(saved);
    EXPECT_EQ(read_line_library(in.stream), 6);
    const robot_line* read[] = {library_line(0, 0), library_line(0, 1), library_line(0, 2), library_line(4, 0)};
    for (int i = 0; i < 4; i++) {
        const robot_line& a = originals[i];
        const robot_line& b = *read[i];
        ASSERT_EQ(b.count, a.count);
        for (int32_t p = 0; p < a.count; p++) {
            const line_point& o = original_points[i][p];
            EXPECT_NEAR(b.points[p].x, o.x, 1e-5);
            EXPECT_NEAR(b.points[p].y, o.y, 1e-5);
            EXPECT_NEAR(b.points[p].z, o.z, 1e-5);
            EXPECT_NEAR(b.points[p].speed, o.speed, 1e-5);
            EXPECT_NEAR(b.points[p].lean, o.lean, 1e-6);
        }
        EXPECT_EQ(b.recorded_two_segment_time, a.recorded_two_segment_time);
        EXPECT_EQ(b.successes, a.successes);
        EXPECT_EQ(b.two_segment_time_sum, a.two_segment_time_sum);
        EXPECT_EQ(b.failures, a.failures);
        EXPECT_EQ(b.id, i + 1);
    }
    EXPECT_EQ(library_line(0, 3)->count, 0);
    EXPECT_EQ(library_line(4, 1)->count, 0);
}

TEST(Eviction, CostOfALine)
{
    line_course course;
    const struct {
        line_stats s;
        int64_t cost;
    } cases[] = {
        {{1000, 1000, 0, 0, 0, 0, 0, 0}, 1250},       // untried: recorded time and a quarter
        {{1000, 1000, 0, 0, 0, 0, 0, 2}, 1890},       // ... and five seconds once it failed
        {{1000, 1000, 3, 0, 0, 0, 3000, 1}, 1160},    // a quarter failed: 160 plus the average 1000
        {{1000, 1000, 2, 0, 0, 0, 500, 0}, 250},      // never failed: the average
        {{1000, 1000, 65535, 0, 0, 0, 100000000, 65535}, 320 + 1525},
    };
    for (const auto& c : cases) EXPECT_EQ(line_eviction_cost(put_line(0, 0, straight(0, 0), c.s)), c.cost);
}

TEST(Eviction, TheCostliestUnreliableLineAndTheLoneStartBonus)
{
    line_course course;
    EXPECT_EQ(pick_line_to_evict(0), -1);
    // All from one start: the unreduced costs; the reliable line is spared
    // although it costs the most.
    put_line(0, 0, straight(0, 0), {1000, 1000, 5, 0, 0, 0, 50000, 0}); // 10000, reliable
    put_line(0, 1, straight(0, 1), {1000, 1000});                          // 1250
    put_line(0, 2, straight(0.5f, 0), {1000, 2000});                       // 2500
    EXPECT_EQ(pick_line_to_evict(0), 2);
    // A lone start at an otherwise equal cost is kept: 2500 * 3/4 = 1875.
    put_line(0, 1, straight(50, 50), {1000, 2000});
    put_line(0, 2, straight(0.5f, 0), {1000, 2000});
    EXPECT_EQ(pick_line_to_evict(0), 2);
    // Ties go to the lower slot.
    put_line(0, 3, straight(0, 0.5f), {1000, 2000});
    EXPECT_EQ(pick_line_to_evict(0), 2);
    // Only reliable lines, and no more than 22 of them: none qualifies.
    for (int k = 0; k < 22; k++) put_line(1, k, straight(0, 0), {1000, 1000, 5, 0, 0, 0, 500 * (k + 1), 1});
    EXPECT_EQ(pick_line_to_evict(1), -1);
    // With 23 reliable lines the costliest of all goes, reliable or not.
    put_line(1, 22, straight(0, 0), {1000, 1000, 5, 0, 0, 0, 600, 1});
    put_line(1, 30, straight(0, 0), {1000, 1000});
    EXPECT_EQ(pick_line_to_evict(1), 21);
}

// 45 lanes 1 ft apart along +x, the last one costliest and untried.
void fill_lanes(int32_t segment)
{
    for (int k = 0; k < LINE_SLOTS; k++)
        put_line(segment, k, straight(0, (float)k, 5), {1000, 1000, 3, 0, 0, 0, k == LINE_SLOTS - 1 ? 18000 : 3000, 1});
}

TEST(Pruning, FirstLapSegmentsLoseTheMostCrossedAndTheEvictedLine)
{
    line_course course;
    fill_lanes(0);
    fill_lanes(1);
    // Lane 7 of segment 0 runs diagonally across ten lanes.
    put_line(0, 7, {{0, 0, 2, 30, 0}, {20, 0, 12, 30, 0}}, {1000, 1000, 3, 0, 0, 0, 3000, 1});
    fill_lanes(3); // the normal lap's first segment
    put_line(3, 7, {{0, 0, 2, 30, 0}, {20, 0, 12, 30, 0}});
    prune_line_library();
    auto count = [](int32_t s) {
        int n = 0;
        for (int k = 0; k < LINE_SLOTS; k++) n += library_line(s, k)->count > 0;
        return n;
    };
    EXPECT_EQ(count(0), 43);
    EXPECT_EQ(library_line(0, 7)->count, 0);
    EXPECT_EQ(library_line(0, 44)->count, 0);
    // Without crossings only the eviction runs.
    EXPECT_EQ(count(1), 44);
    EXPECT_EQ(library_line(1, 44)->count, 0);
    EXPECT_EQ(count(3), 45);
}

TEST(Pruning, WithoutCrossingsEachRoundDropsTheEvictedLineOnly)
{
    for (int lines : {43, 44, 45}) {
        line_course course;
        fill_lanes(2);
        for (int k = lines; k < LINE_SLOTS; k++) reset_robot_line(library_line(2, k));
        prune_line_library();
        int n = 0;
        for (int k = 0; k < LINE_SLOTS; k++) n += library_line(2, k)->count > 0;
        // No lanes cross, so each round drops only the evicted line.
        EXPECT_EQ(n, lines > 43 ? lines - 1 : lines) << lines;
    }
}

} // namespace
