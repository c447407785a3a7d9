// stock_lines: makes a stock track's robot lines file for one skill by riding it.
//   stock_lines <stock|field> <skill 0..2> <output file>
// The course is built in memory from the same generator code as the track's
// files (heights through their 16-bit samples, tile map, tile kinds, timing
// gates). A scripted rider then races it with the game's own physics and
// race tic, several races of a few laps each, steering toward the course
// ahead at the skill's pace with a different sideways aim each race. Every
// tic that is a multiple of 32 it samples the bike as a line point. After
// each race every cleanly timed segment is judged as the game judges robot
// runs: ridden to within 4 ft of the end of a line already in the library it
// is a success (or, with a crash in it, a failure) of that line with its
// times; otherwise its samples become a new line with their own times. The
// library is written in the lines file format.
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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
#include "race/standings.h"
#include "race/timing_gates.h"
#include "terrain/height_queries.h"
#include "terrain/heightfield.h"
#include "terrain/terrain.h"
#include "terrain/terrain_record.h"
#include "terrain/tile_info.h"
#include "tools/stock_track.h"
#include "tools/stock_track_extras.h"

namespace {

const int second = 128;
const int races = 8;
// Three laps, so that the normal lap's last segment is followed by another
// and gets its two-segment time.
const int laps_per_race = 3;
// Sideways aim of each race, feet to the left of the course.
const double race_offsets[races] = {0, 0.5, -0.5, 1, -1, 0.25, -0.25, 0.75};
// Pace on open ground and over the rollers, by skill.
const double skill_pace[3] = {23, 24, 25};
// A race ends early when its rider has passed no gate for this long.
const int stall_tics = 25 * second;
const double rhythm_pace = 14;
// The tabletops and the step-up are only cleared with some speed.
const double jump_pace = 30;
const double look_ahead = 50, lean_gain = 0.6, most_lean = 0.45, steer_gain = 0.8;

struct course_point {
    double x, z, tx, tz;
    bool slow; // the rollers: taken gently
    bool jump; // taken at jump_pace
};

// The course every foot, as the driver follows it.
std::vector<course_point> stock_course(const stock_track::centreline& line)
{
    std::vector<course_point> course;
    for (size_t k = 0; k < line.at.size(); k++)
        course.push_back({line.at[k].x, line.at[k].z, line.tangent[k].x, line.tangent[k].z,
                          stock_track::role_of(line.segment[k]) == stock_track::rhythm_section,
                          stock_track::role_of(line.segment[k]) == stock_track::tabletops ||
                              stock_track::role_of(line.segment[k]) == stock_track::step_up});
    return course;
}

std::vector<course_point> field_course()
{
    using namespace stock_track::field;
    std::vector<course_point> course;
    const int samples = (int)(2 * M_PI * loop_radius);
    for (int k = 0; k < samples; k++) {
        const double a = -M_PI / 2 + 2 * M_PI * k / samples;
        course.push_back({centre + loop_radius * std::cos(a), centre + loop_radius * std::sin(a), -std::sin(a),
                          std::cos(a), false, false});
    }
    return course;
}

// Steers toward the course a little ahead of the nearest sample, aimed
// `offset` feet to its left.
struct course_driver {
    const std::vector<course_point>* course;
    double pace, offset;
    int sample = 0;

