// Points series: reading series and standings files, ranks, places, grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/alloc.h"
#include "race/points_series.h"
#include "race/track_list.h"
#include "tests/race/race_fixture.h"

namespace {

// Two installed tracks for the series to name.
struct installed_tracks {
    // The folder and title arrays point into these two buffers, so the object has to stay where it
    // was built for as long as track_list refers to it.
    char stock[16] = "tracks/stock";
    char field[16] = "tracks/field";
    char* folders[2] = {stock, field};
    char* titles[2] = {stock, field};
    // The old list is copied here, before the constructor body replaces the global. The destructor
    // puts it back, so the next test sees what this one found.
    track_list_record saved = track_list;
    // The order fixes the indices the tests expect: tracks/stock is track 0 and tracks/field is
    // track 1.
    installed_tracks() { track_list = {folders, titles, 2, 0}; }
    ~installed_tracks() { track_list = saved; }
};

// One row of the series file's points table, filled up with zeros to 40 numbers. Four given values
// are followed by 36 zeros. A longer list would not be cut.
std::string points(std::initializer_list<int> given)
{
    std::string row;
    int n = 0;
    for (int p : given) row += std::to_string(p) + " ", n++;
    for (; n < 40; n++) row += "0 ";
    return row + "\n";
}

// A series of 3 robots over `events` events, the last closing a leg.
std::string series_text(int events = 2)
{
    // The header holds the quoted name, the robot count, the skill word, one number for each robot
    // and the event count. The player is not counted, so 3 robots make 4 riders.
    std::string text = "\"Spring Cup\"\n3 Amateur\n7 21 35\n" + std::to_string(events) + "\n";
    for (int e = 0; e < events; e++) {
        // Even events have a quoted two-word name, 5 minutes and 2 laps. Odd ones have a bare
        // word, no minutes and 3 laps. Two events are therefore enough to cover both ways of
        // writing a name and both tracks.
        text += e % 2 ? "Round tracks/field 0 3\n" : "\"Round One\" tracks/stock 5 2\n";
        text += points({25, 22, 20, 18});
        // A row of zeros means the event closes no leg, so its points carry on into the next
        // event. Only the last event gets leg points here.
        text += e == events - 1 ? points({10, 8, 6}) : points({});
    }
    return text;
}

// Owns a series for the length of a test. The destructor also runs after a refused parse, which is
// why the series starts zeroed.
struct parsed_series {
    points_series series = {};
    int ok = 0;
    explicit parsed_series(const std::string& text, const char* name = "@cup.series")
    {
        ok = parse_points_series(&series, text.data(), text.size(), name);
    }
    ~parsed_series() { free_points_series(&series); }
};

} // namespace

TEST(PointsSeries, AValidFileGivesEveryField)
{
    installed_tracks tracks;
    parsed_series p(series_text());
    // The checks below index the event array, which is null after a failed parse, so the test has
    // to stop here.
    ASSERT_TRUE(p.ok);
    const points_series& s = p.series;
    EXPECT_STREQ(s.name, "Spring Cup");
    EXPECT_STREQ(s.standings_file, "@cup.series_standings");
    EXPECT_EQ(s.skill, 1);
    EXPECT_EQ(s.rider_count, 3);
    EXPECT_EQ(s.rider_numbers[2], 35);
    ASSERT_EQ(s.event_count, 2);
    EXPECT_EQ(s.events_run, 0);
    EXPECT_STREQ(s.events[0].name, "Round One");
    EXPECT_EQ(s.events[0].track, 0);
    EXPECT_EQ(s.events[0].minutes, 5);
    EXPECT_EQ(s.events[0].laps, 2);
    EXPECT_STREQ(s.events[1].name, "Round");
    EXPECT_EQ(s.events[1].track, 1);
    // Four points were given for places 0 to 3, so place 3 earns 18 and place 4 is the first of
    // the padded zeros.
    EXPECT_EQ(s.events[1].place_points[3], 18);
    EXPECT_EQ(s.events[1].place_points[4], 0);
    EXPECT_EQ(s.events[0].leg_points[0], 0);
    EXPECT_EQ(s.events[1].leg_points[2], 6);
    // Places count from 0, and with three robots and the player 3 is the last one. An unplaced
    // rider thus counts as last.
    EXPECT_EQ(s.events[1].places[0], 3); // nobody placed yet
    // A tic of 1/128 second turns 5 minutes into 300 seconds and then 38400 tics.
    EXPECT_EQ(series_event_race_tics(&s.events[0], 1.0 / 128.0), 5 * 60 * 128);
}

