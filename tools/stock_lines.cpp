// stock_lines: makes a stock track's robot lines file for one skill by riding it.
//   stock_lines <stock|field> <skill 0..2> <output file>
// The course is built in memory from the same generator code as the track's
// files (heights through their 16-bit samples, tile map, tile kinds, timing
// gates). A robot rider then races it with the game's own physics, race tic
// and auto pilot, several races of a few laps each, on guide lines laid along
// the course at a pace planned from its turns, its rollers and its jumps, by
// gate segment. The first races look for the fastest pace of each segment
// that is ridden cleanly: each clean race raises it a step, the first crash
// or run off the course sets it back to its fastest clean pace. The skill
// rides its share of those paces. Every tic that is a multiple of 32 the
// rider is sampled as a line point. After the last races every cleanly timed
// segment is judged as the game judges robot runs: ridden to within 4 ft of
// the end of a line already made it is a success (or, with trouble in it, a
// failure) of that line with its times; otherwise its samples become a new
// line with their own times. Lines with fewer than 5 successes are dropped
// where their segment has one with more, and the library is written in the
// lines file format.
#include <ode/ode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "bike/bike_assembly.h"
#include "bike/body_pose.h"
#include "bike/collision_shape.h"
#include "bike/ground_contacts.h"
#include "bike/race_shared.h"
#include "bike/rider_controls.h"
#include "bike/stock_shapes.h"
#include "core/alloc.h"
#include "core/vfs.h"
#include "race/line_library.h"
#include "race/line_planner.h"
#include "race/lines_file.h"
#include "race/race_state.h"
#include "race/race_tic.h"
#include "race/rider_timing.h"
#include "race/robot_personality.h"
#include "race/standings.h"
#include "race/timing_gates.h"
#include "terrain/height_queries.h"
#include "terrain/heightfield.h"
#include "terrain/terrain.h"
#include "terrain/terrain_record.h"
#include "terrain/tile_info.h"
#include "tools/stock_lanes.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

namespace {

const int second = 128;
// Three laps, so that the normal lap's last segment is followed by another
// and gets its two-segment time.
const int laps_per_race = 3;
// Races that look for each segment's fastest clean pace, then races ridden
// at the paces found, whose runs make the lines and their timed successes.
constexpr int search_races = 8, runs_per_lane = 5, retries = 8;
// Sideways aim of race r, feet to the left of the course where it is
// stock_lanes::width feet from centre to edge (in proportion elsewhere):
// the last races ride the track's lanes in turn, so that robots side by
// side have lines of their own, each lane five times with a little scatter.
double race_offset(int r, std::span<const double> lanes)
{
    static const double scatter[runs_per_lane] = {0, 0.25, -0.25, 0.5, -0.5};
    const int n = (int)lanes.size();
    r %= n * runs_per_lane;
    return lanes[(size_t)(r % n)] + scatter[r / n];
}
// A line needs this many timed successes to be kept, so that every planning
// mode has lines to choose from.
const int32_t least_successes = 5;
// The pace of each skill against the expert's, below the share of the
// expert's mean speed wanted in a race (about 65 % and 82 %): the mean does
// not fall in proportion, since the jumps are cleared at the expert's pace,
// no line asks for less than the least speed, and a pack of experts falls
// further behind its lines than a slower pack does.
const double skill_share[3] = {0.49, 0.71, 1.0};
// The expert's pace at a pace factor of 1: speed on the straights, the
// sideways grip asked for in the turns, braking, and the speeds over the
// rollers and the jumps.
const double top_speed = 110, turn_grip = 20, braking = 20, rhythm_pace = 30, jump_pace = 40;
// The pace factors the search tries: from the first, one step up after each
// clean race, up to the last.
const double first_factor = 0.8, factor_step = 0.1, last_factor = 1.3, least_factor = 0.45, pace_margin = 0.86;
// A race ends early when its rider has passed no gate for this long.
const int stall_tics = 15 * second;
// The guide lines never ask for less than this, ft/s, nor for more than a
// bike gains from the gate at this rate, ft/s².
const double least_speed = 12, launch_acceleration = 20;
// The race's first line begins at this speed, ft/s.
const float under_way = 20;
// A rider this far beyond the course's edge has lost it.
const double lost_offset = 8;

struct course_point {
    double x, z, tx, tz;
    double speed;      // the expert's pace here at a pace factor of 1, before braking
    double cap;        // the pace the course allows here whatever the turn
    double half_width; // how far off the centre the course reaches
    double curvature;  // radians per foot, > 0 turning left
    bool jump;         // a jump's face or deck: cleared at the expert's pace whatever the skill
};

// The pace a turn of `curvature` radians per foot allows, at most `cap`.
double turn_pace(double curvature, double cap)
{
    return std::min(cap, std::sqrt(turn_grip / std::max(std::fabs(curvature), 1e-6)));
}

// The course every foot, as the driver follows it.
std::vector<course_point> stock_course(const stock_track::centreline& line)
{
    std::vector<course_point> course;
    for (size_t k = 0; k < line.at.size(); k++) {
        const stock_track::segment_role role = stock_track::role_of(line.segment[k]);
        double cap = top_speed;
        if (role == stock_track::rhythm_section) cap = std::min(cap, rhythm_pace);
        const bool jump = role == stock_track::tabletops || role == stock_track::step_up;
        if (jump) cap = std::min(cap, jump_pace);
        const double speed = turn_pace(line.curvature[k], cap);
        course.push_back({line.at[k].x, line.at[k].z, line.tangent[k].x, line.tangent[k].z, speed, cap,
                          stock_track::half_width(line, (int)k), line.curvature[k], jump});
    }
    return course;
}

std::vector<course_point> field_course()
{
    using namespace stock_track::field;
    std::vector<course_point> course;
    const int samples = (int)(2 * M_PI * loop_radius);
    const double speed = turn_pace(1 / loop_radius, top_speed);
    for (int k = 0; k < samples; k++) {
        const double a = -M_PI / 2 + 2 * M_PI * k / samples;
        course.push_back({centre_x + loop_radius * std::cos(a), centre_z + loop_radius * std::sin(a), -std::sin(a),
                          std::cos(a), speed, top_speed, loop_half_width, 1 / loop_radius, false});
    }
    return course;
}

// The pace of every course sample: each sample's pace times its gate
// segment's factor and the skill's share, lowered ahead of slower samples by
// what the brakes take off on the way there.
struct pace_plan {
    const std::vector<course_point>* course;
    const std::vector<double>* factors; // by gate segment of the normal lap
    const std::vector<int>* sample_gates; // the gate segment of each course sample
    double share;

