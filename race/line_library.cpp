// The line library's block of slots, segment numbering, line records, eviction and pruning.
#include "race/line_library.h"

#include <cstring>

#include "bike/riding_assists.h"
#include "core/alloc.h"
#include "race/auto_pilot.h"
#include "core/vfs_scanf.h"
#include "race/timing_gates.h"

// Stores the recorded racing lines in one block of slots, fills slots from text records and
// chooses which lines to drop. prepare_line_library has to run first, because library_line indexes
// the block without checking that it exists; until then line_segment_count is 0, which turns loops
// over the slots into no-ops. Crossing counts become running segment indices in
// count_timed_segments, and library_segment folds those onto the stored segments. Each slot owns
// its points, so they are freed before a line is replaced or dropped, and a count of 0 is what the
// eviction and pruning code takes as empty.
line_library_record line_library;
int32_t robot_lines_learning;

namespace {

// More than two hours of tics, so that an empty slot's times lose against a measured one.
const int32_t empty_time = 1000000;
const int32_t stats_sum_limit = 100000000;
const int32_t stats_count_limit = 65535;

// The slot's points must be NULL or owned heap memory on entry, because they are freed before the
// record is overwritten. Count and id end at 0.
void clear_slot(robot_line* line, int32_t last_picked)
{
    checked_free(line->points);
    *line = robot_line{};
    line->recorded_segment_time = empty_time;
    line->recorded_two_segment_time = empty_time;
    line->best_segment_time = empty_time;
    line->best_two_segment_time = empty_time;
    line->last_picked = last_picked;
}

int32_t clamp_count(int32_t v, int32_t limit)
{
    return v < 0 ? 0 : v > limit ? limit : v;
}

// Entries at or above the mark are untimed and are not counted.
int32_t timed_entries(const int32_t* entries, int32_t count)
{
    int32_t n = 0;
    for (int32_t i = 0; i < count; i++) n += entries[i] < UNTIMED_GATE_MARK;
    return n;
}

} // namespace

void prepare_line_library(int32_t first_segments, int32_t normal_segments)
{
    free_line_library();
    // Auto align turns slow riders toward the lines from now on.
    auto_align_line_target = robot_line_target;
    // The old library is already gone here, so unusable sizes leave the track without one.
    if (first_segments < 0 || normal_segments < 0 || first_segments + normal_segments <= 0) return;
    const int32_t segments = first_segments + normal_segments;
    line_library.first_segments = first_segments;
    line_library.normal_segments = normal_segments;
    const uint64_t slots = (uint64_t)segments * LINE_SLOTS;
    line_library.lines = (robot_line*)checked_malloc(slots * sizeof(robot_line));
    if (!line_library.lines) fatal_out_of_memory();
    for (uint64_t i = 0; i < slots; i++) {
        // Fresh heap memory holds garbage and clear_slot frees the points pointer it finds, so the
        // record has to be zeroed first.
        line_library.lines[i] = robot_line{};
        clear_slot(&line_library.lines[i], 0);
    }
    // One id per segment for each planning mode: F = 4 and N = 3 give 21 entries, with mode 1
    // starting at entry 7.
    line_library.lap_plans = (int32_t*)checked_malloc((uint64_t)segments * 3 * sizeof(int32_t));
    if (!line_library.lap_plans) fatal_out_of_memory();
    memset(line_library.lap_plans, 0, (size_t)segments * 3 * sizeof(int32_t));
    line_library.id_counter = 0;
}

// The lap plans and the id counter stay as they are. As ids keep rising, an old plan entry cannot
// match a line that read_line_record stores later.
void empty_line_library()
{
    const int32_t slots = line_segment_count() * LINE_SLOTS;
    for (int32_t i = 0; i < slots; i++) reset_robot_line(&line_library.lines[i]);
}