TEST(PointsSeries, SkillWords)
{
    installed_tracks tracks;
    const struct {
        const char* word;
        // The match is exact, case included. A word that is not recognised is no error but reads
        // as 2, the same as Expert: "novice" gives 2 where "Novice" gives 0.
        int skill;
    } cases[] = {{"Novice", 0}, {"Amateur", 1}, {"Expert", 2}, {"novice", 2}, {"Pro", 2}};
    for (const auto& c : cases) {
        std::string text = series_text();
        text.replace(text.find("Amateur"), 7, c.word);
        parsed_series p(text);
        ASSERT_TRUE(p.ok) << c.word;
        EXPECT_EQ(p.series.skill, c.skill) << c.word;
    }
}

TEST(PointsSeries, AnyFaultMakesTheWholeFileInvalid)
{
    installed_tracks tracks;
    const std::string good = series_text();
    std::vector<std::pair<const char*, std::string>> cases;
    // Works on a copy, so each case differs from the good text in one place. The text looked for
    // must occur in it, since replace throws when find returns npos.
    auto replaced = [&](const char* what, const std::string& with) {
        std::string t = good;
        t.replace(t.find(what), strlen(what), with);
        return t;
    };
    cases.push_back({"empty", ""});
    cases.push_back({"unknown track", replaced("tracks/field", "tracks/marsh")});
    cases.push_back({"track case", replaced("tracks/field", "tracks/Field")});
    cases.push_back({"unclosed quote", "\"Spring Cup\n3 Amateur\n7 21 35\n0\n"});
    cases.push_back({"long name", "\"" + std::string(1024, 'x') + "\"\n0 Expert\n0\n"});
    cases.push_back({"long word", std::string(1024, 'x') + "\n0 Expert\n0\n"});
    cases.push_back({"160 riders", "Big 160 Expert " + std::string(160 * 3, ' ') + "\n0\n"});
    cases.push_back({"negative riders", "Cup -1 Expert 0\n"});
    cases.push_back({"number with letters", replaced("7 21 35", "7 21x 35")});
    cases.push_back({"number too large", replaced("7 21 35", "7 99999999999 35")});
    cases.push_back({"too few numbers", "Cup 3 Expert 7 21\n"});
    cases.push_back({"negative events", "Cup 0 Expert -2\n"});
    // The header promises three events but only two follow, so the parser runs out of text in the
    // middle of the list.
    cases.push_back({"more events than given", replaced("\n2\n", "\n3\n")});
    cases.push_back({"negative laps", replaced("0 3\n", "0 -3\n")});
    // The last "0 \n" is the 40th number of the final leg row. Cutting there leaves 39 numbers,
    // and a short row is refused rather than filled up.
    cases.push_back({"39 leg points", good.substr(0, good.rfind("0 \n")) + "\n"});
    cases.push_back({"no skill", "Cup 0"});
    for (const auto& c : cases) {
        // Counted afresh for each case. A fault found late in the file comes after earlier fields
        // have been read, and whatever was allocated for them must be gone when the parser
        // returns.
        const int32_t live = allocation_live_count();
        points_series s = {};
        EXPECT_FALSE(parse_points_series(&s, c.second.data(), c.second.size(), "@cup.series")) << c.first;
        // A refused series is left without events, so the caller has nothing to free and no
        // half-read event to reach.
        EXPECT_EQ(s.events, nullptr) << c.first;
        EXPECT_EQ(s.event_count, 0) << c.first;
        EXPECT_EQ(allocation_live_count(), live) << c.first;
    }
    // 159 riders and a series without events are fine.
    std::string most = "Big 159 Expert";
    // The numbers run from 20 to 178. With the player, 159 robots make 160 riders, and one robot
    // more is refused above.
    for (int i = 0; i < 159; i++) most += " " + std::to_string(20 + i);
    parsed_series big(most + " 0\n");
    EXPECT_TRUE(big.ok);
    EXPECT_EQ(big.series.rider_count, 159);
}