    // The gates' factors blended over 100 ft, so that the pace does not
    // jump at a gate (braking hard in a turn throws the bike down).
    double factor_at(int k) const
    {
        const int count = (int)course->size();
        double sum = 0;
        for (int d = -50; d <= 50; d += 10)
            sum += (*factors)[(size_t)(*sample_gates)[(size_t)(((k + d) % count + count) % count)]];
        return sum / 11;
    }

    double speed_at(int k) const
    {
        const int count = (int)course->size();
        double wanted = 1e9;
        for (int d = 0; d < 200; d += 4) {
            const size_t j = (size_t)((k + d) % count);
            // A slower skill still needs the speed that clears a jump, and
            // no skill, the expert neither, takes it faster than planned: a
            // pack that takes off faster flies long and wide, past the
            // landings.
            const double factor = factor_at((int)j);
            const double v =
                ((*course)[j].jump ? std::min(factor, 1.0) : share * factor) * (*course)[j].speed;
            wanted = std::min(wanted, std::sqrt(v * v + 2 * braking * share * d));
        }
        return std::max(wanted, least_speed);
    }
};

// Where a lane `offset` feet to the left of the course (at stock_lanes::width
// from centre to edge, in proportion elsewhere) crosses the course sample c.
void lane_point(const course_point& c, double offset, double* x, double* z)
{
    const double aside = stock_lanes::aside(offset, c.half_width);
    *x = c.x - aside * c.tz;
    *z = c.z + aside * c.tx;
}

// How a lane's pace follows its radius round the practice field's loop:
// as the radius to this power, times the centre's pace. At one half, each
// lane's own turn at the grip's limit, the inside lane's lap still came out
// about 4 % shorter than the next one out, and its robots sat behind the
// riders outside them (the box in which a robot looks for riders ahead
// reaches across the next lane out in a turn), losing up to a tenth a lap.
// At one, the same time a lap on every lane, the outside lane pulled a
// tenth more sideways than the centre, and more of the novices and
// amateurs lost the first lap's turns (those were three lanes 7.7 ft
// apart). Between the two, a lane's lap time grows as the fourth root of
// its radius and its pull as the square root: from one lane to the next,
// 4.5 ft out, by about 1 % and 3 %.
const double lane_pace_exponent = 0.75;

// The practice field's course as a lane `offset` feet to its left rides it:
// the same samples, each at the lane's pace. The stock track's
// turns go both ways and its lanes come out about as long as each other;
// ridden at their own turns' paces there, its experts fell more often in
// the pack's turns, so its lanes keep the centre's pace.
std::vector<course_point> lane_course(const std::vector<course_point>& course, double offset)
{
    std::vector<course_point> lane = course;
    for (course_point& c : lane) {
        const double aside = stock_lanes::aside(offset, c.half_width);
        // The lane's radius against the centre's.
        const double radius_ratio = std::max(1 - aside * c.curvature, 0.1);
        c.speed = std::min(c.cap, turn_pace(c.curvature, top_speed) * std::pow(radius_ratio, lane_pace_exponent));
    }
    return lane;
}

// The starting position nearest the lane `offset` where the race's first
// line joins the course at sample `start`: each lane is ridden from the gate
// in front of it, so that a robot joins the lane ahead of it instead of one
// that crosses the others' from the middle of the gate.
int position_for_lane(const std::vector<course_point>& course, int start, double offset)
{
    const course_point& c = course[(size_t)start];
    double x, z;
    lane_point(c, offset, &x, &z);
    int best = 0;
    double best_d = 1e30;
    for (int i = 0; i < race_status.start_gate_count; i++) {
        // Across the course only: the positions stand back from it.
        const double dx = start_gates[i].position[0] - x, dz = start_gates[i].position[2] - z;
        const double d = std::fabs(-dx * c.tz + dz * c.tx);
        if (d < best_d - 1e-6) best_d = d, best = i;
    }
    return best;
}

// One guide line per library segment along the course, `offset` feet to
// its left, a point every 32 tics at the planned pace; segment g of a lap
// ends at the sample ends[g], the race's first segment starts at `start`
// with a run-up from the starting position `from` onto the lane.
void lay_guide_lines(const pace_plan& plan, const std::vector<int>& ends, int start, double offset, int from_position)
{
    empty_line_library();
    const std::vector<course_point>& course = *plan.course;
    const int count = (int)course.size();
    const int32_t first = line_library.first_segments, normal = line_segment_count() - first;
    for (int32_t s = 0; s < line_segment_count(); s++) {
        const int32_t g = (s < first ? s : s - first) % normal;
        double k = s == 0 ? start : ends[(size_t)((g + normal - 1) % normal)] + 1;
        double end = ends[(size_t)g];
        while (end < k) end += count;
        std::vector<line_point> points;
        double run_up_length = 0;
        if (s == 0) {
            // Straight from the starting position onto the course, where
            // the positions stand back from it.
            double cx, cz;
            lane_point(course[(size_t)start], offset, &cx, &cz);
            const float* from = start_gates[from_position].position;
            const double dx = cx - from[0], dz = cz - from[2], length = std::sqrt(dx * dx + dz * dz);
            run_up_length = length;
            // The launch's pace, but never more than the brakes can take
            // off before the course's own pace where the run-up joins it.
            const double joining = plan.speed_at(start);
            for (double d = 0, v = 5; d < length - 5; d += v * 32 * race.tic_length) {
                v = std::min(std::sqrt(2 * launch_acceleration * d) + 5,
                             std::sqrt(joining * joining + 2 * braking * plan.share * (length - d)));
                const float x = (float)(from[0] + dx * d / length), z = (float)(from[2] + dz * d / length);
                points.push_back({x, terrain_height(race.ground, x, z) + 1.5f, z, (float)v, 0});
            }
        }
        while (k <= end) {
            const course_point& c = course[(size_t)((int)k % count)];
            // The lanes keep to the same share of the course's width.
            double lx, lz;
            lane_point(c, offset, &lx, &lz);
            const float x = (float)lx, z = (float)lz;
            // From the gate the pace is what the launch can reach.
            const double launched =
                s == 0 ? std::sqrt(2 * launch_acceleration * (k - start + run_up_length)) + 5 : 1e9;
            const double v = std::min(plan.speed_at((int)k % count), launched);
            points.push_back({x, terrain_height(race.ground, x, z) + 1.5f, z, (float)v, 0});
            k += v * 32 * race.tic_length;
        }
        if (points.size() < 3) continue;
        robot_line* l = library_line(s, 0);
        l->points = (line_point*)xmalloc((uint32_t)(points.size() * sizeof(line_point)));
        memcpy(l->points, points.data(), points.size() * sizeof(line_point));
        l->count = (int32_t)points.size();
        l->recorded_segment_time = l->recorded_two_segment_time = 1000;
        l->id = ++line_library.id_counter;
    }
}

// Where the rider is along the course and how far beyond its edge it has
// strayed.
struct course_watch {
    const std::vector<course_point>* course;
    int sample = 0;
    double worst_offset = 0;
    bool joined = false; // the rider has been on the course (its start may stand off it)

