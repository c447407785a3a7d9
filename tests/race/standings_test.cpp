// The running order, the gaps the HUD shows, the laps a timed race fixes,
// closing the race with penalties, and "@results.txt" byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bike/bike_info.h"
#include "core/vfs.h"
#include "race/results_file.h"
#include "tests/race/race_fixture.h"

namespace {

// Slot 5 leads on seven gates. Slots 1, 2 and 3 have five each: 800 beats 900, and the tie at 800
// goes to slot 1 over slot 2. Slots 0 and 4, with no gates, also fall back to slot order.
TEST(Standings, MoreGatesFirstThenTheEarlierCrossingThenTheLowerSlot)
{
    race_fixture fixture;
    fixture.straight_course(3);
    fixture.start_race(10);
    struct { int slot; std::initializer_list<int32_t> tics; } riders[] = {
        {3, {100, 200, 300, 400, 900}}, {1, {100, 200, 300, 400, 800}}, {2, {90, 210, 300, 410, 800}},
        {0, {}},                        {4, {}},                        {5, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (auto& r : riders) race_fixture::crossings(fixture.add_slot(r.slot), r.tics);
    update_standings();
    ASSERT_EQ(standings_count, 6);
    const int expected[] = {5, 1, 2, 3, 0, 4};
    for (int i = 0; i < 6; i++) EXPECT_EQ(standings[i].slot, expected[i]) << i;
    // A row's tic is the rider's last crossing; a rider with no crossings, such as slot 0 here,
    // carries 0.
    EXPECT_EQ(standings[1].tic, 800);
    EXPECT_EQ(standings[4].tic, 0);
}

TEST(Standings, TheHeapSortAgreesWithTheOrderOnEveryTable)
{
    uint32_t seed = 12345;
    // The fixed seed gives the same tables on every run, so a failing round can be repeated. The
    // high half is used because the low bits of such a generator repeat after short cycles.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 50; round++) {
        standings_entry rows[RIDER_SLOTS];
        int32_t count = 1 + (int32_t)(next() % RIDER_SLOTS);
        // Gates 0 to 3 and tics 0 to 4 make only 20 pairs, so ties come up and reach the later
        // comparisons. The slots are distinct, which leaves exactly one right order for each
        // table.
        for (int32_t i = 0; i < count; i++) rows[i] = {i, (int32_t)(next() % 4), (int32_t)(next() % 5)};
        // Shuffled so that the slots do not arrive in ascending order, which would hide a sort
        // that ignores the slot on ties.
        for (int32_t i = count - 1; i > 0; i--) std::swap(rows[i], rows[next() % (uint32_t)(i + 1)]);
        standings_entry expected[RIDER_SLOTS];
        std::copy(rows, rows + count, expected);
        std::sort(expected, expected + count, [](const standings_entry& a, const standings_entry& b) {
            if (a.gates_passed != b.gates_passed) return a.gates_passed > b.gates_passed;
            if (a.tic != b.tic) return a.tic < b.tic;
            return a.slot < b.slot;
        });
        sort_standings(rows, count);
        for (int32_t i = 0; i < count; i++) ASSERT_EQ(rows[i].slot, expected[i].slot) << round << " " << i;
    }
}

TEST(Standings, Gaps)
{
    race_fixture fixture;
    fixture.straight_course(3);
    fixture.start_race(10);
    rider_slot* a = fixture.add_slot(0);
    race_fixture::crossings(a, {100, 200, 300});
    update_standings();
    // A row measured against itself has no gap.
    EXPECT_EQ(standings_gap(standings, standings_count, 0, 0), 0); // one row
    rider_slot* b = fixture.add_slot(1);
    rider_slot* c = fixture.add_slot(2);
    race_fixture::crossings(b, {110, 230, 350});
    race_fixture::crossings(c, {120, 260});
    // The rows are now slots 0, 1 and 2: three gates at 300, three at 350, then two at 260. The
    // last one is compared at its own latest crossing, so its gap to the leader is 260 - 200, and
    // to slot 1 it is 260 - 230.
    update_standings();
    EXPECT_EQ(standings_gap(standings, standings_count, 0, 1), 50);  // same gates: last crossings
    EXPECT_EQ(standings_gap(standings, standings_count, 0, 2), 60);  // at crossing 1, both made
    EXPECT_EQ(standings_gap(standings, standings_count, 1, 2), 30);
}

TEST(Standings, ATimedRaceEndsItsLapsAfterTimeRunsOut)
{
    race_fixture fixture;
    fixture.straight_course(4);
    const int32_t ten_minutes = 600 * 128;
    fixture.start_race(2, 0, ten_minutes);
    rider_slot* leader = fixture.add_slot(0);
    // A crossing every 4000 tics: lap 4 ends at 64000, before time is up,
    // lap 5 at 80000, after it.
    for (int32_t c = 0; c < 20; c++) rider_record_gate_time(leader, c, (c + 1) * 4000);
    // Twenty crossings at four gates a lap are five full laps.
    leader->gates_passed = 20;
    // One tic after lap 5 ends and past the limit of 76800, so the finishing lap can be fixed. Lap
    // 5 is the first to end after time, and the two laps given to start_race on top of it make 7.
    race.current_tic = 80001;
    update_standings();
    EXPECT_EQ(race_status.finishing_lap, 7);
    EXPECT_EQ(race_status.half_way_lap, 6);
    EXPECT_FALSE(race_status.race_finished);
}

TEST(Standings, AnUnfinishedRobotHoldsTheRaceOpenButAReplayedRiderWithoutFramesDoesNot)
{
    race_fixture fixture;
    fixture.straight_course(3);
    fixture.start_race(1);
    rider_slot* winner = fixture.add_slot(0, SLOT_SIMULATED);
    rider_slot* robot = fixture.add_slot(1, SLOT_ROBOT);
    fixture.add_slot(2, SLOT_FROM_HISTORY);
    race_fixture::crossings(winner, {10, 20, 30});
    race_fixture::crossings(robot, {15});
    winner->finished = 1;
    EXPECT_EQ(update_standings(), 0);
    // The test sets no finished flag for the robot: passing all three gates of the single lap is
    // enough to let the race close.
    race_fixture::crossings(robot, {15, 25, 35});
    EXPECT_EQ(update_standings(), 1);
    EXPECT_TRUE(race_status.race_finished);
    // Once finished the standings are left alone.
    EXPECT_EQ(refresh_standings(), 1);
}

TEST(Standings, APenaltyLongerThanTheBestLapCostsWholeLapsNeverTheFirst)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(3);
    rider_slot* slot = fixture.add_slot(0);
    // Laps 2 and 3 of 400 tics, crossing 1 skipped with no one else's time
    // for the stretch: 61 s less the 200 tics taken.
    race_fixture::crossings(slot, {100, -1, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200});
    slot->finished = 1;
    // The 200 tics run from crossing 0 at 100 to crossing 2 at 300, which leaves 7808 - 200 =
    // 7608, far more than a 400-tic lap.
    const int32_t penalty = 61 * 128 - 200;
    ASSERT_EQ(cut_course_penalty(slot), penalty);
    update_standings();
    ASSERT_TRUE(race_status.race_finished);
    // Two laps paid, then the first lap is all that is left.
    EXPECT_EQ(final_results[0].gates_passed, 4);
    // Each lap paid takes four gates and 400 tics off: 12 gates become 4, and 1200 + 7608 - 800
    // gives 8008.
    EXPECT_EQ(final_results[0].tic, 1200 + penalty - 2 * 400);
}

TEST(Standings, ThePenaltyIsTimeWhenTheBestLapIsLonger)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(2);
    rider_slot* slot = fixture.add_slot(0);
    rider_slot* other = fixture.add_slot(1);
    // The other rider took 300 tics from crossing 0 to crossing 2, so the cut costs 300 plus one
    // second less the 200 taken, 228 in all. The best lap is 20000 - 400 = 19600 tics, too long to
    // pay with, so the gates stay at 8 and the time grows.
    race_fixture::crossings(slot, {100, -1, 300, 400, 5000, 10000, 15000, 20000});
    race_fixture::crossings(other, {100, 250, 400, 500, 5100, 10100, 15100, 20100});
    slot->finished = other->finished = 1;
    update_standings();
    ASSERT_TRUE(race_status.race_finished);
    EXPECT_EQ(final_results[0].slot, 1); // 20100 against 20000 + 228
    EXPECT_EQ(final_results[1].slot, 0);
    EXPECT_EQ(final_results[1].gates_passed, 8);
    EXPECT_EQ(final_results[1].tic, 20000 + 300 + 128 - 200);
}

