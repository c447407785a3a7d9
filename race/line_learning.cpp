// Line learning: sampling human riders, offering their segments as lines, and scoring the robots' lines.
#include "race/line_learning.h"

#include <cmath>
#include <cstring>

#include "bike/body_pose.h"
#include "bike/rider_slot.h"
#include "core/alloc.h"
#include "core/array.h"
#include "platform/log.h"
#include "race/auto_pilot.h"
#include "race/line_library.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/timing_gates.h"
#include "render/render_options.h"

namespace {

int is_robot(const rider_slot* slot)
{
    return slot->personality != 0;
}

int timed_position(int32_t c)
{
    // Entries from UNTIMED_GATE_MARK up are gates a rider crosses without ending a segment.
    return crossing_entry(c) < UNTIMED_GATE_MARK;
}

void forget_picks(rider_slot* slot)
{
    memset(slot->recent_line_ids, 0, sizeof slot->recent_line_ids);
}

// Searches by id rather than by slot number because a slot can be refilled after a robot picked
// its line. The new line has another id, so it gets neither the credit nor the blame of the old
// one. Id 0 stands for no pick.
robot_line* line_with_id(int32_t segment, int32_t id)
{
    if (id == 0 || segment < 0 || segment >= line_segment_count()) return nullptr;
    for (int32_t k = 0; k < LINE_SLOTS; k++) {
        robot_line* l = library_line(segment, k);
        if (l->id == id && l->count > 0) return l;
    }
    return nullptr;
}

void empty_recordings(rider_slot* slot)
{
    slot->learning_buffers[0].count = 0;
    slot->learning_buffers[1].count = 0;
}

// Distance from p to the straight line through a and b; the point distance
// when the two are the same point.
float distance_to_line(const float p[3], const line_point& a, const line_point& b)
{
    const float ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float ap[3] = {p[0] - a.x, p[1] - a.y, p[2] - a.z};
    const float ab2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    const float ap2 = ap[0] * ap[0] + ap[1] * ap[1] + ap[2] * ap[2];
    if (!(ab2 > 0)) return std::sqrt(ap2);
    const float along = ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2];
    // By Pythagoras: the squared length of ap less the square of its part along ab. For a (0,0,0),
    // b (4,0,0) and p (1,3,0) that is 10 - 16/16 = 9, so the distance is 3. fmax keeps rounding
    // from putting a negative number under the root.
    return std::sqrt(std::fmax(ap2 - along * along / ab2, 0.0f));
}

int crossings_timed(const rider_slot* slot, int32_t from, int32_t to)
{
    // Both ends are included, and an empty range counts as timed.
    for (int32_t k = from; k <= to; k++)
        if (rider_gate_time(slot, k) < 0) return 0;
    return 1;
}

void robot_segment_result(rider_slot* slot, int32_t c, int32_t Q)
{
    if (Q > 0 && line_library_ready()) {
        const int32_t p = (int32_t)line_progress(slot);
        const line_point* p1 = buffer_point(slot, p - 1);
        const line_point* p2 = buffer_point(slot, p);
        float position[3];
        body_position(slot->bodies[BODY_FRAME], position);
        const float speed = body_speed(slot->bodies[BODY_FRAME]);
        // The robot has lost its line when it is more than 4 away from it or clearly faster than
        // both neighbouring points: with speeds 15 and -12 it fails above 15 / 0.9375 = 16. fabs
        // is needed because points recorded in the air carry a negative speed. Being slower is no
        // failure here.
        if (!p1 || !p2 || distance_to_line(position, *p1, *p2) > 4 ||
            (speed * 0.9375f > std::fabs(p1->speed) && speed * 0.9375f > std::fabs(p2->speed))) {
            charge_line_failure(slot, c);
            forget_picks(slot);
        } else {
            const segment_bounds b = find_segment_bounds(slot, c);
            // A time missing within the earlier segment is a failure. One missing only at its
            // start or after its end makes the result neither a success nor a failure.
            if (!crossings_timed(slot, b.u[0] + 1, b.u[1])) {
                charge_line_failure(slot, c);
                forget_picks(slot);
            } else if (b.complete) {
                // The credit goes to segment Q - 1, not to the one ending at c, because only now
                // is the time of the segment after it known. With times 1000, 1400 and 1900, one
                // is 400 and two is 900.
                const int32_t id = slot->recent_line_ids[(Q - 1) % 4];
                robot_line* l = line_with_id(library_segment(Q - 1), id);
                if (l) {
                    const int32_t one = b.t[1] - b.t[0], two = b.t[2] - b.t[0];
                    l->successes++;
                    if (one < l->best_segment_time) l->best_segment_time = one;
                    if (two < l->best_two_segment_time) l->best_two_segment_time = two;
                    l->segment_time_sum += one;
                    l->two_segment_time_sum += two;
                }
            }
        }
    }
    empty_recordings(slot);
}