    void look(const rider_slot* slot)
    {
        const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
        const int count = (int)course->size();
        int best = sample;
        double best_d = 1e30;
        for (int k = -10; k <= 60; k++) {
            const int s = ((sample + k) % count + count) % count;
            const double dx = (*course)[(size_t)s].x - p[0], dz = (*course)[(size_t)s].z - p[2];
            if (dx * dx + dz * dz < best_d) {
                best_d = dx * dx + dz * dz;
                best = s;
            }
        }
        sample = best;
        const double beyond = std::sqrt(best_d) - (*course)[(size_t)sample].half_width;
        joined = joined || beyond <= 0;
        if (joined) worst_offset = std::max(worst_offset, beyond);
    }
};

// The terrain record as the loader would hold it.
struct course_terrain {
    terrain t{};
    course_terrain(int level, float spacing, float min_h, float max_h, const std::vector<uint16_t>& samples,
                   const std::vector<uint8_t>& tile_map, const std::string& tileinfo)
    {
        reset_terrain_record(&t);
        set_heightfield_geometry(&t, level, spacing, 0.0f, 0.0f);
        allocate_heights(&t);
        for (int32_t i = 0; i < t.n * t.n; i++) t.heights[i] = sample_to_height(samples[(size_t)i], min_h, max_h);
        keep_loaded_heights(&t);
        height_range(&t, &t.min_height, &t.max_height);
        const int32_t b = height_blocks_per_side(&t);
        const uint32_t bytes = (uint32_t)((b * b + 7) / 8);
        t.dirty_blocks = (uint8_t*)xmalloc(bytes);
        memset(t.dirty_blocks, 0, bytes);
        t.tile_map = (uint8_t*)xmalloc((uint32_t)tile_map.size());
        memcpy(t.tile_map, tile_map.data(), tile_map.size());
        tile_kind_reader reader;
        tile_reader_begin(&reader, &t);
        std::istringstream lines(tileinfo);
        std::string line;
        while (std::getline(lines, line)) tile_reader_tileinfo_line(&reader, (line + "\n").c_str());
        tile_reader_end(&reader);
        tile_reader_free_names(&reader);
        release_treadmark_names(&t);
    }
    ~course_terrain() { free_terrain(&t); }
};

// One race's samples and crashes by running segment.
struct race_record {
    std::vector<std::vector<line_point>> samples;
    std::vector<bool> crashed; // crashed, or ran off the course
    std::vector<int32_t> crossing_tics;
    bool finished = false;
};

race_record ride(const std::vector<course_point>& course, int start_sample, int start_position, int32_t positions)
{
    race_record record;
    race_status = race_state{};
    race_status.start_gate_count = positions;
    race_status.local_slot = NO_LOCAL_SLOT;
    race_status.laps = laps_per_race;
    reset_race_clock();
    race.current_tic = 0;
    race.gate_drop_tic = second;
    init_rider_slots();

    const start_gate& gate = start_gates[start_position];
    const float x = gate.position[0] + std::sin(gate.heading) * 0.625f;
    const float z = gate.position[2] + std::cos(gate.heading) * 0.625f;
    rider_slot* slot = create_rider("kx250f(2007)", 0, 1, "7", nullptr, nullptr, nullptr, nullptr);
    reset_rider(slot);
    rotate_rider(slot, 0, 1, 0, gate.heading);
    translate_rider(slot, x, terrain_height(race.ground, x, z), z);
    float point[3], normal[3], depth;
    while (wheel_ground_deepest(race.ground, &slot->front_contact, point, normal, &depth) ||
           wheel_ground_deepest(race.ground, &slot->rear_contact, point, normal, &depth))
        translate_rider(slot, 0, 0.25f, 0);
    rider_show(slot);
    race.riders[0] = slot;
    race.slot_kinds[0] = SLOT_ROBOT;
    set_auto_pilot_personality(0, "steady");
    update_standings();

    course_watch watch{&course, start_sample};
    int airborne_tics = 0;
    bool under_way_reached = false;
    const int limit = laps_per_race * 240 * second;
    int32_t gates = 0, last_gate_tic = race.gate_drop_tic;
    for (int t = 0; t < limit && !race_status.race_finished && race.current_tic - last_gate_tic < stall_tics; t++) {
        if (slot->gates_passed != gates) {
            gates = slot->gates_passed;
            last_gate_tic = race.current_tic;
        }
        simulate_tic();
        watch.look(slot);
        airborne_tics = slot->front_contact.depth <= 0 && slot->rear_contact.depth <= 0 ? airborne_tics + 1 : 0;
        const int32_t running = count_timed_segments(slot->gates_passed);
        if ((int32_t)record.samples.size() <= running) {
            record.samples.resize((size_t)running + 1);
            record.crashed.resize((size_t)running + 1);
        }
        // The first crash or run off the course ends the race: what is
        // ridden after says nothing of the paces.
        if (slot->crash_tics > 0 || watch.worst_offset > lost_offset) {
            record.crashed[(size_t)running] = true;
            break;
        }
        if (race.current_tic % 32 == 0) {
            const dBodyID frame = slot->bodies[BODY_FRAME];
            const dReal* p = dBodyGetPosition(frame);
            const dReal* v = dBodyGetLinearVel(frame);
            float speed = (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            // A hop from roller to roller is not a jump: a robot that
            // takes every short flight for a take-off is thrown by the
            // rollers. Only flights of an eighth of a second and more mark
            // their samples airborne.
            if (airborne_tics >= second / 8) speed = -speed;
            // The race's first line starts once the bike is under way: a
            // robot on another starting position then joins it ahead of
            // itself, not beside or behind. Once under way every sample
            // counts, however slow the course is after.
            if (running == 0 && !under_way_reached && std::fabs(speed) < under_way) continue;
            under_way_reached = true;
            record.samples[(size_t)running].push_back(
                {(float)p[0], (float)p[1], (float)p[2], speed, body_lean_angle(frame)});
        }
    }
    for (int32_t c = 0; c < slot->gates_passed; c++) record.crossing_tics.push_back(rider_gate_time(slot, c));
    record.finished = race_status.race_finished;
    int troubles = 0;
    for (bool c : record.crashed) troubles += c;
    printf("  race of %d laps: %d gates in %.1f s, %s%s\n", laps_per_race, slot->gates_passed,
           (race.current_tic - race.gate_drop_tic) / (double)second,
           race_status.race_finished ? "finished" : "not finished", troubles ? ", crashed or lost" : "");
    race.riders[0] = nullptr;
    free_rider(slot);
    return record;
}

// The tic at the end of running segment i (crossing i on a course whose
// gates are all timed), 0 before the first; -1 when not made.
int32_t segment_end_tic(const race_record& r, int32_t i)
{
    if (i < 0) return 0;
    return i < (int32_t)r.crossing_tics.size() ? r.crossing_tics[(size_t)i] : -1;
}

// Squared distance from p to the last three edges of a run's samples.
float distance2_to_run_end(const line_point& p, const std::vector<line_point>& run)
{
    float best = 1e30f;
    for (size_t i = run.size() >= 4 ? run.size() - 4 : 0; i + 1 < run.size(); i++) {
        const line_point& a = run[i];
        const line_point& b = run[i + 1];
        const float e[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
        const float ee = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        const float t = ee > 0 ? std::clamp((w[0] * e[0] + w[1] * e[1] + w[2] * e[2]) / ee, 0.0f, 1.0f) : 0.0f;
        float d2 = 0;
        for (int k = 0; k < 3; k++) d2 += (w[k] - t * e[k]) * (w[k] - t * e[k]);
        best = std::min(best, d2);
    }
    return best;
}

void judge(const race_record& r, int* added, int* successes, int* failures)
{
    for (int32_t i = 0; i + 1 < (int32_t)r.samples.size(); i++) {
        const std::vector<line_point>& points = r.samples[(size_t)i];
        const int32_t t0 = segment_end_tic(r, i - 1), t1 = segment_end_tic(r, i), t2 = segment_end_tic(r, i + 1);
        if (points.size() < 3 || t0 < 0 || t1 <= t0 || t2 <= t1) continue;
        const int32_t segment = library_segment(i);
        int32_t nearest = -1, empty = -1;
        float nearest_d2 = 16;
        for (int32_t k = 0; k < LINE_SLOTS; k++) {
            const robot_line* l = library_line(segment, k);
            if (l->count <= 0) {
                if (empty < 0) empty = k;
                continue;
            }
            // Samples fall anywhere in the last quarter second before the
            // gate, so a run ends on a line when the end of either passes
            // within 4 ft of the other's last stretch.
            const std::vector<line_point> line(l->points, l->points + l->count);
            const float d2 = std::min(distance2_to_run_end(l->points[l->count - 1], points),
                                      distance2_to_run_end(points.back(), line));
            if (d2 <= nearest_d2) nearest_d2 = d2, nearest = k;
        }
        if (nearest >= 0) {
            robot_line* l = library_line(segment, nearest);
            if (r.crashed[(size_t)i]) {
                l->failures++;
                (*failures)++;
                continue;
            }
            l->successes++;
            l->best_segment_time = std::min(l->best_segment_time, t1 - t0);
            l->best_two_segment_time = std::min(l->best_two_segment_time, t2 - t0);
            l->segment_time_sum += t1 - t0;
            l->two_segment_time_sum += t2 - t0;
            (*successes)++;
        } else if (empty >= 0 && !r.crashed[(size_t)i]) {
            robot_line* l = library_line(segment, empty);
            l->points = (line_point*)xmalloc((uint32_t)(points.size() * sizeof(line_point)));
            memcpy(l->points, points.data(), points.size() * sizeof(line_point));
            l->count = (int32_t)points.size();
            l->recorded_segment_time = t1 - t0;
            l->recorded_two_segment_time = t2 - t0;
            // The run that made the line rode it cleanly: its first success.
            l->successes = 1;
            l->best_segment_time = l->segment_time_sum = t1 - t0;
            l->best_two_segment_time = l->two_segment_time_sum = t2 - t0;
            l->id = ++line_library.id_counter;
            (*added)++;
            (*successes)++;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[1], "stock") != 0 && strcmp(argv[1], "field") != 0) || argv[2][0] < '0' ||
        argv[2][0] > '2' || argv[2][1]) {
        fprintf(stderr, "usage: stock_lines <stock|field> <skill 0..2> <output file>\n");
        return 2;
    }
    const bool stock = strcmp(argv[1], "stock") == 0;
    const std::array<double, stock_track::field::lanes> field_lanes = stock_track::field::lane_offsets();
    const std::span<const double> lanes = stock ? std::span<const double>(stock_lanes::offsets) : field_lanes;
    const int final_races = runs_per_lane * (int)lanes.size();
    const int skill = argv[2][0] - '0';
    const std::string out = argv[3];

    std::vector<uint16_t> samples;
    std::vector<uint8_t> tile_map;
    std::vector<course_point> course;
    std::string gates, tileinfo;
    int level;
    float spacing, min_h, max_h;
    if (stock) {
        const stock_track::terrain_data data = stock_track::make_terrain();
        for (float h : data.heights) samples.push_back(stock_track::height_sample(h, data.min_height, data.max_height));
        tile_map = data.tile_map;
        course = stock_course(data.line);
        gates = stock_track::timing_gates_text(data.line);
        tileinfo = stock_track::tileinfo_text("@stock/");
        level = stock_track::level;
        spacing = (float)stock_track::spacing;
        min_h = data.min_height;
        max_h = data.max_height;
    } else {
        using namespace stock_track::field;
        for (int r = 0; r < n; r++)
            for (int c = 0; c < n; c++) samples.push_back(sample_of(height_at(c, r)));
        const std::string map = tilemap_text();
        tile_map.assign(map.begin(), map.end());
        course = field_course();
        gates = timing_gates_text();
        tileinfo = stock_track::field::tileinfo();
        level = stock_track::field::level;
        spacing = 1.0f;
        min_h = stock_track::field::min_height;
        max_h = stock_track::field::max_height;
    }

    dInitODE2(0);
    race = race_shared{};
    race.tic_length = 1.0 / 128;
    race.world = dWorldCreate();
    dWorldSetGravity(race.world, 0, -32, 0);
    race.contact_group = dJointGroupCreate(0);
    course_terrain ground(level, spacing, min_h, max_h, samples, tile_map, tileinfo);
    race.ground = &ground.t;
    for (const stock_shape& shape : stock_shapes)
        if (!shape_cache_find(shape.name)) shape_cache_add(make_shape(shape.name, shape.spheres, shape.count));

    // The gates are read through the game's own reader, from a file beside
    // the output.
    const std::string gates_path = out + ".gates";
    FILE* file = fopen(gates_path.c_str(), "wb");
    if (!file || fwrite(gates.data(), 1, gates.size(), file) != gates.size() || fclose(file) != 0) {
        fprintf(stderr, "Can't write %s\n", gates_path.c_str());
        return 1;
    }
    read_timing_gates(gates_path.c_str());
    remove(gates_path.c_str());
    if (!track_has_timing() || !line_library_ready()) {
        fprintf(stderr, "The %s course has no timing\n", argv[1]);
        return 1;
    }

    printf("stock_lines: %s, skill %d\n", argv[1], skill);
    const int32_t positions = race_status.start_gate_count;
    if (positions <= 0) {
        fprintf(stderr, "The %s course has no starting positions\n", argv[1]);
        return 1;
    }
    const int32_t normal = line_segment_count() - line_library.first_segments;
    // The search is the expert's, whatever the skill, so that the skills
    // stand apart by their share of the same paces.
    std::vector<double> factors((size_t)std::max(normal, 1), first_factor), clean((size_t)std::max(normal, 1), 0);
    std::vector<bool> settled(factors.size(), false);
    // Gate segment g ends at the course sample nearest the gate that
    // crossing g passes (the first lap's gates are the normal lap's).
    std::vector<int> sample_gates(course.size(), 0), ends;
    for (int32_t g = 0; g < normal; g++) {
        const timing_gate* gate = crossing_gate(g);
        int nearest = 0;
        double best = 1e30;
        for (size_t k = 0; k < course.size(); k++) {
            const double dx = course[k].x - gate->position[0], dz = course[k].z - gate->position[2];
            if (dx * dx + dz * dz < best) best = dx * dx + dz * dz, nearest = (int)k;
        }
        ends.push_back(nearest);
    }
    const int count = (int)course.size();
    for (int32_t g = 0; g < normal; g++)
        for (int k = ends[(size_t)((g + normal - 1) % normal)] + 1;; k++) {
            sample_gates[(size_t)(k % count)] = g;
            if (k % count == ends[(size_t)g] || k > 2 * count) break;
        }
    // The race's first segment starts at the course sample nearest the
    // middle of the starting positions (the field's at the loop's own start,
    // where its run-up meets it).
    int start_sample = 0;
    if (stock) {
        double mx = 0, mz = 0;
        for (int i = 0; i < positions; i++) mx += start_gates[i].position[0], mz += start_gates[i].position[2];
        mx /= positions, mz /= positions;
        double best = 1e30;
        for (int k = 0; k < count; k++) {
            const double dx = course[(size_t)k].x - mx, dz = course[(size_t)k].z - mz;
            if (dx * dx + dz * dz < best) best = dx * dx + dz * dz, start_sample = k;
        }
    }
    pace_plan plan{&course, &factors, &sample_gates, 1.0};
    // Lays a race's guide lines and gives the position the race starts from:
    // every lane is ridden from the position in front of it, so that a pack
    // leaves the gate on lines that do not cross.
    auto guide = [&](double offset) {
        const int position = position_for_lane(course, start_sample, offset);
        // The stock track rides the course's own paces, without a copy.
        std::vector<course_point> lane;
        pace_plan lane_plan = plan;
        if (!stock) {
            lane = lane_course(course, offset);
            lane_plan.course = &lane;
        }
        lay_guide_lines(lane_plan, ends, start_sample, offset, position);
        return position;
    };
    for (int r = 0; r < search_races; r++) {
        const int position = guide(race_offset(r, lanes));
        race_record record = ride(course, start_sample, position, positions);
        // A gate's pace holds when every run through it was clean; the
        // first trouble sets it back to its fastest clean pace for good.
        std::vector<bool> troubled(factors.size(), false), ridden(factors.size(), false);
        for (int32_t i = 0; i < (int32_t)record.samples.size(); i++) {
            const size_t g = (size_t)(normal > 0 ? i % normal : 0);
            const bool crossed = i < (int32_t)record.crossing_tics.size();
            if (!crossed && record.finished) continue; // after the finish
            ridden[g] = true;
            if (record.crashed[(size_t)i] || !crossed) troubled[g] = true;
        }
        // Trouble also sets back the gate before, when it was raised for
        // this race: its faster exit may be the cause.
        const size_t gates = factors.size();
        std::vector<bool> set_back(gates, false);
        for (size_t g = 0; g < gates; g++)
            if (troubled[g]) {
                set_back[g] = true;
                const size_t before = (g + gates - 1) % gates;
                if (!settled[before] && clean[before] > 0 && clean[before] < factors[before]) set_back[before] = true;
            }
        for (size_t g = 0; g < gates; g++) {
            if (set_back[g]) {
                // Back to the fastest clean pace, or well below a pace that
                // gave trouble though it was clean before.
                if (clean[g] > 0 && clean[g] < factors[g] - 1e-9) {
                    factors[g] = clean[g];
                } else {
                    factors[g] = std::max(factors[g] * pace_margin, least_factor);
                    clean[g] = 0;
                }
                settled[g] = true;
            } else if (ridden[g] && !troubled[g]) {
                clean[g] = factors[g];
                if (settled[g]) continue;
                if (factors[g] + factor_step <= last_factor + 1e-9) factors[g] += factor_step;
                else settled[g] = true;
            }
        }
    }
    // The skill rides a little below the fastest clean pace: robots that
    // follow its lines in a pack need the margin, the more where the course
    // is narrower than the lanes are laid for.
    std::vector<double> narrowest(factors.size(), stock_lanes::width);
    for (size_t k = 0; k < course.size(); k++) {
        double& n = narrowest[(size_t)sample_gates[k]];
        n = std::min(n, course[k].half_width);
    }
    for (size_t g = 0; g < factors.size(); g++) {
        if (!settled[g] && clean[g] > 0) factors[g] = clean[g];
        const double margin = pace_margin * std::min(narrowest[g] / stock_lanes::width, 1.0);
        factors[g] = std::max(factors[g] * margin, least_factor);
        printf("%s%.2f", g ? " " : "  pace factors by gate: ", factors[g]);
    }
    printf("\n");

    // The last races, at the skill's share of the paces found, each a
    // little to one side. A gate that still gives trouble is eased for the
    // races after.
    plan.share = skill_share[skill];
    std::vector<race_record> runs;
    // A race that does not finish is ridden once more, eased, so that the
    // lanes get their five runs.
    for (int r = 0, attempts = 0, tries = 0; r < final_races && attempts < final_races + retries; attempts++) {
        const int position = guide(race_offset(r, lanes));
        runs.push_back(ride(course, start_sample, position, positions));
        const race_record& run = runs.back();
        if (run.finished || ++tries == 2) r++, tries = 0;
        for (int32_t i = 0; i < (int32_t)run.samples.size(); i++)
            if ((run.crashed[(size_t)i] || (!run.finished && i >= (int32_t)run.crossing_tics.size())) && normal > 0) {
                double& f = factors[(size_t)(i % normal)];
                f = std::max(f - factor_step / 2, least_factor);
            }
    }
    // The lines are made from those runs alone: the first clean run of
    // each segment makes its line, the later runs that end on it are its
    // timed successes (or, with trouble, its failures).
    empty_line_library();
    int added = 0, successes = 0, failures = 0;
    for (const race_record& record : runs) judge(record, &added, &successes, &failures);
    // Lines too seldom ridden to be trusted are dropped, where the segment
    // has a trusted one.
    int dropped = 0;
    for (int32_t s = 0; s < line_segment_count(); s++) {
        int32_t most = 0;
        for (int32_t k = 0; k < LINE_SLOTS; k++)
            if (library_line(s, k)->count > 0) most = std::max(most, library_line(s, k)->successes);
        for (int32_t k = 0; k < LINE_SLOTS; k++) {
            robot_line* l = library_line(s, k);
            if (l->count > 0 && l->successes < least_successes && most >= least_successes) {
                reset_robot_line(l);
                dropped++;
            }
        }
    }
    int untrusted = 0;
    for (int32_t s = 0; s < line_segment_count(); s++)
        for (int32_t k = 0; k < LINE_SLOTS; k++)
            untrusted += library_line(s, k)->count > 0 && library_line(s, k)->successes < least_successes;
    printf("  %d lines dropped with fewer than %d successes; %d kept with fewer\n", dropped, least_successes,
           untrusted);
    // A segment without a line would stop every robot there.
    for (int32_t s = 0; s < line_segment_count(); s++) {
        int lines = 0;
        for (int32_t k = 0; k < LINE_SLOTS; k++) lines += library_line(s, k)->count > 0;
        if (lines == 0) {
            fprintf(stderr, "No run of the %s course's segment %d was clean\n", argv[1], s);
            return 1;
        }
    }
    plan_all_laps();
    int planned = 0;
    for (int32_t s = 0; s < line_segment_count(); s++) planned += lap_plan_line(0, s) != 0;
    printf("  %d lines made, %d successes, %d failures; the cautious lap plan names %d of %d segments\n", added, successes,
           failures, planned, line_segment_count());

    vfs_file* stream = vfs_open(out.c_str(), "wb");
    const bool ok = stream && write_line_library(stream) && vfs_flush(stream) == 0 && !ferror(stream->file);
    vfs_close(stream);
    free_line_library();
    clear_timing_gates();
    dJointGroupDestroy(race.contact_group);
    dWorldDestroy(race.world);
    free_shapes();
    if (!ok) {
        fprintf(stderr, "Can't write %s\n", out.c_str());
        remove(out.c_str());
        return 1;
    }
    return 0;
}