TEST(PointsSeries, StandingsLinesReadAndWrite)
{
    installed_tracks tracks;
    parsed_series p(series_text(3));
    ASSERT_TRUE(p.ok);
    points_series& s = p.series;
    // Groups of four whatever the line breaks; the third group is cut short.
    const std::string text = "2 1 4\n3 1 2 3 4 9 0 2";
    // A group is one place for each robot and then the player's, so four numbers here. The text
    // splits into 2 1 4 3, then 1 2 3 4, then an incomplete 9 0 2. The file counts places from 1
    // and memory from 0.
    parse_series_standings(&s, text.data(), text.size());
    ASSERT_EQ(s.events_run, 2);
    const int expected[2][4] = {{1, 0, 3, 2}, {0, 1, 2, 3}}; // 9 and 0 clamped into 1..4
    for (int e = 0; e < 2; e++)
        for (int i = 0; i < 4; i++) EXPECT_EQ(s.events[e].places[i], expected[e][i]) << e << " " << i;
    EXPECT_EQ(s.events[2].places[0], 3);
    char out[256];
    // Only the events already run are written, one line each, with 1 added back to every place.
    // Each number is followed by a space, the last one too. The returned length leaves out the
    // terminator: two lines of 9 characters give 18.
    const size_t written = format_series_standings(&s, out, sizeof out);
    ASSERT_EQ(written, strlen(out));
    EXPECT_STREQ(out, "2 1 4 3 \n1 2 3 4 \n");
    // A word that is not a number ends the reading; too many groups stop at
    // the event count.
    const std::string broken = "1 2 3 4 x 1 2 3 4";
    // Reading sets the number of events run anew instead of adding to it, so the count drops from
    // 2 to 1: one whole group stands before the x.
    parse_series_standings(&s, broken.data(), broken.size());
    EXPECT_EQ(s.events_run, 1);
    // Four groups for three events. The fourth must not be stored, as there is no event record for
    // it. The leading spaces are skipped.
    const std::string many = std::string(5, ' ') + "1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4";
    parse_series_standings(&s, many.data(), many.size());
    EXPECT_EQ(s.events_run, 3);
}

TEST(PointsSeries, LegRanksOnSumsAndTies)
{
    // Four riders (three robots and the player) over three events; only the
    // last closes a leg. Points 25, 22, 20, 18 by place.
    installed_tracks tracks;
    parsed_series p(series_text(3));
    ASSERT_TRUE(p.ok);
    points_series& s = p.series;
    // Indexed by event, then rider. The player comes after the robots, so here it is rider 3.
    const int32_t places[3][4] = {{0, 1, 2, 3}, {3, 0, 1, 2}, {2, 3, 0, 1}};
    for (int e = 0; e < 3; e++)
        for (int i = 0; i < 4; i++) s.events[e].places[i] = places[e][i];
    // Has to be set before ranking, as it tells rank_series how many events have results.
    s.events_run = 3;
    rank_series(&s);
    // Totals: rider 0 25+18+20=63, rider 1 22+25+18=65, rider 2 20+22+25=67,
    // rider 3 18+20+22=60.
    const int32_t ranks[4] = {2, 1, 0, 3};
    for (int i = 0; i < 4; i++) EXPECT_EQ(s.events[2].ranks[i], ranks[i]) << i;

    // Riders 0 and 3 level on 43 after two events: the better placed in the
    // leg's last event ranks higher; unplaced riders level at 0 go by index.
    s.events[1].leg_points[0] = 5;
    // Rider 0 takes 25 + 18 and rider 3 takes 18 + 25, so both have 43. Riders 1 and 2 share place
    // 3 in both events, the value of an unplaced rider.
    const int32_t level[2][4] = {{0, 3, 3, 1}, {1, 3, 3, 0}};
    for (int e = 0; e < 2; e++)
        for (int i = 0; i < 4; i++) s.events[e].places[i] = level[e][i];
    s.events_run = 2;
    for (int e = 0; e < 2; e++) {
        // The file gave 18 points for place 3, which would score the unplaced riders too. Clearing
        // the whole table first leaves points for the first two places only.
        for (int32_t& points_for_place : s.events[e].place_points) points_for_place = 0;
        s.events[e].place_points[0] = 25;
        s.events[e].place_points[1] = 18;
    }
    rank_series(&s);
    // Rider 3 won event 1, the last of the leg, and so goes ahead of rider 0 on the same 43
    // points.
    EXPECT_EQ(s.events[1].ranks[3], 0);
    EXPECT_EQ(s.events[1].ranks[0], 1);
    EXPECT_EQ(s.events[1].ranks[1], 2);
    EXPECT_EQ(s.events[1].ranks[2], 3);
    // The next leg starts even: event 2 alone decides its ranks.
    s.events_run = 3;
    // The finishing order is reversed, so rider 3 wins and rider 0 is last. If the earlier leg
    // still counted, rider 0 would have 43 + 18 = 61 points and rank 1 instead of 3.
    for (int i = 0; i < 4; i++) s.events[2].places[i] = 3 - i;
    rank_series(&s);
    for (int i = 0; i < 4; i++) EXPECT_EQ(s.events[2].ranks[i], 3 - i) << i;
}

