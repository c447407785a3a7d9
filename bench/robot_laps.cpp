// How the robots race: six robots of one skill race three laps on a stock
// track from the gate drop, as a race from the menus starts, once for each
// of a few fixed race seeds (one seed's race can be luckier or unluckier
// than the robots are), and the table row says per skill how they did over
// all those races against the lines they rode.
//
// BM_robot_laps/<track>/<skill> (track 0 the stock track, 1 the practice
// field; skill 0 novice .. 2 expert) prints one row:
//   lap       mean robot lap time (laps 2 and 3, the normal laps), s
//   line      mean of the same laps' recorded times of the lines each robot
//             picked, s; worst% the mean over the races of each race's worst
//             robot lap against its lines, and the worst of all (max)
//   speed     mean speed of the frames while racing, ft/s
//   gears     share of racing frames in gears 1 to 6, %
//   crash     crashes per robot per lap, and the most of one robot in one
//             race (the goal is at most one in three laps)
//   recovery  seconds per robot per lap of the slow recovery driving after a
//             fall or a lost line (a bike that goes down without throwing
//             its rider is no crash but lands here), and the longest spell
//   slowest   per race, the segment where robots took longest against the
//             line they picked: the mean of those ratios over the races, and
//             the worst, with its library segment and race seed
//   race      mean race time of the robots that finished all three laps (a
//             lapped robot is flagged a lap short), against the time of a
//             rider who rides the quickest recorded line of every segment
//             (line rider)
// Under the row, one line for each library segment that a robot took more
// than 1.5 times its line's time to ride, in any race: how many such runs,
// the worst, how many of them had a crash or recovery driving in them, and
// about where the first trouble of those runs began (the mean place of the
// first crash or spell of recovery driving in each run that had one).
// The same figures are the benchmark's counters (worst_lap_ratio and
// slowest_ratio the means over the races, *_max the worst). One iteration
// is all the races.
#include <benchmark/benchmark.h>

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "bench/stock_race.h"
#include "bike/body_pose.h"
#include "bike/race_shared.h"
#include "bike/rider_slot.h"
#include "race/line_library.h"
#include "race/race_state.h"
#include "race/race_tic.h"
#include "race/rider_timing.h"
#include "race/timing_gates.h"
#include "race/track_list.h"