void free_line_library()
{
    if (line_library.lines) {
        // Has to be counted before the record is cleared below, since the count depends on the
        // block pointer and the segment numbers.
        const int32_t slots = line_segment_count() * LINE_SLOTS;
        for (int32_t i = 0; i < slots; i++) checked_free(line_library.lines[i].points);
    }
    checked_free(line_library.lines);
    checked_free(line_library.lap_plans);
    line_library = line_library_record{};
}

void reset_line_pick_tics()
{
    const int32_t slots = line_segment_count() * LINE_SLOTS;
    for (int32_t i = 0; i < slots; i++) line_library.lines[i].last_picked = -1000000;
}

int line_library_ready()
{
    return line_library.lines != nullptr;
}

int32_t line_segment_count()
{
    return line_library.lines ? line_library.first_segments + line_library.normal_segments : 0;
}

robot_line* library_line(int32_t segment, int32_t slot)
{
    return &line_library.lines[(int64_t)segment * LINE_SLOTS + slot];
}

void reset_robot_line(robot_line* line)
{
    clear_slot(line, line->last_picked);
}

// Splits n into the first lap, whole normal laps and a partial one. With 4 first-lap entries of
// which 3 are timed, and 3 normal entries all timed, n = 12 leaves 8 after the first lap: 3 + 3 *
// 2 + 2 = 11. Without a normal lap the count stops growing at the end of the first.
int32_t count_timed_segments(int32_t n)
{
    const int32_t first = track_course.laps.first_length, normal = track_course.laps.normal_length;
    if (n <= 0 || first <= 0) return 0;
    if (n <= first || normal <= 0) return timed_entries(track_course.laps.entries, n < first ? n : first);
    const int32_t rest = n - first;
    const int32_t* entries = track_course.laps.entries;
    return timed_entries(entries, first) + timed_entries(entries + first, normal) * (rest / normal) +
           timed_entries(entries + first, rest % normal);
}

// With F = 4 and N = 3, running segments 4, 5, 6 map to themselves, 7 goes back to 4 and 11
// becomes 5.
int32_t library_segment(int32_t running)
{
    const int32_t first = line_library.first_segments, normal = line_library.normal_segments;
    if (running < first || normal <= 0) return running;
    return first + (running - first) % normal;
}

// ---- Line records ----

line_record_result read_line_record(vfs_file* file, robot_line* slot)
{
    line_record_result r = {};
    int32_t v[9];
    r.last = vfs_scanf(file, " %d %d %d %d %d %d %d %d %d ", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                       &v[8]);
    // Nothing has been allocated or changed yet, so a short header or the end of the file leaves
    // the slot alone.
    if (r.last != 9) return r;
    r.numbers_read = 1;
    const int32_t count = v[0];
    // A count that no recorded line can have: its points (as many as are
    // there) are passed over and the slot keeps what it held.
    const int keep = slot && count > 0 && count <= line_point_limit;
    // Points go into their own buffer, so the slot never holds a half-read line. The limit of
    // 100000 points keeps the size at 2000000 bytes, well inside 32 bits.
    line_point* points = keep ? (line_point*)xmalloc((uint32_t)((uint64_t)count * sizeof(line_point))) : nullptr;
    for (int32_t i = 0; i < count; i++) {
        line_point p;
        r.last = vfs_scanf(file, " [ %f %f %f ] %f %f ", &p.x, &p.y, &p.z, &p.speed, &p.lean);
        if (r.last != 5) {
            // The slot is left empty: a count with no points behind it
            // would be read past by everything that walks the line.
            if (keep) {
                // The slot has not taken over this buffer yet, so it must be freed here; the reset
                // then frees the points of the slot's former line.
                checked_free(points);
                reset_robot_line(slot);
            }
            return r;
        }
        if (keep) points[i] = p;
    }
    // A count of 0 or less also ends here: the numbers were read, but nothing is stored.
    if (!keep) return r;
    checked_free(slot->points);
    slot->points = points;
    slot->count = count;
    slot->recorded_segment_time = v[1];
    slot->recorded_two_segment_time = v[2];
    slot->successes = v[3];
    slot->best_segment_time = v[4];
    slot->best_two_segment_time = v[5];
    slot->segment_time_sum = v[6];
    slot->two_segment_time_sum = v[7];
    slot->failures = v[8];
    // A replaced line gets a new id, so that ids kept from the former line no longer match this
    // slot.
    slot->id = ++line_library.id_counter;
    keep_line_statistics_in_range(slot);
    r.stored = 1;
    return r;
}