int same_points(const robot_line* line, const growable_array* buffer)
{
    // b->count is above 0 when this is called, so an empty slot never matches. The distance limit
    // is 0.0625 squared, which saves a root.
    if (line->count != buffer->count) return 0;
    const line_point* b = array_items<line_point>(buffer);
    for (int32_t i = 0; i < line->count; i++) {
        const line_point& a = line->points[i];
        const float dx = a.x - b[i].x, dy = a.y - b[i].y, dz = a.z - b[i].z;
        if (std::fabs(a.speed - b[i].speed) > 0.0625f || dx * dx + dy * dy + dz * dz > 0.00390625f) return 0;
    }
    return 1;
}

double average_seconds(int32_t sum, int32_t successes)
{
    return successes > 0 ? tics_to_seconds(sum / successes) : 0.0;
}

// Offers the recording of segment Q - 1 to the library at the crossing that ends segment Q, when
// its two-segment time is known. Incomplete times, an empty or tainted recording, a duplicate or
// too slow a time keep it out.
void human_line_offer(rider_slot* slot, int32_t c, int32_t Q)
{
    const int verbose = render_options.verbose != 0;
    const int32_t buffer_index = (Q - 1) % 2;
    growable_array* b = &slot->learning_buffers[buffer_index];
    const segment_bounds bounds = find_segment_bounds(slot, c);
    const int32_t s = library_segment(Q - 1);
    if (bounds.complete) {
        if (b->count == 0 || (slot->tainted_buffers & (1 << buffer_index))) {
            if (verbose) log_printf("auto pilot: %d canceled\n", s);
        } else {
            int duplicate = 0;
            for (int32_t k = 0; k < LINE_SLOTS && !duplicate; k++) duplicate = same_points(library_line(s, k), b);
            if (duplicate) {
                if (verbose) log_printf("auto pilot: %d rejected (duplicate)\n", s);
            } else {
                int32_t slot_index = -1;
                for (int32_t k = 0; k < LINE_SLOTS && slot_index < 0; k++)
                    if (library_line(s, k)->count <= 0) slot_index = k;
                if (slot_index < 0) slot_index = pick_line_to_evict(s);
                if (slot_index >= 0) {
                    robot_line* l = library_line(s, slot_index);
                    const int32_t one = bounds.t[1] - bounds.t[0], two = bounds.t[2] - bounds.t[0];
                    // The new two-segment time plus a quarter must not exceed the old line's cost:
                    // 800 tics need a cost of at least 1000. The 64-bit product cannot overflow.
                    if ((int64_t)two * 5 / 4 <= line_eviction_cost(l)) {
                        if (verbose)
                            log_printf("auto pilot: evicting %d (times: %.2f %.2f tested (%d %d): %.2f %.2f repl: %f %f)\n",
                                       s, tics_to_seconds(l->recorded_segment_time),
                                       tics_to_seconds(l->recorded_two_segment_time), l->successes, l->failures,
                                       average_seconds(l->segment_time_sum, l->successes),
                                       average_seconds(l->two_segment_time_sum, l->successes), tics_to_seconds(one),
                                       tics_to_seconds(two));
                        // Kept across the reset, so the new line takes over the slot's last pick.
                        const int32_t last_picked = l->last_picked;
                        reset_robot_line(l);
                        l->points = (line_point*)xmalloc((uint32_t)(b->count * sizeof(line_point)));
                        memcpy(l->points, b->items, (size_t)b->count * sizeof(line_point));
                        l->count = b->count;
                        l->recorded_segment_time = one;
                        l->recorded_two_segment_time = two;
                        l->last_picked = last_picked;
                        l->id = ++line_library.id_counter;
                    } else if (verbose) {
                        log_printf("auto pilot: %d rejected (too slow)\n", s);
                    }
                }
            }
        }
    }
    // Done whatever became of the offer, because segment Q + 1 records into this same buffer and
    // must start empty and untainted.
    b->count = 0;
    slot->tainted_buffers &= ~(1 << buffer_index);
}

} // namespace

