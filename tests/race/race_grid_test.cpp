// The race grid: places behind the starting gates, the grid code rules, the
// robot roster and its shuffle, the set-down, and a whole reset of the stock
// track that puts a grid of riders on its gates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "bike/bike_info.h"
#include "bike/engine_sound.h"
#include "bike/ground_contacts.h"
#include "core/random.h"
#include "platform/sound.h"
#include "race/bike_placement.h"
#include "race/race_grid.h"
#include "race/robot_personality.h"
#include "race/robot_roster.h"
#include "tests/bike/driving_harness.h"
#include "tests/bike/ground_world.h"
#include "tests/race/stock_reset.h"
#include "tests/race/track_home.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

namespace {

const float pi = 3.14159265f;

TEST(GridPlaces, RowsStandTenFeetApartBehindTheirGates)
{
    // 20 gates of several headings and 45 riders: three rows, the last
    // behind gates 0-4 only.
    start_gate gates[20] = {};
    // The gates stand 3 ft apart in X, and the headings go from -pi in steps of 0.3, so the sines
    // and cosines take both signs.
    for (int g = 0; g < 20; g++) {
        gates[g].position[0] = 100 + 3.0f * g;
        gates[g].position[2] = 200;
        gates[g].heading = -pi + 0.3f * g;
    }
    // Rider k stands behind gate k % 20, at 0.625 ft plus 10 ft for each full row ahead. Rider 33
    // is thus at gate 13 in the second row, 10.625 ft back.
    struct row {
        int32_t k, gate;
        float distance;
    };
    const row rows[] = {{0, 0, 0.625f}, {19, 19, 0.625f}, {20, 0, 10.625f}, {33, 13, 10.625f},
                        {39, 19, 10.625f}, {40, 0, 20.625f}, {44, 4, 20.625f}};
    for (const row& r : rows) {
        grid_place p = grid_place_of(r.k, gates, 20, 1000);
        const start_gate& g = gates[r.gate];
        // The way back from a gate is (sin, cos) of its heading in X and Z, so heading 0 puts the
        // rider straight along +Z.
        EXPECT_NEAR(p.x, g.position[0] + std::sin(g.heading) * r.distance, 1e-4) << r.k;
        EXPECT_NEAR(p.z, g.position[2] + std::cos(g.heading) * r.distance, 1e-4) << r.k;
        EXPECT_FLOAT_EQ(p.heading, g.heading) << r.k;
        // Behind: a bike faces -Z of its heading, so the place is on +Z.
        EXPECT_NEAR(std::hypot(p.x - g.position[0], p.z - g.position[2]), r.distance, 1e-4) << r.k;
    }
}

TEST(GridPlaces, WithoutGatesRidersLineUpAcrossTheMiddle)
{
    for (int32_t k : {0, 1, 7, 159}) {
        grid_place p = grid_place_of(k, nullptr, 0, 512);
        // The middle of a 512 ft track is 256, and each rider stands 5 ft further along X: rider 7
        // at 291. Nothing holds the line inside the track, so rider 159 comes to 1051.
        EXPECT_FLOAT_EQ(p.x, 256 + 5.0f * k);
        EXPECT_FLOAT_EQ(p.z, 256);
        EXPECT_FLOAT_EQ(p.heading, 0);
    }
    grid_place w = warm_up_place(nullptr, 0, 512);
    EXPECT_FLOAT_EQ(w.x, 256);
    EXPECT_FLOAT_EQ(w.z, 256);
}

TEST(GridPlaces, OnlinePlacesSkipTheLocalPlayersOwn)
{
    // A heading of pi / 2 turns the whole 0.625 ft into X and leaves Z alone. The check needs a
    // tolerance because the cosine of a rounded pi / 2 is not quite 0.
    start_gate gate = {{10, 0, 20}, pi / 2, -1, 1, 0};
    grid_place w = warm_up_place(&gate, 1, 512);
    EXPECT_NEAR(w.x, 10.625f, 1e-5);
    EXPECT_NEAR(w.z, 20, 1e-5);
    // n is the size of the first row, c the count of remote riders before this one and p the local
    // player's place. The result is n + c, and one more when p lies from n to n + c. For 8, 2, 9
    // that is 10 + 1 = 11. With p at 11 the place stays 10, and with p at 3, inside the first row,
    // it is never stepped over.
    struct row {
        int32_t n, c, p, place;
    };
    // Remote riders start after the first row and step over place p.
    const row rows[] = {{8, 0, 3, 8}, {8, 0, 8, 9}, {8, 2, 9, 11}, {8, 2, 10, 11}, {8, 2, 11, 10},
                        {8, 0, 160, 8}, {0, 4, 2, 5}};
    for (const row& r : rows) EXPECT_EQ(online_place_number(r.n, r.c, r.p), r.place) << r.n << " " << r.c << " " << r.p;
}

TEST(GridCodes, OneLocalPlayerAndNeverAnEmptyRace)
{
    // The view goes to the local player if there is one, even behind filled slots as in the last
    // row, else to the first filled slot. When the grid is empty, it goes to slot 0 for a demo, or
    // stays as it was.
    struct row {
        std::vector<int32_t> codes; // slots 0.. of the grid, the rest 0
        int32_t demo_riders, viewed_before;
        std::vector<int32_t> settled;
        int32_t viewed;
    };
    const row rows[] = {
        {{}, 0, 7, {GRID_ROBOT}, 7},                       // nothing: a robot in slot 0, view kept
        {{}, 3, 7, {0}, 0},                                 // a demo plays in the empty slots
        {{0, 0, 2, 1, 1, 2}, 0, 0, {0, 0, 2, 1, 0, 2}, 3},  // the second player is dropped
        {{0, 4, 1002}, 0, 9, {0, 4, 1002}, 1},              // the first filled slot is viewed
        {{5, 5, 1}, 0, 0, {5, 5, 1}, 2},
    };
    for (const row& r : rows) {
        int32_t grid[RIDER_SLOTS] = {};
        std::copy(r.codes.begin(), r.codes.end(), grid);
        EXPECT_EQ(settle_grid_codes(grid, r.demo_riders, r.viewed_before), r.viewed);
        for (size_t k = 0; k < r.settled.size(); k++) EXPECT_EQ(grid[k], r.settled[k]) << k;
        // Starts after the longer of the two lists, because an empty grid gains a robot in slot 0
        // that the given codes do not have.
        for (size_t k = std::max(r.settled.size(), r.codes.size()); k < RIDER_SLOTS; k++) EXPECT_EQ(grid[k], 0);
    }
}

TEST(GridCodes, ATimeTrialIsThePlayerAloneInSlotZero)
{
    int32_t local[RIDER_SLOTS];
    // Filled with a value other than 0, so the zeros counted below must have been written by
    // make_local_grid itself.
    memset(local, 0x55, sizeof local);
    make_local_grid(nullptr, local);
    EXPECT_EQ(local[0], GRID_LOCAL_PLAYER);
    EXPECT_EQ(std::count(local, local + RIDER_SLOTS, 0), RIDER_SLOTS - 1);
    int32_t grid[RIDER_SLOTS] = {2, 3, 1025};
    // A code far behind the others shows that a given grid is copied whole and not just up to its
    // first empty slot.
    grid[159] = 5;
    make_local_grid(grid, local);
    EXPECT_TRUE(std::equal(grid, grid + RIDER_SLOTS, local));
}

TEST(RobotRoster, RowsFollowTheNamingRule)
{
    struct row {
        int32_t index;
        // A null texture means the row names none of its own. The number is the row index plus 20,
        // so the 80 rows carry 20 to 99.
        const char *number, *personality, *bike, *rider, *head, *graphics, *wheels;
    };
    const row rows[] = {
        {0, "20", "dusty", "kx125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
        {5, "25", "dusty", "yz125", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
        {15, "35", "dusty", "rm125", "@rider_body-alt1.png", nullptr, "@rm125-alt1.png", "@wheels-alt1.png"},
        {23, "43", "steady", "crf250", nullptr, nullptr, nullptr, nullptr},
        {39, "59", "steady", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
        {61, "81", "brisk", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@crf250-alt2.png",
         "@wheels-alt2.png"},
        {79, "99", "brisk", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png",
         "@wheels-alt1.png"},
    };
    // strcmp must not be given a null, so two nulls count as equal and a null never equals a name.
    auto same = [](const char* a, const char* b) { return (!a && !b) || (a && b && strcmp(a, b) == 0); };
    for (const row& r : rows) {
        const robot_roster_row* got = robot_roster_row_at(r.index);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got->number, r.number);
        EXPECT_STREQ(got->personality, r.personality);
        EXPECT_STREQ(got->bike, r.bike);
        EXPECT_TRUE(same(got->rider_texture, r.rider)) << r.index;
        EXPECT_TRUE(same(got->head_texture, r.head)) << r.index;
        EXPECT_TRUE(same(got->bike_texture, r.graphics)) << r.index;
        EXPECT_TRUE(same(got->wheel_texture, r.wheels)) << r.index;
    }
    // The rows are 0 to 79. An index on either side gives null instead of a row.
    EXPECT_EQ(robot_roster_row_at(80), nullptr);
    EXPECT_EQ(robot_roster_row_at(-1), nullptr);
    int classes[2] = {};
    for (int i = 0; i < ROBOT_ROSTER_ROWS; i++) {
        // The two counts add up to the 80 rows, so every bike is either a 125 or a 250, and a
        // robot can ask for one by that part of its name.
        classes[0] += strstr(robot_roster_row_at(i)->bike, "125") != nullptr;
        classes[1] += strstr(robot_roster_row_at(i)->bike, "250") != nullptr;
    }
    EXPECT_EQ(classes[0], 20);
    EXPECT_EQ(classes[1], 60);
}

TEST(RobotRoster, TheShuffleDrawsAsTheReferenceGeneratorDoes)
{
    for (uint32_t seed : {1u, 5489u, 1700000000u}) {
        mt_seed(seed);
        shuffle_robot_roster();
        // The standard library's generator with the same seed serves as the reference, so the
        // roster order must match draw for draw and not merely look shuffled.
        std::mt19937 reference(seed);
        int32_t expected[ROBOT_ROSTER_ROWS];
        for (int i = 0; i < ROBOT_ROSTER_ROWS; i++) expected[i] = i;
        // Goes from the back and swaps each position with one strictly below it. The upper 16 bits
        // of each draw are used, modulo i and not i + 1. A change to either gives another order
        // for the same seed.
        for (int i = ROBOT_ROSTER_ROWS - 1; i >= 1; i--) std::swap(expected[i], expected[(reference() >> 16) % i]);
        EXPECT_TRUE(std::equal(expected, expected + ROBOT_ROSTER_ROWS, roster_order)) << seed;
        // j is always below i: every row leaves its place.
        for (int i = 0; i < ROBOT_ROSTER_ROWS; i++) EXPECT_NE(roster_order[i], i) << seed << " " << i;
        // The generator has moved on by exactly 79 draws.
        EXPECT_EQ(mt_rand(), (uint32_t)reference());
    }
}

TEST(RobotRoster, AskedForRidersComeForwardOnlyFromUntakenPositions)
{
    // A fixed seed makes the order the same on each run. The checks still read what stands in it
    // instead of assuming rows.
    mt_seed(42);
    shuffle_robot_roster();
    int32_t before[ROBOT_ROSTER_ROWS];
    memcpy(before, roster_order, sizeof before);

    // Robot 0 asks for number 25 (row 5): it comes to position 0.
    EXPECT_EQ(take_roster_row_numbered(0, "25"), 5);
    EXPECT_EQ(roster_order[0], 5);
    // Robot 1 asks for 25 again: taken, so robot 1 keeps what stands there.
    const int32_t standing = roster_order[1];
    // Row 5 already stands at position 0, which belongs to robot 0. A search goes forward only
    // from the asking robot's own position, so it finds nothing and the order stays.
    EXPECT_EQ(take_roster_row_numbered(1, "25"), standing);

    // Codes 3: each takes a 125 from the back until the twenty are all
    // taken; then a robot gets whatever stands at its position.
    auto is125 = [](int32_t row) { return strstr(robot_roster_row_at(row)->bike, "125") != nullptr; };
    // The first two positions are spoken for, so the 125s in them are no longer to be had.
    // Position 0 holds row 5, a 125, so 18 or 19 are left.
    const int32_t left = 20 - is125(roster_order[0]) - is125(roster_order[1]);
    for (int32_t r = 2; r < 2 + left; r++) EXPECT_TRUE(is125(take_roster_row_with_bike(r, "125"))) << r;
    // The row is noted before the call, because a successful search would change what stands at
    // this position.
    const int32_t after = 2 + left, standing_after = roster_order[after];
    EXPECT_EQ(take_roster_row_with_bike(after, "125"), standing_after);
    // All twenty 125s now stand in earlier positions, so what is left here has to be a 250.
    EXPECT_FALSE(is125(standing_after));

    // Still a permutation.
    std::vector<int32_t> sorted(roster_order, roster_order + ROBOT_ROSTER_ROWS);
    // Bringing a row forward must exchange it with another. If it were copied over one, sorting
    // would show one row twice and another missing.
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < ROBOT_ROSTER_ROWS; i++) EXPECT_EQ(sorted[i], i);
}

TEST(RobotRoster, MoreRobotsThanRowsReuseRows)
{
    mt_seed(7);
    shuffle_robot_roster();
    EXPECT_EQ(roster_position_of_robot(79), 79);
    // Positions wrap round at 80 rows, so robot 80 shares position 0 with robot 0 and robot 159
    // shares 79 with robot 79.
    EXPECT_EQ(roster_position_of_robot(80), 0);
    EXPECT_EQ(roster_position_of_robot(159), 79);
    // The searches of the 81st and later robots stay inside the order.
    for (int32_t r = 80; r < RIDER_SLOTS; r++) {
        // Alternates between both kinds of search, since each has to wrap the robot's number
        // before it indexes the order.
        int32_t row = r % 3 ? take_roster_row_with_bike(r, "250") : take_roster_row_numbered(r, "20");
        EXPECT_GE(row, 0);
        EXPECT_LT(row, ROBOT_ROSTER_ROWS);
        // Read after the call, so it holds whether the search moved a row to the shared position
        // or left the standing one.
        EXPECT_EQ(row, roster_order[r % ROBOT_ROSTER_ROWS]);
    }
}

TEST(RobotPersonality, NamesPickRowsAndUnknownNamesGiveSteady)
{
    init_rider_slots();
    struct row {
        const char* name;
        int32_t index;
    };
    // The match is exact, so "Brisk" falls back to steady like an unknown or an empty name. The
    // fallback is row 1, not row 0.
    const row rows[] = {{"steady", 1}, {"dusty", 2}, {"brisk", 3}, {"tester", 4}, {"empty", 1}, {"Brisk", 1}, {"", 1}};
    for (const row& r : rows) {
        // Cleared before each name. Otherwise a call that sets nothing could pass on the value the
        // previous row left behind.
        rider_slots[3].personality = 0;
        EXPECT_EQ(set_auto_pilot_personality(3, r.name), r.index) << r.name;
        EXPECT_EQ(rider_slots[3].personality, r.index) << r.name;
    }
    EXPECT_EQ(auto_pilot_personalities[4].planning_mode, 3);
    EXPECT_EQ(auto_pilot_personalities[4].planning_mode_leading, 3);
}

TEST(BikeNames, OlderModelsMapOntoCurrentOnes)
{
    // A bare 250 name gets its 2008 model. Names that already carry a year pass unchanged, and so
    // does kx125, which has no newer form in the table.
    const char* const rows[][2] = {{"crf250", "crf250(2008)"}, {"kx250f", "kx250f(2008)"},
                                   {"rmz250", "rmz250(2008)"}, {"yz250f", "yz250f(2008)"},
                                   {"yz250f_se(2006)", "yz250f_se(2006)"}, {"kx125", "kx125"},
                                   {"crf250(2008)", "crf250(2008)"}};
    for (const auto& r : rows) EXPECT_STREQ(current_bike_name(r[0]), r[1]);
}

// A rider on a flat field stands just clear of it; one in a pit deeper than
// the lifting reaches gives up rather than rising for ever.
TEST(SetDown, LiftsUntilClearAndStopsAfterItsBound)
{
    const float pit_depth = 1000;
    // Level ground at 2 ft, with a single point lowered by 1000 ft to make the pit.
    ground_world ground(
        [&](int32_t c, int32_t r) { return c == 16 && r == 16 ? -pit_depth : 2.0f; }, 5, 4); // 256 ft a side
    driving_harness harness(ground.t);
    rider_slot* slot = create_rider("kx250f(2008)", 0, 1, "7", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(slot, nullptr);

    const grid_place flat = {200, 100, 0.5f};
    // The return value tells the two outcomes apart: 1 when the bike ended clear of the ground, 0
    // when the steps ran out first.
    EXPECT_EQ(set_down_rider(slot, ground.t, flat), 1);
    EXPECT_EQ(rider_ground_contacts(slot), 0);
    const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    // Kept as the measure for the pit: less the 2 ft of ground, it is the height of the frame
    // above the ground when the bike just clears it.
    const float stood = (float)p[1];
    // A quarter foot lower touches: it was lifted no higher than needed.
    translate_rider(slot, 0, -0.25f, 0);
    EXPECT_NE(rider_ground_contacts(slot), 0);
    // The contact group is emptied after touching the ground, so no joints from this pose remain
    // when the rider is set down again.
    dJointGroupEmpty(race.contact_group);

    // The grid spacing is 4 ft, so 65 ft is 1 ft past the lowered point at row and column 16.
    const grid_place pit = {16 * 4 + 1, 16 * 4 + 1, 0};
    EXPECT_EQ(set_down_rider(slot, ground.t, pit), 0);
    p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
    const float lifted = (float)p[1] - (stood - 2);
    // The climb starts at the pit's floor and ends after SET_DOWN_STEPS steps of SET_DOWN_STEP
    // each. Without that bound a rider who can never come clear would keep the loop going.
    EXPECT_NEAR(lifted, -pit_depth + (float)SET_DOWN_STEPS * SET_DOWN_STEP, 1.0f);
    dJointGroupEmpty(race.contact_group);
    free_rider(slot);
}

TEST(StockGrid, AResetPutsEveryRiderOfTheGridOnTheGates)
{
    stock_reset stock;
    const int32_t n = stock_track::start_positions;
    // Four more riders than gates, so the places have to wrap into a second row.
    const int32_t riders = n + 4; // a second row behind the first four gates
    int32_t grid[RIDER_SLOTS] = {};
    for (int32_t k = 0; k < riders; k++) grid[k] = GRID_ROBOT;
    grid[2] = GRID_LOCAL_PLAYER;
    // A code above 1000 asks for the robot with that number, here 25. Slot 0 is served first, so
    // no other robot can have taken it. It is set after the loop, which would overwrite it.
    grid[0] = 1025; // the first robot: row 25 is still free
    const grid_settings kept = race_grid_settings;
    race_grid_settings.local_player.bike = "kx250f";
    const bool loaded = stock.reset(grid);
    // The settings are global and go back before the assertion, which leaves the test at once when
    // the reset failed.
    race_grid_settings = kept;
    ASSERT_TRUE(loaded);
    ASSERT_EQ(race_status.start_gate_count, n);

    int32_t built = 0;
    for (int32_t k = 0; k < RIDER_SLOTS; k++) {
        rider_slot* slot = race.riders[k];
        // Slots past the last rider must be empty, and the loop goes on before anything reads
        // through the null pointer.
        if (k >= riders) {
            EXPECT_EQ(slot, nullptr) << k;
            continue;
        }
        ASSERT_NE(slot, nullptr) << k;
        built++;
        // On its place behind its gate: the frame where the start pose
        // puts it, turned by the gate's heading; clear of the ground and
        // shown.
        const grid_place place = grid_place_of(k, start_gates, n, track_terrain.extent);
        const bike_info* bike = rider_get_bike_info(slot);
        // The frame's offset is given in the bike's own axes. It is turned by the heading before
        // it is added to the place, so at heading 0 it is added as it stands.
        const float fx = bike->frame_position[0], fz = bike->frame_position[2];
        const float c = std::cos(place.heading), s = std::sin(place.heading);
        const dReal* frame = dBodyGetPosition(slot->bodies[BODY_FRAME]);
        EXPECT_NEAR(frame[0], place.x + fx * c + fz * s, 1e-3) << k;
        EXPECT_NEAR(frame[2], place.z - fx * s + fz * c, 1e-3) << k;
        const start_gate& gate = start_gates[k % n];
        EXPECT_NEAR(std::hypot(place.x - gate.position[0], place.z - gate.position[2]), k < n ? 0.625 : 10.625, 1e-3);
        // The division is cut down to a whole grid point, so this is the height of a nearby point
        // and not of the exact spot. That is why the frame gets a wide band of 8 ft above it.
        const float ground = terrain_element(&track_terrain, (int32_t)(place.x / track_terrain.spacing),
                                             (int32_t)(place.z / track_terrain.spacing));
        EXPECT_GT(frame[1], ground) << k;
        EXPECT_LT(frame[1], ground + 8) << k;
        EXPECT_EQ(rider_ground_contacts(slot), 0) << k;
        EXPECT_TRUE(rider_is_solid(slot)) << k;
        EXPECT_NE(engine_sounds[k].description.table, nullptr) << k;
    }
    dJointGroupEmpty(race.contact_group);
    EXPECT_EQ(built, riders);
    // The view follows the local player in slot 2, although slots 0 and 1 are filled.
    EXPECT_EQ(race.viewed_slot, 2);
    EXPECT_EQ(race.slot_kinds[2], SLOT_SIMULATED);
    EXPECT_STREQ(rider_names[2], "Joe Motocross");
    // The settings asked for plain kx250f. The bike that was built carries the current name, so
    // the mapping was applied on the way.
    EXPECT_STREQ(rider_get_bike_info(race.riders[2])->name, "kx250f(2008)");
    EXPECT_FLOAT_EQ(race_status.start_position[0], (float)dBodyGetPosition(race.riders[2]->bodies[BODY_FRAME])[0]);
    // The numbered robot and the roster robots.
    EXPECT_STREQ(race.riders[0]->number, "25");
    // Number 25 is roster row 5, whose bike is a yz125, so number and bike come from the same row.
    EXPECT_STREQ(rider_get_bike_info(race.riders[0])->name, "yz125");
    // A sample of robots from both rows of the grid, leaving out the player's slot 2.
    for (int32_t k : {0, 1, 3, 4, riders - 1}) {
        EXPECT_EQ(race.slot_kinds[k], SLOT_ROBOT) << k;
        EXPECT_STREQ(rider_names[k], "Roborider") << k;
        EXPECT_GE(race.riders[k]->personality, 1) << k;
        const int number = atoi(race.riders[k]->number);
        // Roster numbers start at 20 and end at 99, so a number outside would not come from the
        // roster.
        EXPECT_GE(number, 20) << k;
        EXPECT_LE(number, 99) << k;
    }
}

TEST(StockGrid, PracticeRobotsAreTestersAndATimeTrialStartsLate)
{
    stock_reset stock;
    int32_t grid[RIDER_SLOTS] = {GRID_ROBOT_125, GRID_ROBOT_250, GRID_ROBOT};
    race_grid_settings.practice = 1;
    const bool loaded = stock.reset(grid);
    // Practice is switched off before the assertion, so a failed load does not leave it on for
    // later tests.
    race_grid_settings.practice = 0;
    ASSERT_TRUE(loaded);
    for (int32_t k = 0; k < 3; k++) EXPECT_EQ(race.riders[k]->personality, 4) << k;
    // Each robot's row has been brought to its own position, so the order itself shows which bike
    // class robots 0 and 1 were given.
    EXPECT_NE(strstr(robot_roster_row_at(roster_order[0])->bike, "125"), nullptr);
    EXPECT_NE(strstr(robot_roster_row_at(roster_order[1])->bike, "250"), nullptr);

    ASSERT_TRUE(stock.reset(nullptr));
    // A null grid makes a time trial, and its clock starts at 38400 tics, which at 128 a second is
    // 300 seconds.
    EXPECT_EQ(race.current_tic, 300 * 128);
    EXPECT_NE(race.riders[0], nullptr);
    EXPECT_EQ(race.slot_kinds[0], SLOT_SIMULATED);
    // The first reset filled slots 0 to 2, so this also shows that a new reset removes the riders
    // of the one before.
    for (int32_t k = 1; k < RIDER_SLOTS; k++) EXPECT_EQ(race.riders[k], nullptr) << k;
}

} // namespace