int read_robot_line(vfs_file* file, robot_line* slot)
{
    return read_line_record(file, slot).last;
}

// Halving counts and sums together keeps the averages, which the costs are built on, nearly
// unchanged: 4 successes with a two-segment sum of 200000000 become 2 with 100000000, still
// 50000000 each. Fifteen halvings bring even the largest 32-bit count down to 65535.
void keep_line_statistics_in_range(robot_line* line)
{
    // Negative counts or sums come only from a damaged file; they would
    // divide by zero or overflow in the costs.
    if (line->successes < 0) line->successes = 0;
    if (line->failures < 0) line->failures = 0;
    if (line->segment_time_sum < 0) line->segment_time_sum = 0;
    if (line->two_segment_time_sum < 0) line->two_segment_time_sum = 0;
    for (int round = 0; round < 17; round++) {
        if (line->two_segment_time_sum <= stats_sum_limit && line->successes <= stats_count_limit &&
            line->failures <= stats_count_limit)
            break;
        const int32_t old = line->successes;
        line->successes /= 2;
        line->failures /= 2;
        // A halved count above 0 means the old one was at least 2, so the division is defined. At
        // 0 the sums are left to the clamps below.
        if (line->successes != 0) {
            // Dividing first keeps the product within 32 bits at the price of the remainder: 1003
            // over 5 successes becomes 200 * 2 = 400.
            line->segment_time_sum = line->segment_time_sum / old * line->successes;
            line->two_segment_time_sum = line->two_segment_time_sum / old * line->successes;
        }
    }
    // The loop does not test the one-segment sum, so this is its only upper bound.
    if (line->segment_time_sum > stats_sum_limit) line->segment_time_sum = stats_sum_limit;
    if (line->two_segment_time_sum > stats_sum_limit) line->two_segment_time_sum = stats_sum_limit;
    line->successes = clamp_count(line->successes, stats_count_limit);
    line->failures = clamp_count(line->failures, stats_count_limit);
}

// ---- Eviction ----

int64_t line_eviction_cost(const robot_line* line)
{
    const int64_t s = line->successes, f = line->failures;
    // With 3 successes, 1 failure and a sum of 3000 the cost is 640 * 1 / 4 + 3000 / 3 = 1160
    // tics.
    if (s > 0) return line_patience_tics * f / (s + f) + line->two_segment_time_sum / s;
    // A recorded time of 1000 costs 1250 untried and 1890 once the line has failed.
    return (int64_t)line->recorded_two_segment_time * 5 / 4 + (f > 0 ? line_patience_tics : 0);
}

int32_t pick_line_to_evict(int32_t segment)
{
    const robot_line* lines = library_line(segment, 0);
    // Entries of empty slots stay unset, so both loops must skip the same slots.
    int64_t cost[LINE_SLOTS];
    int32_t reliable = 0;
    for (int32_t j = 0; j < LINE_SLOTS; j++) {
        const robot_line& a = lines[j];
        if (a.count <= 0) continue;
        cost[j] = line_eviction_cost(&a);
        int shared = 0;
        for (int32_t l = 0; l < LINE_SLOTS && !shared; l++) {
            const robot_line& b = lines[l];
            if (l == j || b.count <= 0) continue;
            const float dx = a.points[0].x - b.points[0].x, dy = a.points[0].y - b.points[0].y,
                        dz = a.points[0].z - b.points[0].z;
            // Squared feet: starting points less than 2 ft apart count as shared.
            shared = dx * dx + dy * dy + dz * dz < 4;
        }
        // A line that starts where no other does is worth more.
        if (!shared) cost[j] = cost[j] * 3 / 4;
        reliable += a.successes > a.failures;
    }
    int32_t best = -1;
    for (int32_t j = 0; j < LINE_SLOTS; j++) {
        const robot_line& a = lines[j];
        if (a.count <= 0) continue;
        // While at most 22 lines succeed more often than they fail, those lines are protected. A
        // full segment then still has at least 23 others to choose from; a partly filled one may
        // have none, which gives -1.
        if (reliable <= 22 && a.failures < a.successes) continue;
        // The dearest line goes; on equal cost the lowest slot is kept as the choice.
        if (best < 0 || cost[j] > cost[best]) best = j;
    }
    return best;
}

