// Reading "timing_gates": the sections, the lap lists and their bounds, the
// starting positions, and every way the file can be wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/race/race_fixture.h"

namespace {

// Course text shared by the tests, which append their own lap lists, with valid gate numbers 0 to
// 2. The "wrong first word" row cuts off the heading with substr(13), the 12 characters of
// "checkpoints:" and its newline, so a changed heading needs a changed count there.
const std::string three_gates = "checkpoints:\n"
                                "10 [0 0 0] [1 0 0]\n"
                                "12 [100 1 0] [1 0 0]\n"
                                "14 [200 2 50] [0 0 1]\n";

struct parse_case {
    const char* name;
    std::string text;
    // The first two lap values count every entry of a list; the segment values count only entries
    // below 100000. For "0 1 100001 2" that is length 4 but 3 segments, the marked gate 1 being
    // left out.
    int32_t gates, first, normal, first_segments, normal_segments;
};

TEST(TimingGates, ParseTable)
{
    // A rejected text expects zeros throughout, even where its three gates were well formed: one
    // bad lap list discards the whole course. "0 100001 2" has three entries but is refused
    // because only two are unmarked.
    const parse_case cases[] = {
        {"plain", three_gates + "firstlap: 0 1 2\nnormallap: 0 1 2\n", 3, 3, 3, 3, 3},
        {"version word", "version2\n" + three_gates + "firstlap: 0 1 2\nnormallap: 0 1 2\n", 3, 3, 3, 3, 3},
        {"longer first lap, marked gates", three_gates + "firstlap: 0 1 2 100000 1\nnormallap: 0 1 100001 2\n", 3, 5,
         4, 4, 3},
        {"two segment starts", three_gates + "firstlap: 0 100001 2\nnormallap: 0 1 2\n", 0, 0, 0, 0, 0},
        {"short normal lap", three_gates + "firstlap: 0 1 2\nnormallap: 0 1\n", 0, 0, 0, 0, 0},
        {"no checkpoints", "checkpoints:\nfirstlap: 0 1 2\nnormallap: 0 1 2\n", 0, 0, 0, 0, 0},
        {"no firstlap word", three_gates + "firstlaps: 0 1 2\nnormallap: 0 1 2\n", 0, 0, 0, 0, 0},
        {"no normallap word", three_gates + "firstlap: 0 1 2\n", 0, 0, 0, 0, 0},
        {"wrong first word", "gates:\n" + three_gates.substr(13) + "firstlap: 0 1 2\nnormallap: 0 1 2\n", 0, 0, 0, 0,
         0},
        {"empty file", "", 0, 0, 0, 0, 0},
    };
    for (const parse_case& c : cases) {
        race_fixture fixture;
        fixture.course(c.text);
        EXPECT_EQ(track_course.laps.gate_count, c.gates) << c.name;
        EXPECT_EQ(track_course.laps.first_length, c.first) << c.name;
        EXPECT_EQ(track_course.laps.normal_length, c.normal) << c.name;
        EXPECT_EQ(track_course.laps.first_segments, c.first_segments) << c.name;
        EXPECT_EQ(track_course.laps.normal_segments, c.normal_segments) << c.name;
        EXPECT_EQ(track_has_timing(), c.gates > 0) << c.name;
        // What the bike code sees of the course follows.
        EXPECT_EQ(race.timing_gate_count, c.gates) << c.name;
        // Without a course even crossing 0 has no gate, so the lookup gives null.
        EXPECT_EQ(gate_of_crossing(0) != nullptr, c.gates > 0) << c.name;
    }
}

// Out-of-range lap entries are pulled to the nearest gate instead of failing the file.
TEST(TimingGates, GatesAndEntriesAsRead)
{
    race_fixture fixture;
    fixture.course("checkpoints:\n"
                   "10 [0 0 0] [1 0 0]\n11 [1 0 0] [1 0 0]\n12 [2 0 0] [1 0 0]\n"
                   "13 [3 0 0] [1 0 0]\n14 [4.5 -2 7.25] [0 0.5 -1]\n"
                   "firstlap: 7 -5 100003 100009 2 1\nnormallap: 0 1 2\n");
    ASSERT_EQ(track_course.laps.gate_count, 5);
    EXPECT_FLOAT_EQ(track_course.timing_gates[4].radius, 14);
    EXPECT_FLOAT_EQ(track_course.timing_gates[4].position[0], 4.5f);
    EXPECT_FLOAT_EQ(track_course.timing_gates[4].position[1], -2);
    EXPECT_FLOAT_EQ(track_course.timing_gates[4].position[2], 7.25f);
    // Kept as written: scaling [0 0.5 -1] to unit length would give about -0.894 here.
    EXPECT_FLOAT_EQ(track_course.timing_gates[4].direction[2], -1);
    // With five gates, 7 becomes 4 and -5 becomes 0. A marked entry is limited beneath its mark,
    // so 100009 becomes 100004 and stays marked.
    const int32_t expected[] = {4, 0, 100003, 100004, 2, 1};
    for (int i = 0; i < 6; i++) EXPECT_EQ(track_course.laps.entries[i], expected[i]) << i;
    EXPECT_EQ(track_course.laps.first_segments, 4);
    // Crossings run the first lap, then the normal lap over and over.
    EXPECT_EQ(crossing_gate(2), &track_course.timing_gates[3]);
    // The first lap's six entries take crossings 0 to 5, so 6 is the normal lap's entry 0, and 10
    // is entry (10 - 6) % 3 = 1.
    EXPECT_EQ(crossing_gate(6), &track_course.timing_gates[0]);
    EXPECT_EQ(crossing_gate(10), &track_course.timing_gates[1]);
    EXPECT_TRUE(crossing_completes_lap(5));
    EXPECT_TRUE(crossing_completes_lap(8));
    EXPECT_FALSE(crossing_completes_lap(6));
    // Laps count from 1 here: six crossings, then two laps of three, end at 6 + 2 * 3 - 1 = 11.
    EXPECT_EQ(lap_end_crossing(3), 11);
}

TEST(TimingGates, StartingPositions)
{
    race_fixture fixture;
    // The editor writes the section word on a line of its own, and leaves
    // the names out for the default gate.
    fixture.course("startinggate:\n"
                   "[10 0 20] 0\n"
                   "[1 2 3] 4 @gate.wq\n"
                   "[0 0 0] -7 null null null\n" +
                   three_gates + "firstlap: 0 1 2\nnormallap: 0 1 2\n");
    // A position line counts with no names, one name or three.
    ASSERT_EQ(race_status.start_gate_count, 3);
    EXPECT_TRUE(track_has_timing());
    EXPECT_FLOAT_EQ(start_gates[0].position[0], 10);
    EXPECT_FLOAT_EQ(start_gates[0].position[2], 20);
    EXPECT_FLOAT_EQ(start_gates[0].heading, 0);
    EXPECT_FLOAT_EQ(start_gates[0].angle, 1);
    // Headings outside -pi..pi come back into it.
    EXPECT_NEAR(start_gates[1].heading, 4 - 2 * M_PI, 1e-5);
    // One full turn is added: -7 becomes about -0.717.
    EXPECT_NEAR(start_gates[2].heading, -7 + 2 * M_PI, 1e-5);
    // Every position has its gate statue, in file order, even when its
    // model and shape are missing.
    for (int i = 0; i < 3; i++) EXPECT_EQ(start_gates[i].statue, i);
    EXPECT_EQ(race.gate_statue_count, 3);
    EXPECT_EQ(statue_count(), 3);
}

TEST(TimingGates, APositionOnTheSectionWordsOwnLineCounts)
{
    race_fixture fixture;
    fixture.course("startinggate: [5 0 6] 1\n[7 0 8] 1\n" + three_gates + "firstlap: 0 1 2\nnormallap: 0 1 2\n");
    EXPECT_EQ(race_status.start_gate_count, 2);
    EXPECT_FLOAT_EQ(start_gates[0].position[0], 5);
    EXPECT_TRUE(track_has_timing());
}

TEST(TimingGates, PositionsBeyondTheTableAreIgnored)
{
    race_fixture fixture;
    std::string text = "startinggate:\n";
    // Each position's x is its own index, so the last slot shows which line filled it. The 170
    // lines must stay more than START_GATES for the test to overflow the table.
    for (int i = 0; i < 170; i++) text += "[" + std::to_string(i) + " 0 0] 0\n";
    fixture.course(text + three_gates + "firstlap: 0 1 2\nnormallap: 0 1 2\n");
    EXPECT_EQ(race_status.start_gate_count, START_GATES);
    EXPECT_FLOAT_EQ(start_gates[START_GATES - 1].position[0], START_GATES - 1);
    // Surplus lines are still read past, otherwise the checkpoints after them would not be
    // reached.
    EXPECT_TRUE(track_has_timing());
}

TEST(TimingGates, ABadSectionKeepsThePositionsReadButNoTiming)
{
    const char* endings[] = {"[1 0 1]\n" /* three values */, "" /* no checkpoints: line */};
    for (const char* ending : endings) {
        race_fixture fixture;
        // The first ending is followed by a good course, which shows that a malformed position
        // stops the reading there instead of being skipped.
        fixture.course(std::string("startinggate:\n[10 0 20] 0\n") + ending +
                       (ending[0] ? three_gates + "firstlap: 0 1 2\nnormallap: 0 1 2\n" : ""));
        EXPECT_EQ(race_status.start_gate_count, 1);
        EXPECT_FALSE(track_has_timing());
        EXPECT_EQ(track_course.laps.first_length, 0);
    }
}

TEST(TimingGates, AMissingFileMeansNoTiming)
{
    race_fixture fixture;
    fixture.straight_course(4);
    // A course must be loaded first, or the checks below could pass without the failed read
    // clearing anything.
    ASSERT_TRUE(track_has_timing());
    read_timing_gates((fixture.folder + "/none").c_str());
    EXPECT_FALSE(track_has_timing());
    EXPECT_EQ(race_status.start_gate_count, 0);
    // The bike code's own gate count has to drop too, or it would go on counting gates of a course
    // that is gone.
    EXPECT_EQ(race.timing_gate_count, 0);
}

} // namespace