// Walks back from c to the two timed crossings before it: with 3, 5 and 9 timed and c = 9, u
// becomes {3, 5, 9}. Where there is no u[0] it stays -1 and t[0] is 0, so the first segment is
// measured from tic 0.
segment_bounds find_segment_bounds(const rider_slot* slot, int32_t c)
{
    segment_bounds b{{-1, -1, c}, {0, -1, -1}, 0};
    int32_t found = 1;
    for (int32_t pos = c - 1; pos >= 0 && found < 3; pos--)
        if (timed_position(pos)) b.u[2 - found++] = pos;
    b.t[2] = rider_gate_time(slot, b.u[2]);
    b.t[1] = b.u[1] >= 0 ? rider_gate_time(slot, b.u[1]) : -1;
    b.t[0] = b.u[0] >= 0 ? rider_gate_time(slot, b.u[0]) : 0;
    b.complete = crossings_timed(slot, b.u[0] > 0 ? b.u[0] : 0, c);
    return b;
}

void charge_line_failure(rider_slot* slot, int32_t n)
{
    const int32_t k = count_timed_segments(n);
    const int32_t id = slot->recent_line_ids[k % 4];
    // Cleared even when the library is not ready, so one pick cannot be charged twice.
    slot->recent_line_ids[k % 4] = 0;
    if (!line_library_ready()) return;
    robot_line* l = line_with_id(library_segment(k), id);
    if (l) l->failures++;
}

void learn_lines_sample(rider_slot* slot)
{
    if (!is_robot(slot) && race.current_tic % 32 == 0) {
        dBodyID frame = slot->bodies[BODY_FRAME];
        line_point point;
        float p[3];
        body_position(frame, p);
        point.x = p[0], point.y = p[1], point.z = p[2];
        point.speed = body_speed(frame);
        // With both wheels off the ground the speed is stored negative: the sign tells air from
        // ground, the size is still the speed.
        if (slot->front_contact.depth <= 0 && slot->rear_contact.depth <= 0) point.speed = -point.speed;
        point.lean = body_lean_angle(frame);
        growable_array* buffer = &slot->learning_buffers[count_timed_segments(slot->gates_passed) % 2];
        // Only a rider whose buffers were set up for line points records.
        if (buffer->element_size == (int32_t)sizeof(line_point)) array_append(buffer, &point);
    }
    // Moving from 1 to 2 makes a fall count once; make_crossing sets the mark back to 0 at the
    // next crossing.
    if (slot->touched_ground == 1) {
        slot->touched_ground = 2;
        if (is_robot(slot)) {
            const int32_t g = slot->gates_passed;
            charge_line_failure(slot, g);
            const int32_t last = rider_gate_time(slot, g - 1);
            // A fall soon after a crossing is blamed on the line before it as well. If g - 1 lies
            // in the same timed segment as g, the call above has already cleared the pick and this
            // one charges nothing.
            if (g >= 1 && last >= 0 && (race.current_tic - last) * race.tic_length < 1) charge_line_failure(slot, g - 1);
            forget_picks(slot);
        }
    }
}

void learn_lines_crossing(rider_slot* slot, int32_t c, int32_t offset)
{
    // c - offset is gates_passed as it was before the crossing, so the mark falls on the buffer
    // recorded until now: for c = 12 and offset 2 that is the one for 10. make_crossing clears
    // touched_ground only after this call.
    if (slot->touched_ground != 0) slot->tainted_buffers |= 1 << (count_timed_segments(c - offset) % 2);
    if (!timed_position(c)) return;
    const int32_t Q = count_timed_segments(c);
    if (is_robot(slot)) {
        robot_segment_result(slot, c, Q);
    } else if (offset == 0) {
        if (Q > 0 && line_library_ready()) human_line_offer(slot, c, Q);
    } else {
        // A human who skipped gates or went back to one has recordings that no longer match their
        // segments, so both are dropped.
        empty_recordings(slot);
    }
}

void slow_down_after_finish(rider_slot* slot)
{
    if (!is_robot(slot)) return;
    const int32_t p = (int32_t)line_progress(slot);
    const int32_t n = slot->line_points.count;
    line_point* points = array_items<line_point>(&slot->line_points);
    // The factor falls from 1 at the robot's place towards a quarter at the end: for p = 10 and n
    // = 20, point 15 gets 0.25 + 0.75 * 0.5 = 0.625. With p at or past n the loop does not run, so
    // nothing is divided by zero.
    for (int32_t k = p; k < n; k++) points[k].speed *= 0.25f + 0.75f * (float)(n - k) / (float)(n - p);
}
