// The auto pilot's tic: advancing along the line buffer, picking and splicing lines, the start, recovery and release.
#include "race/auto_pilot.h"

#include <cmath>
#include <cstring>

#include "bike/bike_info.h"
#include "bike/body_pose.h"
#include "bike/rider_accessors.h"
#include "bike/rider_controls.h"
#include "bike/rider_slot.h"
#include "bike/steering.h"
#include "core/array.h"
#include "core/random.h"
#include "core/vecmath.h"
#include "platform/log.h"
#include "race/auto_pilot_drive.h"
#include "race/line_planner.h"
#include "race/race_state.h"
#include "race/rider_timing.h"
#include "race/robot_personality.h"
#include "race/standings.h"
#include "render/render_options.h"

namespace {

line_point* points_of(const rider_slot* slot)
{
    return array_items<line_point>(&slot->line_points);
}

double now_seconds()
{
    return race.current_tic * race.tic_length;
}

// A fresh draw of the race's generator, 31 bits.
double draw()
{
    return (double)(mt_rand() & 0x7fffffffu);
}

void frame_position(const rider_slot* slot, float p[3])
{
    body_position(slot->bodies[BODY_FRAME], p);
}

float distance_xz(const float a[3], const line_point& b)
{
    float dx = b.x - a[0], dz = b.z - a[2];
    return std::sqrt(dx * dx + dz * dz);
}

float distance3(const line_point& a, const line_point& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void set_second_gear(rider_slot* slot)
{
    const bike_info* row = rider_get_bike_info(slot);
    slot->gear = row && row->gear_ratios[1] > 0 ? 1 : 0;
}

float full_throttle(const rider_slot* slot)
{
    return rider_is_crashed(slot) ? 0.0f : 1.0f;
}

void release(rider_slot* slot)
{
    rider_set_throttle(slot, 0);
    rider_set_clutch(slot, 0);
    rider_set_front_brake(slot, 1);
    rider_set_rear_brake(slot, 1);
    rider_set_steering(slot, 0);
    rider_set_dab(slot, full_throttle(slot));
}

// The scripted start while the race clock is within 5 s of the gate drop; 1
// while it has driven the rider this tic.
int start_phase(rider_slot* slot)
{
    const double now = now_seconds();
    const double drop = race.gate_drop_tic * race.tic_length;
    const double staging = race_status.five_seconds * race.tic_length;
    if (!(now < drop + 5)) return 0;
    // 0 marks an unset timer. The first value is a moment in the first 2 s of race time, drawn per
    // rider so that they do not rev in step.
    if (slot->start_timer == 0) slot->start_timer = (float)(draw() * std::ldexp(1.0, -30));
    if (now < staging) {
        // Revving on the brakes: bursts of 0.25 to 0.75 s every 2 to 2.5 s.
        auto_pilot_hold(slot);
        // The sign holds the state: a negative timer means revving until its magnitude, a positive
        // one means idling until it. With mid-range draws, a burst starting at 10 s sets -10.5,
        // and when that passes the timer becomes 12.75.
        if (slot->start_timer < 0) {
            rider_set_throttle(slot, full_throttle(slot));
            if (now > -slot->start_timer)
                slot->start_timer = (float)std::fmin(now + 2 + draw() * std::ldexp(1.0, -32), staging);
        } else {
            rider_set_throttle(slot, 0);
            if (now > slot->start_timer) slot->start_timer = (float)-(now + 0.25 + draw() * std::ldexp(1.0, -32));
        }
        return 1;
    }
    // A timer left from revving is at or below staging, so this replaces it once; the throttle
    // then stays shut until 0.125 to 0.5 s after staging.
    if (slot->start_timer <= staging)
        slot->start_timer = (float)(staging + 0.125 + draw() * 3 * std::ldexp(1.0, -34));
    if (drop > slot->start_timer) {
        if (now < slot->start_timer) {
            auto_pilot_hold(slot);
            rider_set_throttle(slot, 0);
            return 1;
        }
        const auto_pilot_personality& who = auto_pilot_personalities[slot->personality];
        // From here the timer is the rider's own launch time. With a positive reaction time it
        // lies after the drop, so this branch is not entered again. Limits of 0.1 and 0.3 s with a
        // mid-range draw give drop + 0.2.
        slot->start_timer =
            (float)(drop + who.reaction_min + (who.reaction_max - who.reaction_min) * draw() * std::ldexp(1.0, -31));
    }
    if (now < slot->start_timer) {
        auto_pilot_hold(slot);
        rider_set_throttle(slot, full_throttle(slot));
        return 1;
    }
    if (now < slot->start_timer + 2) {
        // y goes from 0 to 1 in the first 0.25 s after launch: the clutch follows it while the dab
        // fades out. Below 0.75, for about 0.19 s, the gear is pinned; then shifting is automatic.
        const float y = clamp_to_range((float)(4 * (now - slot->start_timer)), 0, 1);
        if (y < 0.75f) {
            rider_set_auto_shift(slot, 0);
            set_second_gear(slot);
        } else {
            rider_set_auto_shift(slot, 1);
        }
        const int crashed = rider_is_crashed(slot);
        rider_set_throttle(slot, crashed ? 0 : 1);
        rider_set_dab(slot, crashed ? 0 : clamp_to_range(1 - y, 0, 1));
        rider_set_clutch(slot, y);
        rider_set_front_brake(slot, 0);
        rider_set_rear_brake(slot, 0);
        rider_set_steering(slot, 0);
        return 1;
    }
    return 0;
}

// The slow driver that finds the line again after a fall or a stall.
void recovery_drive(rider_slot* slot)
{
    const int32_t count = slot->line_points.count;
    const double h = race.tic_length;
    // After 40 s without reaching a point, the target jumps to an index taken from the tic: tic
    // 5003 in a buffer of 120 points gives 83. The caller has to make sure the buffer holds
    // points, as the remainder needs a count other than zero.
    if ((race.current_tic - slot->last_progress_tic) * h > 40) {
        slot->last_progress_tic = race.current_tic;
        slot->recovery_count = 3;
        slot->line_index = race.current_tic % count;
    }
    const line_point* target = buffer_point(slot, slot->line_index);
    const float p = line_progress(slot);
    dBodyID frame = slot->bodies[BODY_FRAME];
    const int crashed = rider_is_crashed(slot);
    if ((race.current_tic - slot->last_progress_tic) * h > 19) {
        // Unstick: drag the front wheel toward the line and lift the bike.
        float wheel[3];
        body_position(slot->bodies[BODY_FRONT_WHEEL], wheel);
        float aim[3] = {target->x - wheel[0], target->y - wheel[1], target->z - wheel[2]};
        float length = vec_length(aim);
        float wanted[3] = {0, 0, 0};
        if (length > 0) vec_scale(aim, 5 / length, wanted);
        body_pull_toward(slot->bodies[BODY_FRONT_WHEEL], 2000, wanted);
        dBodyAddForce(frame, 0, 16 * slot->total_mass, 0);
        dJointID head = slot->joints[JOINT_STEERING_HEAD];
        float angle = (float)dJointGetHingeAngle(head), rate = (float)dJointGetHingeAngleRate(head);
        rider_set_steering(slot, clamp_to_range(-(angle + rate) / 4, -1, 1));
        rider_set_dab(slot, crashed ? 0 : 1);
        rider_set_throttle(slot, 0);
        rider_set_clutch(slot, 0);
        rider_set_front_brake(slot, 0);
        rider_set_rear_brake(slot, 0);
        return;
    }
    const int32_t a = first_airborne_ahead(slot, (int32_t)p);
    const float v = body_speed(frame);
    const dReal* w = dBodyGetAngularVel(frame);
    dVector3 omega;
    dBodyVectorFromWorld(frame, w[0], w[1], w[2], omega);
    const float lean = body_lean_angle(frame);
    float position[3];
    frame_position(slot, position);
    dVector3 local;
    // Axis 2 of the frame points backward, so -z is the distance ahead and x the sideways offset.
    dBodyVectorFromWorld(frame, target->x - position[0], target->y - position[1], target->z - position[2], local);
    const float x = (float)local[0], z = (float)local[2];
    rider_set_dab(slot, 0);
    float most_lean, wanted_speed;
    if (v < 10) {
        rider_set_dab(slot, crashed ? 0 : 1);
        most_lean = 1.0f / 6;
        wanted_speed = std::fabs(lean) > 1.0f / 6 ? 5 : 15;
    } else if (v < 20) {
        // Rises from 1/6 at a speed of 10 through 1/3 at 15 to 1/2 at 20, so it joins the
        // neighbouring cases without a step.
        most_lean = (std::fmax(v - 10, 0.0f) * 0.1f * 2 / 3 + 1.0f / 3) * 0.5f;
        wanted_speed = 15;
    } else {
        most_lean = 0.5f;
        wanted_speed = 15;
    }
    float wanted_lean;
    // A target behind, or more to the side than ahead, gets the full lean. Otherwise the lean
    // follows the slope: x = 2 and z = -10 give -0.1.
    if (std::fabs(x) > -z)
        wanted_lean = x >= 0 ? -most_lean : most_lean;
    else
        wanted_lean = clamp_to_range(x * 0.5f / z, -most_lean, most_lean);
    const int32_t at = (int32_t)p;
    // The countdown goes back to 3 unless the target is at least four times as far ahead as
    // sideways and no airborne stretch begins within the next 8 points. auto_pilot_drive takes
    // over only once points reached have brought it down to 0.
    if (-z < 4 * std::fabs(x) || (a >= at && a <= at + 8)) slot->recovery_count = 3;
    // The lean error sets a roll rate and the steering reacts to the rate error: wanted lean 0.1,
    // lean 0 and roll rate 0.2 give roll 0.4, e = -0.2 and steering -0.4.
    const float roll = clamp_to_range(4 * (wanted_lean - lean), -4, 4);
    const float e = (float)omega[2] - roll;
    rider_set_steering(slot, e < -0.5f ? -1.0f : e > 0.5f ? 1.0f : clamp_to_range(2 * e, -1, 1));
    speed_controls(slot, v, wanted_speed);
}

// Moves the advance index past the points the bike has reached; 1 when the
// buffer ran out this tic (it is then empty).
int advance(rider_slot* slot)
{
    const int32_t count = slot->line_points.count;
    int32_t n = slot->line_index;
    if (n < 0 || n >= count) return 0;
    const line_point* points = points_of(slot);
    float position[3];
    frame_position(slot, position);
    const float radius = slot->recovery_count == 3 ? 30.0f : 60.0f;
    const float d = distance_xz(position, points[n]);
    if (!(d < radius)) return 0;
    // back points to the rear, so a positive product means the bike faces against the line's
    // direction at this point. The test is skipped within 4 and where two points are too close
    // horizontally to give a direction.
    if (n >= 1 && d > 4) {
        float step[3] = {points[n].x - points[n - 1].x, 0, points[n].z - points[n - 1].z};
        float back[3];
        body_axis(slot->bodies[BODY_FRAME], 2, back);
        back[1] = 0;
        // A point ahead of the bike is not reached yet.
        if (step[0] * step[0] + step[2] * step[2] > 1 && vec_dot(step, back) > 0) return 0;
    }
    n++;
    slot->last_progress_tic = race.current_tic;
    if (n < count) {
        slot->line_index = n;
        if (slot->recovery_count > 0) slot->recovery_count--;
        return 0;
    }
    slot->line_index = 0;
    slot->line_points.count = 0;
    if (slot->recovery_count > 0) slot->recovery_count--;
    return 1;
}

void pick_when_low(rider_slot* slot)
{
    if (!line_library_ready()) return;
    // With 100 points, index 89 still waits and index 90 picks, leaving 10 points for the join.
    if (slot->line_index < slot->line_points.count - 10) return;
    const robot_line* line = pick_next_line(slot, library_segment(slot->lines_picked));
    if (!line || line->count <= 0 || !line->points) return;
    const int first = slot->lines_picked == 0;
    slot->recent_line_ids[slot->lines_picked % 4] = line->id;
    slot->lines_picked++;
    lay_line(slot, line);
    // The first target is the first point more than 10 away from the start of the line. Progress
    // is dated at 30 s of race time so that the wait at the gate does not count as being stuck.
    if (first) {
        const line_point* points = points_of(slot);
        const int32_t count = slot->line_points.count;
        int32_t k = 1;
        while (k < count && !(distance3(points[k], points[0]) > 10)) k++;
        slot->line_index = k;
        slot->last_progress_tic = seconds_to_tics(30);
    }
}

float line_match(const rider_slot* slot, const robot_line* line)
{
    const int32_t count = slot->line_points.count;
    // With too few buffered points to tell a direction, the line is rated by how near the bike its
    // start is: 10 within 4, 0 from 100 on, 1.25 at 52. The cube favours near starts strongly.
    if (count < 3) {
        if (line->count <= 0) return 0;
        float position[3];
        frame_position(slot, position);
        const line_point& f = line->points[0];
        float d = std::sqrt((f.x - position[0]) * (f.x - position[0]) + (f.y - position[1]) * (f.y - position[1]) +
                            (f.z - position[2]) * (f.z - position[2]));
        float l = clamp_to_range((d - 100) * (-1.0f / 96), 0, 1);
        return 10 * l * l * l;
    }
    if (line->count < 2) return 0;
    const line_point* points = points_of(slot);
    double c[3];
    // The last three buffered points define a circle, and a line matches when it starts near that
    // circle and its second point keeps the same radius. Radii differing by 2 between its first
    // points halve a, which the cube turns into 0.125.
    circle_centre_xz(points[count - 3], points[count - 2], points[count - 1], c);
    auto from_centre = [&](const line_point& p) {
        double dx = p.x - c[0], dz = p.z - c[2];
        return (float)std::sqrt(dx * dx + dz * dz);
    };
    const float o = from_centre(points[count - 1]);
    const float q = std::fabs(points[count - 1].speed);
    const float r0 = from_centre(line->points[0]), r1 = from_centre(line->points[1]);
    const float a = clamp_to_range((3 - std::fabs(r1 - r0)) / 2, 0, 1) *
                    clamp_to_range((5 - std::fabs(o - r0)) * 0.2857143f, 0, 1);
    // Full up to 10 below the buffer's end speed, zero at 15 below. Magnitudes are compared
    // because the sign of speed marks airborne points.
    const float b = clamp_to_range((15 + std::fabs(line->points[0].speed) - q) / 5, 0, 1);
    return a * a * a * b;
}

// The planning mode: the personality's leading mode while this rider leads
// the second by more than its threshold at the last gate both passed.
int32_t planning_mode(const rider_slot* slot)
{
    const auto_pilot_personality& who = auto_pilot_personalities[slot->personality];
    int32_t lead = 0;
    if (standings_count > 1 && standings[0].slot == slot->slot) {
        const int32_t g2 = standings[1].gates_passed;
        const rider_slot* second = race.riders[standings[1].slot];
        // The gate is the last one the second rider has passed. A lead counts only when both times
        // are positive and the leader's is earlier; otherwise it stays 0.
        if (g2 >= 1 && second) {
            const int32_t e = rider_gate_time(slot, g2 - 1), f = rider_gate_time(second, g2 - 1);
            if (e > 0 && f > e && f > 0) lead = f - e;
        }
    }
    return lead * race.tic_length > who.lead_threshold ? who.planning_mode_leading : who.planning_mode;
}

const line_point* nearest_line_target(const robot_line* line, const robot_line* next, const float p[3],
                                      int32_t* nearest_out)
{
    int32_t nearest = 0;
    float best = 1e30f;
    for (int32_t i = 0; i < line->count; i++) {
        const line_point& q = line->points[i];
        float d = (q.x - p[0]) * (q.x - p[0]) + (q.y - p[1]) * (q.y - p[1]) + (q.z - p[2]) * (q.z - p[2]);
        if (d < best) best = d, nearest = i;
    }
    *nearest_out = nearest;
    // Aims four points past the nearest. In a line of 50 with nearest 48 the index 52 becomes
    // point 2 of the next line, or its last point if that one is shorter.
    int32_t i = nearest + 4;
    if (i < line->count) return &line->points[i];
    if (next && next->count > 0) {
        i -= line->count;
        return &next->points[i < next->count ? i : next->count - 1];
    }
    return &line->points[line->count - 1];
}

// The line of the segment with points and the lowest recorded segment time.
const robot_line* quickest_line(int32_t segment)
{
    const robot_line* best = nullptr;
    for (int32_t k = 0; k < LINE_SLOTS; k++) {
        const robot_line* l = library_line(segment, k);
        if (l->count > 0 && l->points && (!best || l->recorded_segment_time < best->recorded_segment_time)) best = l;
    }
    return best;
}

} // namespace

const line_point* buffer_point(const rider_slot* slot, int32_t i)
{
    const int32_t count = slot->line_points.count;
    if (count <= 0) return nullptr;
    return &points_of(slot)[i < 0 ? 0 : i >= count ? count - 1 : i];
}

void auto_pilot_hold(rider_slot* slot)
{
    rider_set_dab(slot, full_throttle(slot));
    rider_set_clutch(slot, 0);
    rider_set_front_brake(slot, 1);
    rider_set_rear_brake(slot, 1);
    rider_set_steering(slot, 0);
    rider_set_auto_shift(slot, 0);
    set_second_gear(slot);
}

// Looks at 20 points at most and wants two negative speeds in a row, so a lone negative point is
// not taken for a jump. Returns -1 when there is none.
int32_t first_airborne_ahead(const rider_slot* slot, int32_t from)
{
    const int32_t count = slot->line_points.count;
    const line_point* points = points_of(slot);
    const int32_t end = from + 20 < count ? from + 20 : count;
    for (int32_t i = from < 0 ? 0 : from; i < end; i++)
        if (points[i].speed < 0 && i + 1 < count && points[i + 1].speed < 0) return i;
    return -1;
}

// Walks back from the point before the target until one lies behind the bike, then adds the
// fraction covered toward the next. Point 6 being 3 behind and point 7 being 1 ahead give 7 + 3/4
// = 7.75.
float line_progress(const rider_slot* slot)
{
    const int32_t n = slot->line_index;
    const int32_t count = slot->line_points.count;
    if (n <= 0 || count <= 0) return 0;
    const line_point* points = points_of(slot);
    float position[3], back[3];
    frame_position(slot, position);
    body_axis(slot->bodies[BODY_FRAME], 2, back);
    auto behind = [&](int32_t i) {
        const line_point& q = points[i < count ? i : count - 1];
        return (q.x - position[0]) * back[0] + (q.y - position[1]) * back[1] + (q.z - position[2]) * back[2];
    };
    int32_t i = n - 1;
    float h = behind(i), h_next = 0;
    int examined_next = 0;
    while (!(h > 0) && i > 0) {
        h_next = h;
        examined_next = 1;
        i--;
        h = behind(i);
    }
    const int32_t k = h > 0 ? i + 1 : 0;
    float result = (float)k;
    if (examined_next && -h_next > 0 && -h_next + h != 0) {
        const float a = -h_next;
        result += clamp_to_range(h / (a + h), 0, 1);
    }
    return result;
}

robot_line* pick_next_line(rider_slot* slot, int32_t s)
{
    if (slot->finished || !line_library_ready() || s < 0 || s >= line_segment_count()) return nullptr;
    int any = 0;
    for (int32_t k = 0; k < LINE_SLOTS && !any; k++) any = library_line(s, k)->count > 0;
    if (!any) return nullptr;

    const int32_t mode = planning_mode(slot);
    float scores[LINE_SLOTS];
    score_lines_ahead(s, mode, scores);
    const double now = now_seconds();
    if (mode != 3) {
        // The lap plan has no weight before 40 s and full weight from 60 s. At 50 s a planned line
        // scored 0.6 moves halfway to 1, giving 0.8.
        const float w = clamp_to_range((float)((now - 40) * 0.05), 0, 1);
        const int32_t planned = lap_plan_line(mode, s);
        for (int32_t k = 0; k < LINE_SLOTS && planned != 0; k++)
            if (library_line(s, k)->id == planned) scores[k] += (1 - scores[k]) * w;
    }
    // Squeezing the scores toward 1 leaves recency and match to decide in this segment: 0.5
    // becomes 0.9.
    if (s == 0)
        for (float& score : scores) score = score * 0.2f + 0.8f;

    int32_t pick = 0;
    float best = 0, best_match = 0;
    for (int32_t k = 0; k < LINE_SLOTS; k++) {
        const robot_line* l = library_line(s, k);
        // An empty slot cannot be ridden, whatever its score.
        if (l->count <= 0) continue;
        const float m = line_match(slot, l);
        // last_picked lives in the shared library, so a line taken by one rider is held back for
        // the others too. Its score counts for nothing at first and recovers over 3 s, which
        // spreads the riders out.
        const float recency =
            clamp_to_range((float)((race.current_tic - (double)l->last_picked) * race.tic_length / 3), 0, 1);
        const float total = recency * scores[k] + m;
        if (total > best) best = total, pick = k, best_match = m;
    }
    // If no total rises above 0, pick is still 0 and that slot may be empty; hence the count test
    // below and the one in pick_when_low.
    robot_line* picked = library_line(s, pick);
    if (render_options.verbose)
        log_printf("auto pilot: picking %d score = %f match = %f last_picked = %f\n", pick, scores[pick], best_match,
                   (race.current_tic - (double)picked->last_picked) * race.tic_length);
    picked->last_picked = race.current_tic;
    if (picked->count > 0) {
        const line_point& end = picked->points[picked->count - 1];
        for (int32_t k = 0; k < LINE_SLOTS; k++) {
            robot_line* l = library_line(s, k);
            if (l == picked || l->count <= 0) continue;
            const line_point& e = l->points[l->count - 1];
            float dx = e.x - end.x, dy = e.y - end.y, dz = e.z - end.z;
            if (dx * dx + dy * dy + dz * dz < 9) l->last_picked = race.current_tic;
        }
    }
    return picked;
}

void lay_line(rider_slot* slot, const robot_line* line)
{
    growable_array* buffer = &slot->line_points;
    int32_t n = slot->line_index;
    // Keeps 30 points behind the index and moves the index with them: index 80 drops 50 points and
    // becomes 30, still the same point.
    if (n > 30) {
        const int32_t drop = n - 30;
        line_point* points = points_of(slot);
        memmove(points, points + drop, (size_t)(buffer->count - drop) * sizeof(line_point));
        buffer->count -= drop;
        n = slot->line_index = 30;
    }
    if (buffer->count == 0)
        for (int k = 0; k < 5; k++) array_append(buffer, &line->points[0]);
    const int32_t w = buffer->count;
    for (int32_t k = 0; k < line->count; k++) array_append(buffer, &line->points[k]);

    // The blend from the buffer's point S into the line's first point W.
    int32_t s = w - 5 > n ? w - 5 : n;
    const int32_t count = buffer->count;
    if (s > count - 1) s = count - 1;
    if (s < 0) s = 0;
    line_point* points = points_of(slot);
    if (points[s].speed < 0 || points[w].speed < 0) return;
    // With the join at 40 and the index at 30, s is 35 and d is 5, so points 36 to 39 are
    // rewritten.
    const int32_t d = w - s;
    if (d <= 1) return;
    float a[3], t0[3];
    // From the buffer's start the curve leaves the bike itself, heading forward at 7.5 per point.
    // Tangents are multiplied by d because t goes from 0 to 1 over d points.
    if (s == 0) {
        frame_position(slot, a);
        float back[3];
        body_axis(slot->bodies[BODY_FRAME], 2, back);
        for (int i = 0; i < 3; i++) t0[i] = -back[i] * 7.5f * (float)d;
    } else {
        a[0] = points[s].x, a[1] = points[s].y, a[2] = points[s].z;
        t0[0] = (points[s].x - points[s - 1].x) * d;
        t0[1] = (points[s].y - points[s - 1].y) * d;
        t0[2] = (points[s].z - points[s - 1].z) * d;
    }
    const line_point& wp = points[w];
    const line_point& wn = points[w + 1 < count ? w + 1 : count - 1];
    const float b[3] = {wp.x, wp.y, wp.z};
    const float t1[3] = {(wn.x - wp.x) * d, (wn.y - wp.y) * d, (wn.z - wp.z) * d};
    const float speed_s = points[s].speed, lean_s = points[s].lean;
    for (int32_t k = 1; k < d; k++) {
        const float t = (float)k / (float)d;
        float out[3];
        for (int i = 0; i < 3; i++)
            out[i] = (2 * a[i] - 2 * b[i] + t0[i] + t1[i]) * t * t * t +
                     (3 * b[i] - 3 * a[i] - 2 * t0[i] - t1[i]) * t * t + t0[i] * t + a[i];
        line_point& p = points[s + k];
        p.x = out[0], p.y = out[1], p.z = out[2];
        // A point is not sped up by the blend: the lower of its own speed and the ramp between the
        // ends is kept.
        p.speed = std::fmin(p.speed, speed_s + (wp.speed - speed_s) * t);
        p.lean = lean_s + (wp.lean - lean_s) * t;
    }
}

void auto_pilot_tic(rider_slot* slot)
{
    if (slot->personality <= 0 || slot->personality >= ROBOT_PERSONALITIES) return;
    rider_set_stop_wheelies(slot, 3);
    rider_set_front_antilock(slot, 1);
    rider_set_rear_antilock(slot, 1);
    rider_set_auto_shift(slot, 1);

    // Advancing comes first so that a buffer emptied in this tic can be refilled below; with no
    // library it cannot, and the bike is braked.
    if (advance(slot) && !line_library_ready()) {
        release(slot);
        return;
    }
    pick_when_low(slot);

    // The drivers below dereference the target, so they need an index inside the buffer.
    if (!(slot->line_index < slot->line_points.count)) {
        release(slot);
        return;
    }
    if (start_phase(slot)) return;
    if (slot->recovery_count == 0)
        auto_pilot_drive(slot);
    else
        recovery_drive(slot);
}

int robot_line_target(const rider_slot* slot, float target[2])
{
    if (slot->personality > 0) {
        const int32_t count = slot->line_points.count;
        // Also catches the empty buffer, for which buffer_point returns null.
        if (slot->line_index >= count) return 0;
        const line_point* p = buffer_point(slot, slot->line_index);
        target[0] = p->x;
        target[1] = p->z;
        return 1;
    }
    if (!line_library_ready()) return 0;
    float position[3];
    frame_position(slot, position);
    // Riders without a personality follow the quickest recorded line of the segment their gates
    // put them in. If the nearest point is that line's last, the bike is done with it and the
    // second try takes the next segment.
    int32_t running = count_timed_segments(slot->gates_passed);
    for (int tries = 0; tries < 2; tries++, running++) {
        const robot_line* line = quickest_line(library_segment(running));
        if (!line) return 0;
        int32_t nearest;
        const line_point* p = nearest_line_target(line, quickest_line(library_segment(running + 1)), position, &nearest);
        if (nearest == line->count - 1) continue;
        target[0] = p->x;
        target[1] = p->z;
        return 1;
    }
    return 0;
}