TEST(PointsSeries, PlacesGoToRobotsByNumberAndToThePlayer)
{
    installed_tracks tracks;
    // Two of the three robots carry the number 7, so a number alone does not pick one series
    // entry. The final 0 is the event count: places need only the robot list.
    parsed_series p("Cup 3 Expert 7 21 7 0\n");
    ASSERT_TRUE(p.ok);
    int32_t kinds[RIDER_SLOTS] = {};
    const char* numbers[RIDER_SLOTS] = {};
    // Slot 0 the player wearing robot 21's number, 1..3 robots 7, 21, 7, 4 a
    // demo rider numbered 7, 5 a robot the series does not hold.
    const int32_t slot_kinds[] = {SLOT_SIMULATED, SLOT_ROBOT, SLOT_ROBOT, SLOT_ROBOT, SLOT_FROM_HISTORY, SLOT_ROBOT};
    const char* slot_numbers[] = {"21", "7", "21", "7", "7", "99"};
    for (int k = 0; k < 6; k++) kinds[k] = slot_kinds[k], numbers[k] = slot_numbers[k];
    const struct {
        const char* what;
        // Slots in finishing order. A slot may be left out, as in the last case, where one robot 7
        // never appears and gets the last place.
        std::vector<int32_t> order;
        int player_placed;
        int32_t places[4];
    } cases[] = {
        {"player first", {0, 4, 3, 5, 2, 1}, 1, {1, 2, 3, 0}},
        {"player unplaced", {0, 4, 3, 5, 2, 1}, 0, {0, 1, 2, 3}},
        {"player last", {2, 1, 0}, 1, {1, 0, 3, 2}},
    };
    for (const auto& c : cases) {
        int32_t places[series_table_entries];
        // Slots that are not in the series are stepped over without using up a place. In the first
        // case the player gets 0, slot 3 gets 1 as the first robot 7, slot 2 gets 2 as robot 21,
        // and slot 1 gets 3 as the second robot 7. The slot kinds keep the player's 21 from being
        // taken for the robot's.
        series_places_from_order(&p.series, c.order.data(), (int32_t)c.order.size(), kinds, numbers,
                                 c.player_placed, places);
        for (int i = 0; i < 4; i++) EXPECT_EQ(places[i], c.places[i]) << c.what << " rider " << i;
    }
}

TEST(PointsSeries, TheNextEventGrid)
{
    installed_tracks tracks;
    parsed_series p(series_text(3));
    ASSERT_TRUE(p.ok);
    points_series& s = p.series;
    int32_t grid[series_table_entries];
    ASSERT_TRUE(series_next_grid(&s, grid));
    // With no event run yet, the robots stand in file order and the player after them. A robot's
    // code is 1000 plus its number, the player's is 1, and 0 is an empty slot.
    const int32_t first[] = {1007, 1021, 1035, 1};
    for (int k = 0; k < 4; k++) EXPECT_EQ(grid[k], first[k]) << k;
    EXPECT_EQ(grid[4], 0);

    // After the first event: robot 21 last, the player and robot 7 level
    // (not placed, the player after the robot), robot 35 first.
    const int32_t places[4] = {3, 2, 0, 3};
    for (int i = 0; i < 4; i++) s.events[0].places[i] = places[i];
    s.events_run = 1;
    ASSERT_TRUE(series_next_grid(&s, grid));
    std::vector<int32_t> filled;
    // Collecting the filled slots also shows that the others are empty. The grid still holds the
    // codes of the first call in slots 0 to 3, so the function must clear what it does not fill.
    for (int k = 0; k < series_table_entries; k++)
        if (grid[k]) filled.push_back(k);
    EXPECT_EQ(filled, (std::vector<int32_t>{6, 8, 10, 12}));
    EXPECT_EQ(grid[6], 1007);
    EXPECT_EQ(grid[8], 1);
    EXPECT_EQ(grid[10], 1021);
    EXPECT_EQ(grid[12], 1035);

    // All three events are run, so there is no next one to make a grid for.
    s.events_run = 3;
    EXPECT_FALSE(series_next_grid(&s, grid));
}