namespace {

const int robots = 6, laps = 3;
const char* const track_folders[2] = {"tracks/stock", "tracks/field"};
const char* const skill_names[3] = {"novice", "amateur", "expert"};

// What went wrong in one robot's run of one segment.
struct segment_trouble {
    int crashes = 0;
    int32_t recovery_tics = 0;
    bool placed = false; // where the first crash or recovery spell began
    double x = 0, z = 0;
};

struct robot_watch {
    std::vector<int32_t> picked_ids; // by running segment
    std::vector<segment_trouble> troubles; // by running segment
    int crashes = 0;
    bool crashed = false;
    int32_t recovery_tics = 0, spell_tics = 0, longest_spell = 0;
};

// The runs of one library segment that took more than 1.5 times their line.
struct slow_runs {
    int runs = 0, with_crash = 0, with_recovery = 0, placed = 0;
    double worst = 0, x_sum = 0, z_sum = 0;
};

const robot_line* line_with_id(int32_t segment, int32_t id)
{
    for (int32_t k = 0; k < LINE_SLOTS && id != 0; k++) {
        const robot_line* l = library_line(segment, k);
        if (l->count > 0 && l->id == id) return l;
    }
    return nullptr;
}

int32_t quickest_recorded(int32_t segment)
{
    int32_t best = 0;
    for (int32_t k = 0; k < LINE_SLOTS; k++) {
        const robot_line* l = library_line(segment, k);
        if (l->count > 0 && (best == 0 || l->recorded_segment_time < best)) best = l->recorded_segment_time;
    }
    return best;
}

// The sums over the races of one skill on one track.
struct race_sums {
    double lap_sum = 0, line_sum = 0, speed_sum = 0, race_sum = 0, line_rider = 0;
    double gear_frames[6] = {}, frames = 0, crashes = 0, recovery_tics = 0, longest_spell = 0;
    int most_crashes = 0;
    double worst_lap_sum = 0, worst_lap_max = 0, slowest_sum = 0, slowest_max = 0;
    int32_t slowest_segment = -1, slowest_seed = 0, lap_count = 0, finishers = 0, races = 0;
    std::map<int32_t, slow_runs> slow_segments; // by library segment
};

// Races one seed's race and adds it to the sums; false when the race did not
// start with every robot and the lines.
bool race_one(int skill, time_t seed, race_sums* sums)
{
    stock_race::seed_value = seed;
    if (!stock_race::load("Velmoor robot laps", robots, skill, 0) || stock_race::riders_loaded() != robots ||
        !line_library_ready())
        return false;
    std::vector<robot_watch> watch(robots);
    const int32_t drop = race.gate_drop_tic;
    const int32_t limit = drop + laps * 400 * 128;
    for (;;) {
        int running = 0;
        for (int s = 0; s < robots; s++) {
            rider_slot* r = race.riders[s];
            if (!r || r->finished) continue;
            running++;
            if (race.current_tic < drop) continue;
            const int32_t picked = r->lines_picked;
            if ((int32_t)watch[s].picked_ids.size() < picked)
                watch[s].picked_ids.push_back(r->recent_line_ids[(picked - 1) % 4]);
            sums->frames++;
            sums->speed_sum += body_speed(r->bodies[BODY_FRAME]);
            sums->gear_frames[std::clamp(r->gear, 0, 5)]++;
            const bool crashed = r->crash_tics > 0, recovering = r->recovery_count > 0;
            robot_watch& w = watch[s];
            // The running segment the robot is riding.
            const size_t segment = (size_t)std::max(r->gates_passed, 0);
            if (w.troubles.size() <= segment) w.troubles.resize(segment + 1);
            segment_trouble& trouble = w.troubles[segment];
            if (crashed && !w.crashed) {
                w.crashes++;
                trouble.crashes++;
            }
            if (recovering) trouble.recovery_tics++;
            if (!trouble.placed && (crashed || recovering)) {
                const dReal* at = dBodyGetPosition(r->bodies[BODY_FRAME]);
                trouble.placed = true;
                trouble.x = at[0];
                trouble.z = at[2];
            }
            w.crashed = crashed;
            if (recovering) {
                w.recovery_tics++;
                w.longest_spell = std::max(w.longest_spell, ++w.spell_tics);
            } else {
                w.spell_tics = 0;
            }
        }
        if (running == 0 || race.current_tic > limit) break;
        simulate_tic();
    }
    // The recorded times count from a gate drop one second into the race
    // clock (the line maker's), ours from the race's own.
    const int32_t recorded_drop = 128;
    const int32_t end_crossing = lap_end_crossing(laps);
    double worst_lap = 0, slowest = 0;
    int32_t slowest_segment = -1;
    for (int s = 0; s < robots; s++) {
        const rider_slot* r = race.riders[s];
        sums->crashes += watch[s].crashes;
        sums->most_crashes = std::max(sums->most_crashes, watch[s].crashes);
        sums->recovery_tics += watch[s].recovery_tics;
        sums->longest_spell = std::max(sums->longest_spell, (double)watch[s].longest_spell);
        for (int k = 2; k <= laps; k++) {
            const int32_t first = lap_end_crossing(k - 1) + 1, last = lap_end_crossing(k);
            const int32_t t0 = rider_gate_time(r, first - 1), t1 = rider_gate_time(r, last);
            if (t0 < 0 || t1 < 0) continue;
            double recorded = 0;
            bool known = true;
            for (int32_t c = first; c <= last; c++) {
                const int32_t segment = library_segment(c);
                const robot_line* l = c < (int32_t)watch[s].picked_ids.size()
                                          ? line_with_id(segment, watch[s].picked_ids[(size_t)c])
                                          : nullptr;
                if (!l) known = false;
                else recorded += l->recorded_segment_time;
            }
            if (!known) continue;
            sums->lap_sum += t1 - t0;
            sums->line_sum += recorded;
            worst_lap = std::max(worst_lap, (t1 - t0) / recorded);
            sums->lap_count++;
        }
        for (int32_t c = 0; c <= end_crossing; c++) {
            const int32_t t0 = c == 0 ? drop : rider_gate_time(r, c - 1), t1 = rider_gate_time(r, c);
            if (t0 < 0 || t1 < 0 || c >= (int32_t)watch[s].picked_ids.size()) continue;
            const int32_t segment = library_segment(c);
            const robot_line* l = line_with_id(segment, watch[s].picked_ids[(size_t)c]);
            if (!l) continue;
            const double recorded = c == 0 ? l->recorded_segment_time - recorded_drop : l->recorded_segment_time;
            const double ratio = (t1 - t0) / recorded;
            if (ratio > slowest) slowest = ratio, slowest_segment = segment;
            if (ratio > 1.5) {
                slow_runs& slow = sums->slow_segments[segment];
                const segment_trouble trouble =
                    c < (int32_t)watch[s].troubles.size() ? watch[s].troubles[(size_t)c] : segment_trouble{};
                slow.runs++;
                slow.worst = std::max(slow.worst, ratio);
                slow.with_crash += trouble.crashes > 0;
                slow.with_recovery += trouble.recovery_tics > 0;
                if (trouble.placed) {
                    slow.placed++;
                    slow.x_sum += trouble.x;
                    slow.z_sum += trouble.z;
                }
            }
        }
        const int32_t finish = rider_gate_time(r, end_crossing);
        if (finish >= 0) {
            sums->race_sum += finish - drop;
            sums->finishers++;
        }
    }
    sums->worst_lap_sum += worst_lap;
    sums->worst_lap_max = std::max(sums->worst_lap_max, worst_lap);
    sums->slowest_sum += slowest;
    if (slowest > sums->slowest_max) {
        sums->slowest_max = slowest;
        sums->slowest_segment = slowest_segment;
        sums->slowest_seed = (int32_t)seed;
    }
    // The same on every seed: the lines do not change during the races.
    sums->line_rider = -recorded_drop;
    for (int32_t c = 0; c <= end_crossing; c++) sums->line_rider += quickest_recorded(library_segment(c));
    sums->races++;
    return true;
}

// Four races a row keep the whole run to about three minutes, and are enough
// that one unlucky race no longer decides a row.
const time_t race_seeds[] = {2024, 1, 2, 3};

void BM_robot_laps(benchmark::State& state)
{
    static stock_race::home_folder home("robot-laps");
    const int track = (int)state.range(0), skill = (int)state.range(1);
    for (int32_t k = 0; k < track_list.count; k++)
        if (strcmp(track_list.folders[k], track_folders[track]) == 0) track_list.chosen_track = k;
    race_sums sums;
    for (auto _ : state) {
        sums = race_sums{};
        for (time_t seed : race_seeds) {
            if (!race_one(skill, seed, &sums)) {
                state.SkipWithError("the race did not start with every robot and the lines");
                return;
            }
        }
    }
    const double h = 1.0 / 128;
    const double lap = sums.lap_count ? sums.lap_sum / sums.lap_count * h : 0;
    const double line = sums.lap_count ? sums.line_sum / sums.lap_count * h : 0;
    const double speed = sums.frames ? sums.speed_sum / sums.frames : 0;
    const double robot_laps = (double)robots * laps * sums.races;
    const double worst_lap = sums.races ? sums.worst_lap_sum / sums.races : 0;
    const double slowest = sums.races ? sums.slowest_sum / sums.races : 0;
    const double race_time = sums.finishers ? sums.race_sum / sums.finishers * h : 0;
    state.counters["lap_s"] = lap;
    state.counters["line_s"] = line;
    state.counters["worst_lap_ratio"] = worst_lap;
    state.counters["worst_lap_ratio_max"] = sums.worst_lap_max;
    state.counters["speed"] = speed;
    state.counters["crashes_per_lap"] = sums.crashes / robot_laps;
    state.counters["most_crashes"] = sums.most_crashes;
    state.counters["recovery_s_per_lap"] = sums.recovery_tics * h / robot_laps;
    state.counters["longest_recovery_s"] = sums.longest_spell * h;
    state.counters["slowest_ratio"] = slowest;
    state.counters["slowest_ratio_max"] = sums.slowest_max;
    state.counters["race_s"] = race_time;
    state.counters["line_rider_s"] = sums.line_rider * h;
    printf("%-6s %-7s %d races lap %6.1f line %6.1f worst%+5.0f%% (max%+5.0f%%) speed %5.1f gears",
           track ? "field" : "stock", skill_names[skill], sums.races, lap, line, 100 * (worst_lap - 1),
           100 * (sums.worst_lap_max - 1), speed);
    for (double g : sums.gear_frames) printf(" %3.0f", sums.frames ? 100 * g / sums.frames : 0);
    printf(" crash %.2f (most %d) recovery %4.1f s (longest %4.1f)", sums.crashes / robot_laps, sums.most_crashes,
           sums.recovery_tics * h / robot_laps, sums.longest_spell * h);
    printf(" slowest x%.2f (max x%.2f seg %d seed %d) race %6.1f (%d of %d) line rider %6.1f\n", slowest,
           sums.slowest_max, sums.slowest_segment, sums.slowest_seed, race_time, sums.finishers,
           robots * sums.races, sums.line_rider * h);
    std::vector<std::pair<int32_t, slow_runs>> slow(sums.slow_segments.begin(), sums.slow_segments.end());
    std::stable_sort(slow.begin(), slow.end(),
                     [](const auto& a, const auto& b) { return a.second.runs > b.second.runs; });
    for (const auto& [segment, runs] : slow) {
        printf("       segment %2d: %3d %s over x1.5 (worst x%.2f), %d with a crash, %d with recovery driving",
               segment, runs.runs, runs.runs == 1 ? "run" : "runs", runs.worst, runs.with_crash, runs.with_recovery);
        if (runs.placed)
            printf(", trouble from about x %.0f z %.0f", runs.x_sum / runs.placed, runs.z_sum / runs.placed);
        printf("\n");
    }
    fflush(stdout);
}

BENCHMARK(BM_robot_laps)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