// ---- Pruning ----

namespace {

// The side of point p against the line through a and b: 1 for a negative
// cross product, 0 for zero or positive.
int below(const line_point& a, const line_point& b, const line_point& p)
{
    const float cross = (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
    return cross < 0;
}

// Two edges cross when the ends of each lie on different sides of the other. For (0,0)-(2,2) and
// (0,2)-(2,0) the cross products are 4 and -4, then -4 and 4, so they cross. Edges on one common
// line give only zeros and do not.
int edges_cross(const line_point& a0, const line_point& a1, const line_point& b0, const line_point& b1)
{
    return below(a0, a1, b0) != below(a0, a1, b1) && below(b0, b1, a0) != below(b0, b1, a1);
}

// The slot of the segment whose line crosses the most others, -1 when none
// crosses any.
int32_t most_crossed_line(robot_line* lines)
{
    int32_t chosen = -1, chosen_count = 0;
    for (int32_t j = 0; j < LINE_SLOTS; j++) {
        const robot_line& a = lines[j];
        if (a.count < 2) continue;
        int32_t crossings = 0;
        for (int32_t l = 0; l < LINE_SLOTS; l++)
            if (l != j && lines[l].count >= 2) crossings += lines_cross_xz(&a, &lines[l]);
        if (crossings <= 0 || crossings < chosen_count) continue;
        if (crossings > chosen_count) {
            chosen = j;
            chosen_count = crossings;
            continue;
        }
        // Reached only on a tie with at least one crossing, so chosen is a real slot by now.
        const robot_line& c = lines[chosen];
        bool better;
        if (a.successes > 0 && c.successes > 0)
            better = a.two_segment_time_sum / a.successes < c.two_segment_time_sum / c.successes;
        else if (a.successes > 0 || c.successes > 0)
            better = a.successes > 0;
        else
            better = a.recorded_two_segment_time < c.recorded_two_segment_time;
        if (better) chosen = j;
    }
    return chosen;
}

} // namespace

// Height is ignored, so lines passing over each other count as crossing. A line with fewer than
// two points has no edges and crosses nothing.
int lines_cross_xz(const robot_line* a, const robot_line* b)
{
    for (int32_t i = 0; i + 1 < a->count; i++)
        for (int32_t k = 0; k + 1 < b->count; k++)
            if (edges_cross(a->points[i], a->points[i + 1], b->points[k], b->points[k + 1])) return 1;
    return 0;
}

void prune_line_library()
{
    if (!line_library_ready()) return;
    for (int32_t segment = 0; segment < line_library.first_segments; segment++) {
        robot_line* lines = library_line(segment, 0);
        int32_t n = 0;
        for (int32_t j = 0; j < LINE_SLOTS; j++) n += lines[j].count > 0;
        // The counter drops from 45 to 43 or from 44 to 42, so a segment gets at most one round.
        while (n > 43) {
            const int32_t crossed = most_crossed_line(lines);
            // Emptied before the eviction pick, which then weighs shared starts and reliable lines
            // among the remaining ones only.
            if (crossed >= 0) reset_robot_line(&lines[crossed]);
            const int32_t evicted = pick_line_to_evict(segment);
            if (evicted >= 0) reset_robot_line(&lines[evicted]);
            n -= 2;
        }
    }
}