    void drive(rider_slot* slot)
    {
        const dReal* p = dBodyGetPosition(slot->bodies[BODY_FRAME]);
        const int count = (int)course->size();
        int best = sample;
        double best_d = 1e30;
        for (int k = -10; k <= 40; k++) {
            const int s = ((sample + k) % count + count) % count;
            const double dx = (*course)[s].x - p[0], dz = (*course)[s].z - p[2];
            if (dx * dx + dz * dz < best_d) {
                best_d = dx * dx + dz * dz;
                best = s;
            }
        }
        sample = best;
        const course_point& t = (*course)[(sample + (int)look_ahead) % count];
        const double aim_x = t.x - offset * t.tz, aim_z = t.z + offset * t.tx;
        const dReal* r = dBodyGetRotation(slot->bodies[BODY_FRAME]);
        const double fx = -r[2], fz = -r[10];
        const double dx = aim_x - p[0], dz = aim_z - p[2];
        const double error = std::atan2(-fz * dx + fx * dz, fx * dx + fz * dz);
        rider_set_clutch(slot, 1);
        rider_set_auto_shift(slot, 1);
        rider_set_auto_dab(slot, 1);
        rider_set_auto_align(slot, 1);
        const bool go = race.current_tic >= race.gate_drop_tic;
        const course_point& ahead = (*course)[(sample + 30) % count];
        const double wanted = ahead.slow ? std::min(pace, rhythm_pace) : ahead.jump ? jump_pace : pace;
        rider_set_throttle(slot, go && std::sqrt(dBodyGetLinearVel(slot->bodies[BODY_FRAME])[0] *
                                                      dBodyGetLinearVel(slot->bodies[BODY_FRAME])[0] +
                                                  dBodyGetLinearVel(slot->bodies[BODY_FRAME])[2] *
                                                      dBodyGetLinearVel(slot->bodies[BODY_FRAME])[2]) < wanted
                                     ? 1.0f
                                     : 0.1f);
        const double lean = body_lean_angle(slot->bodies[BODY_FRAME]);
        const double wanted_lean = std::clamp(-lean_gain * error, -most_lean, most_lean);
        rider_set_steering(slot, (float)std::clamp(steer_gain * (lean - wanted_lean), -0.3, 0.3));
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
    std::vector<bool> crashed;
    std::vector<int32_t> crossing_tics;
};

race_record ride(const course_driver& base, double offset, int start_position, int32_t positions)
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
    update_standings();

    course_driver driver = base;
    driver.offset = offset;
    const int limit = laps_per_race * 240 * second;
    int32_t gates = 0, last_gate_tic = race.gate_drop_tic;
    for (int t = 0; t < limit && !race_status.race_finished && race.current_tic - last_gate_tic < stall_tics; t++) {
        if (slot->gates_passed != gates) {
            gates = slot->gates_passed;
            last_gate_tic = race.current_tic;
        }
        driver.drive(slot);
        simulate_tic();
        const int32_t running = count_timed_segments(slot->gates_passed);
        if ((int32_t)record.samples.size() <= running) {
            record.samples.resize((size_t)running + 1);
            record.crashed.resize((size_t)running + 1);
        }
        if (slot->crash_tics > 0) record.crashed[(size_t)running] = true;
        if (race.current_tic % 32 == 0) {
            const dBodyID frame = slot->bodies[BODY_FRAME];
            const dReal* p = dBodyGetPosition(frame);
            const dReal* v = dBodyGetLinearVel(frame);
            float speed = (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (slot->front_contact.depth <= 0 && slot->rear_contact.depth <= 0) speed = -speed;
            record.samples[(size_t)running].push_back(
                {(float)p[0], (float)p[1], (float)p[2], speed, body_lean_angle(frame)});
        }
    }
    for (int32_t c = 0; c < slot->gates_passed; c++) record.crossing_tics.push_back(rider_gate_time(slot, c));
    printf("  race of %d laps, aim %+.2f ft: %d gates, %s\n", laps_per_race, offset, slot->gates_passed,
           race_status.race_finished ? "finished" : "not finished");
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
            const line_point& a = l->points[l->count - 1];
            const line_point& b = points.back();
            const float d2 = (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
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
            l->id = ++line_library.id_counter;
            (*added)++;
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
    course_driver driver{&course, skill_pace[skill], 0};
    driver.sample = stock ? stock_track::start_line_sample : 0;
    int added = 0, successes = 0, failures = 0;
    const int32_t positions = race_status.start_gate_count;
    if (positions <= 0) {
        fprintf(stderr, "The %s course has no starting positions\n", argv[1]);
        return 1;
    }
    for (int r = 0; r < races; r++) {
        // The middle three starting positions in turn.
        const int start = positions / 2 + r % 3 - 1;
        race_record record = ride(driver, race_offsets[r], (start + positions) % positions, positions);
        judge(record, &added, &successes, &failures);
    }
    plan_all_laps();
    int planned = 0;
    for (int32_t s = 0; s < line_segment_count(); s++) planned += lap_plan_line(0, s) != 0;
    printf("  %d lines, %d successes, %d failures; the cautious lap plan names %d of %d segments\n", added, successes,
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