TEST(Standings, ALapWithoutATimeNeverPaysAPenaltyInLaps)
{
    race_fixture fixture;
    fixture.straight_course(4);
    fixture.start_race(2);
    rider_slot* slot = fixture.add_slot(0);
    // The end of lap 1 is missing, so lap 2, the best lap, has no time.
    race_fixture::crossings(slot, {100, 200, 300, -1, 500, 600, 700, 800});
    slot->finished = 1;
    // The case rests on this: a lap time of 0 means unknown, and must not be taken for a lap short
    // enough to pay with.
    ASSERT_EQ(rider_lap_tics(slot, rider_best_lap(slot)), 0);
    const int32_t penalty = 61 * 128 - 200;
    ASSERT_EQ(cut_course_penalty(slot), penalty);
    update_standings();
    ASSERT_TRUE(race_status.race_finished);
    EXPECT_EQ(final_results[0].gates_passed, 8);
    EXPECT_EQ(final_results[0].tic, 800 + penalty);
}

TEST(Results, TheFileByteForByte)
{
    race_fixture fixture;
    fixture.straight_course(3);
    // The gate drops at tic 128 and the file's times count from there, so the crossing at 256 is
    // written as 1.000.
    fixture.start_race(2, 128);
    rider_slot* a = fixture.add_slot(0);
    rider_slot* b = fixture.add_slot(1);
    a->bike = 0;
    b->bike = 1;
    race_fixture::crossings(a, {256, 384, 512, 640, 768, 832});
    race_fixture::crossings(b, {300, -1, 600, 700, 800, 900});
    a->finished = b->finished = 1;
    // This rider has a row below but has not finished, and the expected text holds neither a table
    // line nor a block of crossings for it.
    rider_slot* unfinished = fixture.add_slot(2);
    race_fixture::crossings(unfinished, {300});
    standings_entry rows[] = {{0, 6, 832}, {1, 6, 900}, {2, 1, 300}};
    std::string path = fixture.folder + "/results.txt";
    vfs_file* file = vfs_open(path.c_str(), "wb");
    ASSERT_TRUE(file);
    write_results(file, rows, 3, "tracks/test", 1234567890);
    vfs_close(file);
    // The names come from the bike table, so the expected text follows its contents; they are
    // right-aligned to 12 characters.
    char first[16], second[16];
    snprintf(first, sizeof first, "%12s", bike_table[0].name);
    snprintf(second, sizeof second, "%12s", bike_table[1].name);
    // The two parts of the file treat fractions differently. The table cuts them: the second
    // rider's best lap, 900 - 600 = 300 tics or 2.34375 s, is 2.343. The crossing lists round: 300
    // - 128 = 172 tics or 1.34375 s is 1.344. A skipped crossing stays -1.
    std::string expected = std::string("Time=0.00|Laps=2|Track=tracks/test|Date=1234567890\r\n") +
                           " No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"
                           "   1 | " + first + " |    2 |   0:05.500 |    2 |   0:02.500\r\n"
                           "   2 | " + second + " |    2 |   0:06.031 |    2 |   0:02.343\r\n"
                           "\r\n6\r\n"
                           "   1.000    2.000    3.000\r\n"
                           "   4.000    5.000    5.500\r\n"
                           "\r\n6\r\n"
                           "   1.344       -1    3.688\r\n"
                           "   4.469    5.250    6.031\r\n";
    EXPECT_EQ(read_whole_file(path), expected);
}

TEST(Results, WrittenWhenTheRaceClosesAndTheRaceClosesEvenWhenTheyCannotBe)
{
    for (int writable = 0; writable < 2; writable++) {
        race_fixture fixture;
        if (!writable) {
            // The home folder is a file: nothing can be written under it.
            std::string blocked = fixture.write("home", "not a folder");
            setenv("XDG_DATA_HOME", blocked.c_str(), 1);
            // Drops the search roots held so far, so that the changed variable takes effect.
            free_search_roots();
        }
        fixture.straight_course(3);
        fixture.start_race(1);
        rider_slot* slot = fixture.add_slot(0);
        race_fixture::crossings(slot, {10, 20, 30});
        slot->finished = 1;
        EXPECT_EQ(update_standings(), 1);
        EXPECT_TRUE(race_status.race_finished);
        // Only the start of the text is compared, since the date later in that line changes from
        // run to run. In the blocked round the file does not exist and reads as empty.
        std::string text = read_whole_file(fixture.folder + "/Velmoor/results.txt");
        if (writable)
            EXPECT_EQ(text.rfind("Time=0.00|Laps=1|", 0), 0u) << text;
        else
            EXPECT_EQ(text, "");
    }
}

} // namespace
