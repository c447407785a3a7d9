// Robots racing the stock tracks on the stock lines, headless, each race
// from the same seed: they leave the gate, ride every lap at their skill,
// recover from a fall and finish, and with learning on the lines they
// leave behind are read by the next race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "bike/rider_body.h"
#include "race/timing_gates.h"
#include "tests/race/robot_race.h"
#include "tools/stock_track_extras.h"

namespace {

time_t fixed_seed(time_t*)
{
    return 11;
}

struct fixed_race_seed {
    fixed_race_seed() { reset_seed_clock = fixed_seed; }
    ~fixed_race_seed() { reset_seed_clock = time; }
};

// Every lap the robot completed has its end timed, each lap after the one
// before it.
void expect_laps_timed(const rider_slot* slot, int32_t laps_expected)
{
    const int32_t laps_done = rider_laps_completed(slot);
    EXPECT_EQ(laps_done, laps_expected) << "robot " << slot->slot;
    int32_t before = race.gate_drop_tic;
    for (int32_t lap = 1; lap <= laps_done; lap++) {
        const int32_t t = rider_gate_time(slot, lap_end_crossing(lap));
        EXPECT_GT(t, before) << "robot " << slot->slot << " lap " << lap;
        before = t;
    }
}

class FieldRace : public testing::TestWithParam<int32_t> {};

TEST_P(FieldRace, FiveRobotsRideThreeLapsWithEveryLapTimedAndFinish)
{
    fixed_race_seed seed;
    robot_race r("tracks/field");
    ASSERT_TRUE(r.start(5, 3, GetParam()));
    robot_race::run(240);
    EXPECT_TRUE(race_status.race_finished) << "race clock " << race.current_tic / 128.0 << " s";
    int whole_races = 0;
    for (int32_t k = 0; k < 5; k++) {
        const rider_slot* slot = race.riders[k];
        ASSERT_TRUE(slot);
        EXPECT_TRUE(slot->finished) << k;
        // A robot knocked off its line in the pack can lose a lap to the
        // winner and finish one lap down; none may lose more.
        const int32_t laps = rider_laps_completed(slot);
        EXPECT_TRUE(laps == 3 || laps == 2) << "robot " << k << " finished after " << laps << " laps";
        expect_laps_timed(slot, laps);
        whole_races += laps == 3;
        // No lap after the first took much longer than the lines' pace
        // (a lap of the loop is under 20 s).
        for (int32_t lap = 2; lap <= laps; lap++) EXPECT_LT(rider_lap_time(slot, lap), 30.0f) << k << " lap " << lap;
    }
    EXPECT_GT(whole_races, 0) << "no robot rode all three laps";
}

INSTANTIATE_TEST_SUITE_P(Skills, FieldRace, testing::Values(0, 1, 2));

// The mean time of the second lap of two robots of the skill (laps after
// the first vary by a tenth of a second or so).
double second_lap_mean(int32_t skill)
{
    robot_race r("tracks/field");
    EXPECT_TRUE(r.start(2, 2, skill));
    robot_race::run(200);
    double sum = 0;
    for (int32_t k = 0; k < 2; k++) sum += rider_lap_time(race.riders[k], 2);
    return sum / 2;
}

TEST(RobotRaces, ExpertsLapFasterThanNovices)
{
    fixed_race_seed seed;
    const double novices = second_lap_mean(0), experts = second_lap_mean(2);
    EXPECT_GT(novices, 10);
    EXPECT_LT(experts, novices);
}

TEST(RobotRaces, RobotsRideTheStockTrackFromTheGateOnward)
{
    fixed_race_seed seed;
    robot_race r("tracks/stock");
    ASSERT_TRUE(r.start(2, 3, 2));
    // 40 s of riding after the gate drops: the stock lines take about six
    // seconds a segment.
    robot_race::run(race.gate_drop_tic / 128.0 + 40);
    for (int32_t k = 0; k < 2; k++) {
        const rider_slot* slot = race.riders[k];
        EXPECT_GE(slot->gates_passed, 4) << k;
        EXPECT_GT(rider_gate_time(slot, 0), race.gate_drop_tic) << k;
        EXPECT_TRUE(std::isfinite(slot->controls.steering) && std::isfinite(slot->controls.throttle)) << k;
    }
}

TEST(RobotRaces, ARobotKnockedDownGetsUpAndFinishes)
{
    fixed_race_seed seed;
    robot_race r("tracks/field");
    ASSERT_TRUE(r.start(1, 2, 2));
    rider_slot* slot = race.riders[0];
    robot_race::run(race.gate_drop_tic / 128.0 + 12);
    ASSERT_EQ(slot->crash_count, 0);
    const int32_t gates = slot->gates_passed;
    rider_bail(slot);
    robot_race::run(200);
    EXPECT_GE(slot->crash_count, 1);
    EXPECT_GT(slot->gates_passed, gates);
    EXPECT_TRUE(race_status.race_finished);
    expect_laps_timed(slot, 2);
}

// Successes and failures of every line, from a lines file or the library.
struct line_results {
    int64_t successes = 0, failures = 0;
    bool operator==(const line_results&) const = default;
};

line_results file_results(const std::string& text)
{
    line_results r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        int64_t v[9];
        int n = 0;
        while (n < 9 && words >> v[n]) n++;
        if (n == 9 && line[0] != '[') {
            r.successes += v[3];
            r.failures += v[8];
        }
    }
    return r;
}