TEST(PointsSeries, LargeGridsFillTheCentreFirstAndEveryRiderStarts)
{
    installed_tracks tracks;
    // A small field, a middling one and the largest the parser accepts, which with the player
    // makes 160 riders.
    for (int robots : {20, 60, 159}) {
        std::string text = "Big " + std::to_string(robots) + " Expert";
        for (int i = 0; i < robots; i++) text += " " + std::to_string(100 + i);
        text += " 1 Round tracks/stock 0 1\n" + points({1}) + points({1});
        parsed_series p(text);
        ASSERT_TRUE(p.ok);
        points_series& s = p.series;
        // Robot i finished in place i, the player last.
        for (int i = 0; i <= robots; i++) s.events[0].places[i] = i;
        s.events_run = 1;
        s.event_count = 2; // a second event to grid (its record is the first's)
        // The parsed array has one record, so a count of 2 needs a longer one. These are plain
        // copies that share whatever the originals point to, and they must not be freed
        // themselves.
        series_event both[2] = {s.events[0], s.events[0]};
        series_event* own = s.events;
        s.events = both;
        int32_t grid[series_table_entries];
        ASSERT_TRUE(series_next_grid(&s, grid));
        // The parsed array and its count go back before the destructor of p runs, since that must
        // free the array the parser allocated and not the one on the stack.
        s.events = own;
        s.event_count = 1;
        // Worst (the player) in slot 10, then the robots from the back.
        EXPECT_EQ(grid[10], 1) << robots;
        // Robot i has number 100 + i, so with 20 robots the last one is code 1119 in slot 9 and
        // the one before it 1118 in slot 11. The filling goes outwards from slot 10 on both sides.
        EXPECT_EQ(grid[9], 1000 + 100 + robots - 1) << robots;
        EXPECT_EQ(grid[11], 1000 + 100 + robots - 2) << robots;
        std::vector<int32_t> codes;
        for (int k = 0; k < series_table_entries; k++)
            if (grid[k]) codes.push_back(grid[k]);
        ASSERT_EQ((int)codes.size(), robots + 1) << robots;
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes[0], 1);
        // After sorting, the codes must be the player's 1 and then 1100 upwards without a gap, so
        // a rider lost or entered twice shows up at once.
        for (int i = 0; i < robots; i++) EXPECT_EQ(codes[(size_t)i + 1], 1100 + i);
    }
}