line_results library_results()
{
    line_results r;
    for (int32_t s = 0; s < line_segment_count(); s++)
        for (int32_t k = 0; k < LINE_SLOTS; k++) {
            r.successes += library_line(s, k)->successes;
            r.failures += library_line(s, k)->failures;
        }
    return r;
}

TEST(RobotRaces, WithLearningARaceWritesTheLinesTheNextRaceReads)
{
    fixed_race_seed seed;
    robot_race r("tracks/field");
    robot_lines_learning = 1;
    struct learning_off {
        ~learning_off() { robot_lines_learning = 0; }
    } off;
    const std::string file = "tracks/field/lines_expert";
    const line_results stock = file_results(read_whole_file(std::string(VELMOOR_STOCK_DATA) + "/" + file));
    ASSERT_GT(stock.successes, 0);
    ASSERT_TRUE(r.start(3, 1, 2));
    ASSERT_EQ(library_results(), stock);
    robot_race::run(120);
    ASSERT_TRUE(race_status.race_finished);
    const line_results raced = library_results();
    EXPECT_GT(raced.successes, stock.successes);
    // The next race writes them as it leaves the track, and reads them back.
    ASSERT_TRUE(r.start(3, 1, 2));
    const line_results written = file_results(r.home.read(file));
    EXPECT_EQ(written, raced);
    EXPECT_EQ(library_results(), written);
}

} // namespace