namespace {

// A missing file gives the same empty string as an empty one, because nothing is read from a
// stream that did not open.
std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(PointsSeries, AStoredRaceRewritesTheStandingsAndTheFileReadsBack)
{
    race_fixture fixture;
    installed_tracks tracks;
    fixture.straight_course(3);
    fixture.start_race(1);
    // The player (slot 0) has finished; robots 7 and 35 are on the course.
    rider_slot* player = fixture.add_slot(0, SLOT_SIMULATED);
    rider_slot* robot_7 = fixture.add_slot(1);
    rider_slot* robot_35 = fixture.add_slot(2);
    // add_slot numbers riders by their slot, so the numbers are overwritten. The player wears
    // robot 7's number to show that the slot's kind, not only its number, decides who gets the
    // place.
    snprintf(player->number, sizeof player->number, "7");
    snprintf(robot_7->number, sizeof robot_7->number, "7");
    snprintf(robot_35->number, sizeof robot_35->number, "35");
    race_fixture::crossings(robot_35, {50, 150, 250, 320});
    race_fixture::crossings(player, {100, 200, 300});
    race_fixture::crossings(robot_7, {110, 210});
    player->finished = 1;
    update_standings();
    ASSERT_FALSE(race_status.race_finished);

    const std::string file = fixture.write("cup.series", series_text(2));
    points_series list[1];
    ASSERT_TRUE(read_points_series(&list[0], file.c_str()));
    // The book only points at the array on this stack frame, so it has to be cleared before the
    // test returns.
    series_book.series_list = list;
    series_book.series_count = 1;
    series_book.entered_series = 0;
    // The number of events run when the series was entered. A result is stored only while this
    // still agrees with the series itself.
    series_book.entered_series_events_run = 0;
    EXPECT_STREQ(running_series_event_name(), "Round One");
    store_series_race();
    EXPECT_EQ(series_book.entered_series, -1);
    EXPECT_EQ(series_book.entered_series_events_run, -1);
    EXPECT_EQ(running_series_event_name(), nullptr);
    ASSERT_EQ(list[0].events_run, 1);
    // Robot 35 first, the player second (its number 7 leaves robot 7 alone),
    // robot 7 third, robot 21 absent.
    EXPECT_EQ(read_text(file + "_standings"), "3 4 1 2 \n");
    // The standings are written under this temporary name first. None may be left over once they
    // have taken the real one.
    EXPECT_FALSE(std::filesystem::exists(file + "_standings.tmp"));

    // A second store without entering stores nothing; one entered against
    // an event already run neither.
    store_series_race();
    // The series has run one event by now, so an entry made against 0 is out of date, and storing
    // it would count a second result.
    series_book.entered_series = 0;
    series_book.entered_series_events_run = 0;
    store_series_race();
    EXPECT_EQ(list[0].events_run, 1);

    // A race that finishes stores its final results at once: the player is
    // placed whatever it did, here behind robot 7.
    series_book.entered_series = 0;
    series_book.entered_series_events_run = 1;
    // Robot 7 now has four crossings against the player's three, which puts it ahead.
    race_fixture::crossings(robot_7, {110, 210, 290, 400});
    robot_7->finished = robot_35->finished = 1;
    // The call that finds the race finished also stores the result, so store_series_race is not
    // called here.
    ASSERT_TRUE(update_standings());
    EXPECT_EQ(list[0].events_run, 2);
    EXPECT_EQ(series_book.entered_series, -1);
    // The first line stays as it was and the new event follows it. The order is robot 7, robot 21,
    // robot 35, player.
    EXPECT_EQ(read_text(file + "_standings"), "3 4 1 2 \n2 4 1 3 \n");

    // The file reads back.
    points_series again;
    ASSERT_TRUE(read_points_series(&again, file.c_str()));
    EXPECT_EQ(again.events_run, 2);
    EXPECT_EQ(again.events[0].places[3], 1);
    free_points_series(&again);
    // The book lets go of the array before its series is freed, so no global is left pointing at
    // released memory.
    series_book.series_list = nullptr;
    series_book.series_count = 0;
    free_points_series(&list[0]);
    std::filesystem::remove(file + "_standings");
}

TEST(PointsSeries, ResetPointsEmptiesTheStandingsFileSoTheNextRunStartsAfresh)
{
    race_fixture fixture;
    installed_tracks tracks;
    const std::string file = fixture.write("cup.series", series_text(2));
    // The standings must be there before the series is read, since read_points_series loads both
    // files. Two full lines give two events run.
    fixture.write("cup.series_standings", "3 4 1 2 \n2 4 1 3 \n");
    points_series series;
    ASSERT_TRUE(read_points_series(&series, file.c_str()));
    ASSERT_EQ(series.events_run, 2);

    EXPECT_TRUE(reset_series_points(&series));
    EXPECT_EQ(series.events_run, 0);
    EXPECT_EQ(read_text(file + "_standings"), "");
    EXPECT_FALSE(std::filesystem::exists(file + "_standings.tmp"));
    // What the next run of the program reads.
    points_series again;
    ASSERT_TRUE(read_points_series(&again, file.c_str()));
    EXPECT_EQ(again.events_run, 0);
    free_points_series(&again);
    free_points_series(&series);
    std::filesystem::remove(file + "_standings");
}

// Standings that cannot be saved are said on standard error with their file,
// and the old file stays.
TEST(PointsSeries, StandingsThatCannotBeSavedAreSaid)
{
    race_fixture fixture;
    installed_tracks tracks;
    const std::string file = fixture.write("cup.series", series_text(2));
    fixture.write("cup.series_standings", "3 4 1 2 \n");
    points_series series;
    ASSERT_TRUE(read_points_series(&series, file.c_str()));
    // A folder under the temporary name stands in the way of the save.
    std::filesystem::create_directories(file + "_standings.tmp");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_series_standings(&series));
    // Fetching the text also ends the capture, so it comes before the checks, whose own messages
    // should reach the real standard error.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Can't write points series standings " + file + "_standings"), std::string::npos) << said;
    // The save failed at the temporary file, so the earlier standings were never touched.
    EXPECT_EQ(read_text(file + "_standings"), "3 4 1 2 \n");
    free_points_series(&series);
    std::filesystem::remove_all(file + "_standings.tmp");
    std::filesystem::remove(file + "_standings");
}