// Round the practice field's loop the lanes' lines are ridden at a pace that
// grows with their radius to the power of about 0.75, so that the lanes'
// laps take close to the same time and pull close to the same sideways. At
// one pace for every lane (the power 0) a lane's lap is shorter by as much
// as its radius, a tenth 8 ft further in, and at each lane's own turn's
// pace (0.5) by half as much: its robots caught the riders outside them and
// sat behind them. At the same time a lap on every lane (the power 1) a
// lane's pull grows with its radius, and the outside lane's robots lost
// the first turns. The power is fitted per skill over every line of the
// normal lap, from the mean over each line's points of its radius, of
// speed / radius (which goes as the power less 1) and of speed squared /
// radius (twice the power less 1).
TEST(RobotRaces, TheFieldsLanesAreRiddenAtAPaceGrowingWithTheirRadius)
{
    using namespace stock_track::field;
    for (int32_t skill = 0; skill < 3; skill++) {
        robot_race r("tracks/field");
        ASSERT_TRUE(r.start(1, 1, skill));
        // Least-squares slopes of log turn and log pull against log radius.
        double n = 0, sx = 0, sxx = 0, st = 0, sxt = 0, sp = 0, sxp = 0, least = 1e9, most = 0;
        for (int32_t s = line_library.first_segments; s < line_segment_count(); s++)
            for (int32_t k = 0; k < LINE_SLOTS; k++) {
                const robot_line* l = library_line(s, k);
                if (l->count < 8) continue;
                double radius = 0, turn = 0, pull = 0;
                for (int32_t i = 0; i < l->count; i++) {
                    const line_point& p = l->points[i];
                    const double d = std::hypot(p.x - centre_x, p.z - centre_z);
                    radius += d / l->count;
                    turn += p.speed / d / l->count;
                    pull += p.speed * p.speed / d / l->count;
                }
                const double x = std::log(radius), t = std::log(turn), q = std::log(pull);
                n++, sx += x, sxx += x * x, st += t, sxt += x * t, sp += q, sxp += x * q;
                least = std::min(least, radius), most = std::max(most, radius);
            }
        // The lanes span the loop's width, so the fit has room to show.
        ASSERT_GT(most - least, 15) << "skill " << skill;
        const double spread = n * sxx - sx * sx;
        const double from_turn = 1 + (n * sxt - sx * st) / spread, from_pull = (1 + (n * sxp - sx * sp) / spread) / 2;
        EXPECT_NEAR(from_turn, 0.75, 0.12) << "skill " << skill;
        EXPECT_NEAR(from_pull, 0.75, 0.12) << "skill " << skill;
    }
}

// A stock line is the ride it was made from, a point every quarter second
// up to its segment's last gate: each step between two points, and the step
// from the last point to that gate, covers what the bike rode in a quarter
// second (and the bike's length), however slowly the course is ridden
// there. A sampler that dropped the first segment's samples below 20 ft/s
// left the practice field's inside-lane novices a first line that ended on
// the run-up, 85 ft short of its gate, and gaps in others.
TEST(RobotRaces, EveryStockLineIsRiddenAPointAQuarterSecondToItsGate)
{
    for (const char* track : {"tracks/field", "tracks/stock"})
        for (int32_t skill = 0; skill < 3; skill++) {
            robot_race r(track);
            ASSERT_TRUE(r.start(1, 1, skill));
            // A quarter second's ride at the faster of two points' speeds,
            // with room for the samples' jitter.
            const auto quarter_second = [](float a, float b) {
                return std::max(std::fabs(a), std::fabs(b)) * 0.25 * 1.25 + 1;
            };
            for (int32_t s = 0; s < line_segment_count(); s++) {
                const timing_gate* gate = crossing_gate(s);
                ASSERT_NE(gate, nullptr);
                for (int32_t k = 0; k < LINE_SLOTS; k++) {
                    const robot_line* l = library_line(s, k);
                    for (int32_t i = 0; i + 1 < l->count; i++) {
                        const line_point &a = l->points[i], &b = l->points[i + 1];
                        ASSERT_LT(std::hypot(b.x - a.x, b.z - a.z), quarter_second(a.speed, b.speed))
                            << track << " skill " << skill << " segment " << s << " slot " << k << " point " << i;
                    }
                    if (l->count == 0) continue;
                    const line_point& last = l->points[l->count - 1];
                    const double before = (gate->position[0] - last.x) * gate->direction[0] +
                                          (gate->position[2] - last.z) * gate->direction[2];
                    // The gate is crossed by the bike's front, the points
                    // are the frame's.
                    EXPECT_LT(std::fabs(before), quarter_second(last.speed, last.speed) + 4)
                        << track << " skill " << skill << " segment " << s << " slot " << k;
                }
            }
        }
}
